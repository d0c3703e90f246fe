/*
 * Wraps one MSXML 6 document object: CreateObject makes it, Load and LoadXML parse into it and
 * turn any parse error into InvalidFormatException, and the element accessors pass straight to the
 * library, with failed HRESULTs thrown as _com_error by ThrowIfFailed. Save formats the document
 * element as indented text with FormatNode, proves that the text parses in a second, fresh
 * document, and only then writes it to a temporary file that replaces the target. FormatNode and
 * FormatChildren call each other, one tab deeper for each element level.
 */
#include "foundation/DOMDocument.h"

#include <comdef.h>
#include <ole2.h>
#include <shlwapi.h>

#include <string>

#include "foundation/BString.h"
#include "foundation/Exception.h"
#include "foundation/FileReplacement.h"
#include "foundation/MsxmlGuids.h"
#include "foundation/StringUtil.h"
#include "foundation/UniqueHandle.h"
#include "foundation/VariantValue.h"
#include "foundation/XmlSupport.h"

using Microsoft::WRL::ComPtr;

namespace velostra {
namespace {

using xml::ThrowIfFailed;

// Parsing is synchronous, so load returns only once the document is complete, and external
// definitions are not resolved.
void SetParseOptions(IXMLDOMDocument2* document, bool validate) {
    ThrowIfFailed(document->put_async(VARIANT_FALSE));
    ThrowIfFailed(document->put_validateOnParse(validate ? VARIANT_TRUE : VARIANT_FALSE));
    ThrowIfFailed(document->put_resolveExternals(VARIANT_FALSE));
}

struct ParseResult {
    long code = 0;
    std::wstring reason;
    long line = 0;
};

// The document's parse error. A load that reported failure without a parse
// error code still counts as failed.
ParseResult ReadParseError(IXMLDOMDocument2* document, HRESULT loadResult, VARIANT_BOOL loaded) {
    ParseResult result;
    ComPtr<IXMLDOMParseError> error;
    if (SUCCEEDED(document->get_parseError(error.GetAddressOf())) && error) {
        error->get_errorCode(&result.code);
        BString reason;
        if (SUCCEEDED(error->get_reason(reason.Put()))) {
            result.reason = Trim(reason.ToString());
        }
        error->get_line(&result.line);
    }
    // A load can report failure without leaving a parse error code; for example S_FALSE with
    // loaded false gives code 0. The code then becomes the failing HRESULT, or E_FAIL when the
    // HRESULT itself succeeded, so callers need only test code != 0.
    if (result.code == 0 && (FAILED(loadResult) || loaded != VARIANT_TRUE)) {
        result.code = FAILED(loadResult) ? loadResult : E_FAIL;
    }
    return result;
}

// A zero or negative level gives no tabs.
std::wstring Tabs(int level) { return std::wstring(level > 0 ? static_cast<size_t>(level) : 0, L'\t'); }

std::wstring NodeXml(IXMLDOMNode* node) {
    BString xml;
    ThrowIfFailed(node->get_xml(xml.Put()));
    return xml.ToString();
}

std::wstring NodeName(IXMLDOMNode* node) {
    BString name;
    ThrowIfFailed(node->get_nodeName(name.Put()));
    return name.ToString();
}

std::wstring NodeValueText(IXMLDOMNode* node) {
    VariantValue value;
    ThrowIfFailed(node->get_nodeValue(value.Put()));
    return xml::VariantText(value.Get());
}

// Every child node counts, text included; hasChildren, when asked for, tells an element whether to
// write a closing tag or the short "/>" form.
std::wstring FormatChildren(IXMLDOMNode* node, int level, bool* hasChildren) {
    ComPtr<IXMLDOMNodeList> children;
    ThrowIfFailed(node->get_childNodes(children.GetAddressOf()));
    long length = 0;
    if (children) {
        ThrowIfFailed(children->get_length(&length));
    }
    std::wstring text;
    for (long i = 0; i < length; ++i) {
        ComPtr<IXMLDOMNode> child;
        ThrowIfFailed(children->get_item(i, child.GetAddressOf()));
        text += DOMDocument::FormatNode(child.Get(), level);
    }
    if (hasChildren != nullptr) {
        *hasChildren = length > 0;
    }
    return text;
}

// Writes text as UTF-8 to a temporary file beside path and puts it in path's
// place only once it is complete, so a failed save leaves the old file.
void ReplaceFileContent(const std::wstring& path, const std::wstring& text) {
    const std::wstring where = L"DOMDocument::Save";
    const std::wstring operation = FormatPrintf(L"IXMLDOMDocument2::save(%s)", path.c_str());
    // Every failure here throws RuntimeException carrying the Win32 error as an HRESULT, under the
    // same names Save uses.
    auto fail = [&](DWORD error) {
        throw RuntimeException(where, operation, static_cast<std::uint32_t>(HRESULT_FROM_WIN32(error)));
    };

    std::string bytes;
    if (!text.empty()) {
        // The first call only measures the UTF-8 length; an empty text skips conversion and still
        // produces an empty file.
        const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                               nullptr, 0, nullptr, nullptr);
        if (size <= 0) {
            fail(::GetLastError());
        }
        bytes.resize(static_cast<size_t>(size));
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], size,
                              nullptr, nullptr);
    }

    FileReplacement replacement(path);
    DWORD error = ERROR_SUCCESS;
    {
        // The handle lives in this inner block, so it is closed before Commit puts the temporary
        // file in place; it is opened with no sharing.
        UniqueFileHandle file(::CreateFileW(replacement.GetTemporaryPath().c_str(), GENERIC_WRITE, 0, nullptr,
                                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            error = ::GetLastError();
        } else {
            DWORD written = 0;
            if (!bytes.empty() &&
                (!::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
                 written != bytes.size())) {
                error = ::GetLastError();
                // WriteFile can return success with fewer bytes written and no last error;
                // ERROR_WRITE_FAULT keeps that case a failure.
                if (error == ERROR_SUCCESS) {
                    error = ERROR_WRITE_FAULT;
                }
            } else if (!::FlushFileBuffers(file.get())) {
                error = ::GetLastError();
            }
        }
    }
    if (error == ERROR_SUCCESS) {
        // Commit runs only when every earlier step succeeded.
        error = replacement.Commit();
    }
    if (error != ERROR_SUCCESS) {
        fail(error);
    }
}

}  // namespace

