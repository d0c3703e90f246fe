/*
 * Wraps one IXMLDOMElement; every operation goes through Checked, so a null element throws
 * E_POINTER before the library is called, and failed HRESULTs are thrown by ThrowIfFailed. The
 * typed attribute setters store booleans, integers and bytes as text in forms that their getters
 * read back, and the two list methods share LeadingElements to turn a node list into elements.
 */
#include "foundation/DOMElement.h"

#include <comdef.h>

#include <cerrno>
#include <cwchar>

#include "foundation/BString.h"
#include "foundation/Exception.h"
#include "foundation/StringUtil.h"
#include "foundation/VariantValue.h"
#include "foundation/XmlSupport.h"

using Microsoft::WRL::ComPtr;

namespace velostra {
namespace {

using xml::ElementOf;
using xml::ThrowIfFailed;

// Elements of a node list, up to the first node that is not an element.
std::vector<DOMElement> LeadingElements(IXMLDOMNodeList* list) {
    std::vector<DOMElement> result;
    if (list == nullptr) {
        return result;
    }
    long length = 0;
    ThrowIfFailed(list->get_length(&length));
    // Example: the children element, text, element give only the first element; a list that starts
    // with a text node gives an empty vector.
    for (long i = 0; i < length; ++i) {
        ComPtr<IXMLDOMNode> node;
        ThrowIfFailed(list->get_item(i, node.GetAddressOf()));
        DOMElement element = ElementOf(node.Get());
        if (element.IsNull()) {
            break;
        }
        result.push_back(element);
    }
    return result;
}

}  // namespace

DOMElement::DOMElement(ComPtr<IXMLDOMElement> element) : element_(std::move(element)) {}

IXMLDOMElement* DOMElement::Checked() const {
    if (!element_) {
        throw _com_error(E_POINTER);
    }
    return element_.Get();
}

std::wstring DOMElement::GetName() const {
    BString name;
    ThrowIfFailed(Checked()->get_nodeName(name.Put()));
    return name.ToString();
}

std::wstring DOMElement::GetText() const {
    BString text;
    ThrowIfFailed(Checked()->get_text(text.Put()));
    return text.ToString();
}

std::wstring DOMElement::GetXml() const {
    BString xml;
    ThrowIfFailed(Checked()->get_xml(xml.Put()));
    return xml.ToString();
}

std::wstring DOMElement::GetAttribute(const std::wstring& name) const {
    VariantValue value;
    ThrowIfFailed(Checked()->getAttribute(BString(name).Get(), value.Put()));
    return xml::VariantText(value.Get());
}

bool DOMElement::GetAttributeAsBoolean(const std::wstring& name) const {
    // Any value other than TRUE in any case, an absent attribute included, reads as false.
    return CompareNoCase(GetAttribute(name), L"TRUE") == 0;
}

int DOMElement::GetAttributeAsInteger(const std::wstring& name) const {
    VariantValue value;
    ThrowIfFailed(Checked()->getAttribute(BString(name).Get(), value.Put()));
    VARIANT& v = value.Get();
    // An absent attribute comes back as a null variant and reads as 0 instead of failing the
    // conversion below.
    if (v.vt == VT_NULL || v.vt == VT_EMPTY) {
        return 0;
    }
    // The conversion happens in place; text that is not a number fails here and throws.
    ThrowIfFailed(::VariantChangeType(&v, &v, 0, VT_I4));
    return v.lVal;
}

ByteBuffer DOMElement::GetAttributeAsBinary(const std::wstring& name) const {
    const std::wstring text = GetAttribute(name);
    // Each byte takes two characters, so fewer than two give an empty buffer, and an odd last
    // character is dropped: "0aFf3" gives the bytes 0x0a and 0xff, upper-case digits being read as
    // well.
    if (text.size() < 2) {
        return ByteBuffer();
    }
    ByteBuffer buffer(static_cast<std::uint32_t>(text.size() / 2));
    for (std::uint32_t i = 0; i < buffer.GetSize(); ++i) {
        // One pair at a time, so the conversion cannot read into the next byte.
        const std::wstring pair = text.substr(2 * static_cast<size_t>(i), 2);
        unsigned int byte = 0;
        // Parsing fails when a pair does not start with a hex digit, and the attribute is named as
        // element@attribute.
        if (std::swscanf(pair.c_str(), L"%2x", &byte) != 1) {
            const int error = errno;
            throw RuntimeException(L"DOMElement::GetAttributeAsBinary",
                                   FormatPrintf(L"%s@%s", GetName().c_str(), name.c_str()),
                                   static_cast<std::uint32_t>(error));
        }
        buffer.GetData()[i] = static_cast<unsigned char>(byte);
    }
    return buffer;
}

void DOMElement::SetAttribute(const std::wstring& name, const std::wstring& value) {
    VariantValue v(value);
    ThrowIfFailed(Checked()->setAttribute(BString(name).Get(), v.Get()));
}

void DOMElement::SetAttributeAsBoolean(const std::wstring& name, bool value) {
    SetAttribute(name, value ? L"TRUE" : L"FALSE");
}

void DOMElement::SetAttributeAsInteger(const std::wstring& name, int value) {
    VariantValue v(value);
    ThrowIfFailed(Checked()->setAttribute(BString(name).Get(), v.Get()));
}

void DOMElement::SetAttributeAsBinary(const std::wstring& name, const ByteBuffer& value) {
    static const wchar_t digits[] = L"0123456789abcdef";
    std::wstring text;
    text.reserve(static_cast<size_t>(value.GetSize()) * 2);
    // Example: the bytes 0x0a and 0xff are written as "0aff"; an empty buffer writes an empty
    // value, which reads back as an empty buffer.
    for (std::uint32_t i = 0; i < value.GetSize(); ++i) {
        const unsigned char byte = value.GetData()[i];
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0f]);
    }
    SetAttribute(name, text);
}

void DOMElement::SetText(const std::wstring& text) {
    ThrowIfFailed(Checked()->put_text(BString(text).Get()));
}

std::vector<DOMElement> DOMElement::GetChildElements() const {
    ComPtr<IXMLDOMNodeList> children;
    ThrowIfFailed(Checked()->get_childNodes(children.GetAddressOf()));
    return LeadingElements(children.Get());
}

std::vector<DOMElement> DOMElement::SelectNodes(const std::wstring& xpath) const {
    ComPtr<IXMLDOMNodeList> nodes;
    ThrowIfFailed(Checked()->selectNodes(BString(xpath).Get(), nodes.GetAddressOf()));
    return LeadingElements(nodes.Get());
}

DOMElement DOMElement::SelectSingleNode(const std::wstring& xpath) const {
    ComPtr<IXMLDOMNode> node;
    ThrowIfFailed(Checked()->selectSingleNode(BString(xpath).Get(), node.GetAddressOf()));
    return ElementOf(node.Get());
}

DOMElement DOMElement::AppendChild(const DOMElement& child) {
    ComPtr<IXMLDOMNode> added;
    // Both elements are checked, so a null child throws E_POINTER too; the result wraps the node
    // the library reports as added.
    ThrowIfFailed(Checked()->appendChild(child.Checked(), added.GetAddressOf()));
    return ElementOf(added.Get());
}

DOMElement DOMElement::RemoveChild(const DOMElement& child) {
    ComPtr<IXMLDOMNode> removed;
    // The result wraps the node the library reports as removed, or is a null element when that
    // node is not an element.
    ThrowIfFailed(Checked()->removeChild(child.Checked(), removed.GetAddressOf()));
    return ElementOf(removed.Get());
}

}  // namespace velostra
