#pragma once
#include <windows.h>
#include <msxml2.h>
#ifdef DOMDocument
#undef DOMDocument
#endif
#include <wrl/client.h>

#include <stdexcept>
#include <string>
#include <vector>

// The sound profile as an MSXML 6 document. Creating and writing failures
// are raised as _com_error; a stored profile that cannot be read raises
// ProfileError, which a restore reports as a parse error.
namespace sound_xml {

using Microsoft::WRL::ComPtr;

class ProfileError : public std::runtime_error {
public:
    ProfileError() : std::runtime_error("the sound profile cannot be read") {}
};

// A new empty document; the HRESULT of a failed creation as _com_error.
ComPtr<IXMLDOMDocument2> CreateDocument();
ComPtr<IXMLDOMElement> AppendElement(IXMLDOMDocument2* document, IXMLDOMNode* parent, const wchar_t* name);
// The document element "Profile" of a new document.
ComPtr<IXMLDOMElement> CreateProfile(IXMLDOMDocument2* document);
std::wstring DocumentText(IXMLDOMDocument2* document);
// The "Profile" element of the loaded text; null when the text is no XML
// or has none.
ComPtr<IXMLDOMElement> LoadProfile(IXMLDOMDocument2* document, const std::wstring& text);

// Attributes in the platform's variant text forms.
void SetText(IXMLDOMElement* element, const wchar_t* name, const std::wstring& value);
void SetUnsigned(IXMLDOMElement* element, const wchar_t* name, unsigned long value);
void SetBool(IXMLDOMElement* element, const wchar_t* name, bool value);

bool HasAttribute(IXMLDOMElement* element, const wchar_t* name);
// The attribute's text; ProfileError when it is absent.
std::wstring Required(IXMLDOMElement* element, const wchar_t* name);
// Conversions back from the text forms; ProfileError when they do not fit.
unsigned long ToUnsigned(const std::wstring& text);
bool ToBool(const std::wstring& text);

// The element children of a node in order; ProfileError for a child that is
// no element.
std::vector<ComPtr<IXMLDOMElement>> ChildElements(IXMLDOMNode* parent);

// The first child element whose attribute equals text, ignoring case;
// children that are no elements are skipped.
ComPtr<IXMLDOMElement> FindChildElement(IXMLDOMNode* parent, const wchar_t* attribute, const std::wstring& text);

}  // namespace sound_xml