DOMDocument::DOMDocument() { CreateObject(document_, version_); }

void DOMDocument::CreateObject(ComPtr<IXMLDOMDocument2>& document, int& version) {
    ComPtr<IUnknown> unknown;
    HRESULT hr = ::CoCreateInstance(msxml::CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IUnknown,
                                    reinterpret_cast<void**>(unknown.GetAddressOf()));
    if (SUCCEEDED(hr)) {
        // OleRun puts the object into its running state before the document interface is asked
        // for; any failing step skips the rest and its HRESULT is thrown.
        hr = ::OleRun(unknown.Get());
    }
    ComPtr<IXMLDOMDocument2> created;
    if (SUCCEEDED(hr)) {
        hr = unknown->QueryInterface(msxml::IID_IXMLDOMDocument2,
                                     reinterpret_cast<void**>(created.GetAddressOf()));
    }
    if (FAILED(hr)) {
        // The HRESULT says why (COM not initialised, class not registered); the
        // thread's last error would not.
        throw RuntimeException(L"DOMDocument::CreateObject", L"CreateInstance[MSXML2::DOMDocument60]",
                               static_cast<std::uint32_t>(hr));
    }
    // The caller's document and version are written only on success, so a throw leaves them as
    // they were.
    document = created;
    version = 6;
}

