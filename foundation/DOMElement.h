#pragma once
#include <windows.h>
#include <msxml2.h>
// msxml2.h renames DOMDocument to its coclass DOMDocument2 by a macro, which
// would rename our class too.
#ifdef DOMDocument
#undef DOMDocument
#endif
#include <wrl/client.h>

#include <string>
#include <vector>

#include "foundation/ByteBuffer.h"

namespace velostra {

// One element of an XML document, or a null element. Copies share the element.
// Calls on a null element, and failures the XML library reports, throw
// _com_error (E_POINTER for a null element); parse and format problems of our
// own attribute kinds throw the velostra::Exception family.
//
// Attribute kinds: booleans are "TRUE"/"FALSE" (read ignoring case, absent is
// false), integers decimal (absent is 0), bytes two lower-case hex digits each
// (absent is empty).
class DOMElement {
public:
    DOMElement() = default;
    explicit DOMElement(Microsoft::WRL::ComPtr<IXMLDOMElement> element);
    DOMElement(const DOMElement&) = default;
    DOMElement& operator=(const DOMElement&) = default;
    ~DOMElement() = default;

    bool IsNull() const { return element_ == nullptr; }
    // The wrapped interface (null for a null element).
    IXMLDOMElement* GetInterface() const { return element_.Get(); }

    std::wstring GetName() const;
    std::wstring GetText() const;
    std::wstring GetXml() const;

    std::wstring GetAttribute(const std::wstring& name) const;
    bool GetAttributeAsBoolean(const std::wstring& name) const;
    int GetAttributeAsInteger(const std::wstring& name) const;
    ByteBuffer GetAttributeAsBinary(const std::wstring& name) const;

    void SetAttribute(const std::wstring& name, const std::wstring& value);
    void SetAttributeAsBoolean(const std::wstring& name, bool value);
    void SetAttributeAsInteger(const std::wstring& name, int value);
    void SetAttributeAsBinary(const std::wstring& name, const ByteBuffer& value);

    // Replaces the element's content by the text.
    void SetText(const std::wstring& text);

    // Child nodes in document order, up to the first one that is not an element.
    std::vector<DOMElement> GetChildElements() const;
    // Selected nodes in document order, up to the first one that is not an element.
    std::vector<DOMElement> SelectNodes(const std::wstring& xpath) const;
    // The first selected node when it is an element, else a null element.
    DOMElement SelectSingleNode(const std::wstring& xpath) const;

    virtual DOMElement AppendChild(const DOMElement& child);
    DOMElement RemoveChild(const DOMElement& child);

private:
    IXMLDOMElement* Checked() const;

    Microsoft::WRL::ComPtr<IXMLDOMElement> element_;
};

}  // namespace velostra
