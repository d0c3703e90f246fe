#include "EngineTestSupport.h"

#include <cstdio>

#include "foundation/BString.h"
#include "foundation/DOMDocument.h"
#include "foundation/VelostraProfile.h"

using Microsoft::WRL::ComPtr;

namespace velostra::test {

namespace {

std::wstring NodeText(IXMLDOMNode* node, HRESULT (STDMETHODCALLTYPE IXMLDOMNode::*get)(BSTR*)) {
    BString text;
    (node->*get)(text.Put());
    return text.ToString();
}

std::wstring AttributesOf(IXMLDOMElement* element) {
    ComPtr<IXMLDOMNamedNodeMap> attributes;
    element->get_attributes(attributes.GetAddressOf());
    long count = 0;
    attributes->get_length(&count);
    std::wstring text;
    for (long i = 0; i < count; ++i) {
        ComPtr<IXMLDOMNode> attribute;
        attributes->get_item(i, attribute.GetAddressOf());
        text += L" " + NodeText(attribute.Get(), &IXMLDOMNode::get_nodeName) + L"=\"" +
                NodeText(attribute.Get(), &IXMLDOMNode::get_text) + L"\"";
    }
    return text;
}

}  // namespace

std::wstring CanonicalXml(const DOMElement& element) {
    std::wstring text = L"<" + element.GetName() + AttributesOf(element.GetInterface()) + L">";
    for (const DOMElement& child : element.GetChildElements()) {
        text += CanonicalXml(child);
    }
    return text + L"</" + element.GetName() + L">";
}

std::wstring CanonicalXml(const std::wstring& xmlText) {
    velostra::DOMDocument document;
    document.LoadXML(xmlText);
    return CanonicalXml(document.GetDocumentElement());
}

ErrorLogTail::ErrorLogTail() : path_(VelostraProfile::GetErrorLogPath()), start_(0) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(path_.c_str(), GetFileExInfoStandard, &data)) {
        start_ = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
}

std::wstring ErrorLogTail::Text() const {
    std::string bytes;
    if (FILE* file = _wfopen(path_.c_str(), L"rb")) {
        _fseeki64(file, static_cast<long long>(start_), SEEK_SET);
        char buffer[4096];
        size_t read = 0;
        while ((read = fread(buffer, 1, sizeof(buffer), file)) > 0) {
            bytes.append(buffer, read);
        }
        fclose(file);
    }
    if (bytes.empty()) {
        return std::wstring();
    }
    const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), length);
    return text;
}

std::vector<std::wstring> ErrorLogTail::Entries() const {
    std::vector<std::wstring> entries;
    const std::wstring text = Text();
    size_t position = 0;
    while (position < text.size()) {
        size_t end = text.find(L'\n', position);
        if (end == std::wstring::npos) {
            end = text.size();
        }
        std::wstring line = text.substr(position, end - position);
        if (!line.empty() && line.back() == L'\r') {
            line.pop_back();
        }
        if (line.compare(0, 2, L": ") == 0) {
            entries.push_back(line.substr(2));
        }
        position = end + 1;
    }
    return entries;
}

ThreadTokenState CurrentThreadToken() {
    ThreadTokenState state;
    HANDLE token = nullptr;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
        return state;
    }
    state.impersonating = true;
    LUID luid{};
    LookupPrivilegeValueW(nullptr, L"SeUndockPrivilege", &luid);
    PRIVILEGE_SET set{};
    set.PrivilegeCount = 1;
    set.Control = PRIVILEGE_SET_ALL_NECESSARY;
    set.Privilege[0].Luid = luid;
    BOOL enabled = FALSE;
    state.marked = PrivilegeCheck(token, &set, &enabled) && enabled;
    CloseHandle(token);
    return state;
}

}  // namespace velostra::test