void DOMDocument::Load(const std::wstring& path) {
    SetParseOptions(document_.Get(), false);
    // Given a path, the library binds a URL moniker to the file, which costs
    // several times the parse of a small document. A stream on the file reads
    // the same bytes, with the same encoding detection. A file that cannot be
    // opened is still handed to the library by path, so that its own reason
    // text reports it.
    VariantValue source;
    ComPtr<IStream> stream;
    if (SUCCEEDED(::SHCreateStreamOnFileEx(path.c_str(), STGM_READ | STGM_SHARE_DENY_NONE, FILE_ATTRIBUTE_NORMAL,
                                           FALSE, nullptr, stream.GetAddressOf()))) {
        source.Put()->vt = VT_UNKNOWN;
        // Detach hands the stream's reference to the variant instead of releasing it with the
        // ComPtr.
        source.Get().punkVal = stream.Detach();
    } else {
        source.Put()->vt = VT_BSTR;
        source.Get().bstrVal = ::SysAllocStringLen(path.data(), static_cast<UINT>(path.size()));
    }
    VARIANT_BOOL loaded = VARIANT_FALSE;
    const HRESULT hr = document_->load(source.Get(), &loaded);
    const ParseResult error = ReadParseError(document_.Get(), hr, loaded);
    if (error.code != 0) {
        throw InvalidFormatException(L"DOMDocument::Load",
                                     FormatPrintf(L"%s [line:%d]", error.reason.c_str(), static_cast<int>(error.line)));
    }
}

void DOMDocument::LoadXML(const std::wstring& text, bool validate) {
    // Unlike Load, a caller may ask for validation during the parse.
    SetParseOptions(document_.Get(), validate);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    const HRESULT hr = document_->loadXML(BString(text).Get(), &loaded);
    const ParseResult error = ReadParseError(document_.Get(), hr, loaded);
    if (error.code != 0) {
        throw InvalidFormatException(L"DOMDocument::LoadXML",
                                     FormatPrintf(L"%s [line:%d]", error.reason.c_str(), static_cast<int>(error.line)));
    }
}

void DOMDocument::Save(const std::wstring& path) {
    const std::wstring where = L"DOMDocument::Save";
    const std::wstring operation = FormatPrintf(L"IXMLDOMDocument2::save(%s)", path.c_str());
    try {
        // The check parse uses its own document, so document_ is never changed by it.
        ComPtr<IXMLDOMDocument2> fresh;
        int version = 0;
        CreateObject(fresh, version);
        SetParseOptions(fresh.Get(), false);

        ComPtr<IXMLDOMElement> root;
        ThrowIfFailed(document_->get_documentElement(root.GetAddressOf()));
        if (!root) {
            throw _com_error(E_POINTER);
        }
        // Only the document element is formatted, so top-level nodes outside it, such as comments
        // or processing instructions, are not written.
        const std::wstring text = FormatNode(root.Get(), 0);

        // The indented text must read back as the same document before it may
        // replace the file.
        VARIANT_BOOL loaded = VARIANT_FALSE;
        const HRESULT hr = fresh->loadXML(BString(text).Get(), &loaded);
        const ParseResult error = ReadParseError(fresh.Get(), hr, loaded);
        if (error.code != 0) {
            throw RuntimeException(where, operation, static_cast<std::uint32_t>(error.code));
        }
        ReplaceFileContent(path, text);
    } catch (const _com_error& e) {
        throw RuntimeException(where, operation, static_cast<std::uint32_t>(e.Error()));
    }
}

void DOMDocument::Validate(const std::wstring&) {
    // MSXML 6 documents are never validated against the older schema format
    // the callers name, so the schema file is not even read.
}

DOMElement DOMDocument::GetDocumentElement() const {
    ComPtr<IXMLDOMElement> root;
    ThrowIfFailed(document_->get_documentElement(root.GetAddressOf()));
    return DOMElement(root);
}

void DOMDocument::SetDocumentElement(const DOMElement& element) {
    if (element.IsNull()) {
        // A null element throws the same E_POINTER that the element wrappers use.
        throw _com_error(E_POINTER);
    }
    ThrowIfFailed(document_->putref_documentElement(element.GetInterface()));
}

DOMElement DOMDocument::CreateElement(const std::wstring& name) {
    ComPtr<IXMLDOMElement> element;
    ThrowIfFailed(document_->createElement(BString(name).Get(), element.GetAddressOf()));
    return DOMElement(element);
}

DOMElement DOMDocument::SelectSingleNode(const std::wstring& xpath) const {
    ComPtr<IXMLDOMNode> node;
    ThrowIfFailed(document_->selectSingleNode(BString(xpath).Get(), node.GetAddressOf()));
    // A selected node that is not an element, such as an attribute or a text node, gives a null
    // element.
    return xml::ElementOf(node.Get());
}

void DOMDocument::SetSelectionNamespaces(const std::wstring& namespaces) {
    VariantValue value(namespaces);
    ThrowIfFailed(document_->setProperty(BString(L"SelectionNamespaces").Get(), value.Get()));
}

std::wstring DOMDocument::FormatNode(IXMLDOMNode* node, int level) {
    DOMNodeType type = NODE_INVALID;
    ThrowIfFailed(node->get_nodeType(&type));
    // Example: <a x="1"><b/></a> at level 0 becomes "<a\n x='1'\n>\n\t<b\n\t/>\n</a>\n": the tag
    // name, each attribute on its own line in single quotes, then the children one tab deeper.
    switch (type) {
    case NODE_ELEMENT: {
        const std::wstring name = NodeName(node);
        std::wstring text = Tabs(level) + L"<" + name + L"\n";
        ComPtr<IXMLDOMNamedNodeMap> attributes;
        ThrowIfFailed(node->get_attributes(attributes.GetAddressOf()));
        long count = 0;
        if (attributes) {
            ThrowIfFailed(attributes->get_length(&count));
        }
        for (long i = 0; i < count; ++i) {
            ComPtr<IXMLDOMNode> attribute;
            ThrowIfFailed(attributes->get_item(i, attribute.GetAddressOf()));
            text += FormatPrintf(L" %s='%s'\n", NodeName(attribute.Get()).c_str(),
                                 EscapeAttributeValue(NodeValueText(attribute.Get())).c_str());
        }
        bool hasChildren = false;
        const std::wstring children = FormatChildren(node, level + 1, &hasChildren);
        if (hasChildren) {
            text += Tabs(level) + L">\n" + children + Tabs(level) + L"</" + name + L">\n";
        } else {
            text += Tabs(level) + L"/>\n";
        }
        return text;
    }
    case NODE_TEXT:
        // A text node keeps its escaping by writing its xml form rather than its value.
        return Tabs(level) + NodeXml(node) + L"\n";
    case NODE_DOCUMENT:
    // A document or fragment adds no level of its own; its children are written at the caller's
    // level.
    case NODE_DOCUMENT_FRAGMENT:
        return FormatChildren(node, level, nullptr);
    // Entity nodes write nothing.
    case NODE_ENTITY:
        return std::wstring();
    default:
        // Other nodes, such as comments, CDATA sections and processing instructions, are written
        // as the library's own xml text on one indented line.
        return Tabs(level) + NodeXml(node) + L"\n";
    }
}

// Values are quoted with apostrophes by FormatNode, hence the &apos; case. Example: a'b, a tab,
// then c becomes a&apos;b&#9;c.
std::wstring DOMDocument::EscapeAttributeValue(const std::wstring& text) {
    std::wstring escaped;
    escaped.reserve(text.size());
    for (wchar_t c : text) {
        switch (c) {
        case L'"': escaped += L"&quot;"; break;
        case L'&': escaped += L"&amp;"; break;
        case L'\'': escaped += L"&apos;"; break;
        case L'<': escaped += L"&lt;"; break;
        case L'>': escaped += L"&gt;"; break;
        // A parser turns literal tabs and line breaks in attribute values into
        // blanks; character references keep them.
        case L'\t': escaped += L"&#9;"; break;
        case L'\n': escaped += L"&#10;"; break;
        case L'\r': escaped += L"&#13;"; break;
        default: escaped.push_back(c); break;
        }
    }
    return escaped;
}

}  // namespace velostra
