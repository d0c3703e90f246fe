/*
 * Builds and reads the sound profile with MSXML 6 DOM calls. CreateDocument and CreateProfile make
 * the document, AppendElement and the Set functions add elements and attributes, and DocumentText
 * serialises it. Reading runs the other way: LoadProfile, then ChildElements or FindChildElement
 * to walk, then Required and the To conversions to pull values. Failing COM calls throw _com_error
 * through Check, while unreadable stored content throws ProfileError, so a caller can tell a COM
 * failure from a broken stored profile.
 */
#include "plugins/Tanglemoor.Sound/SoundXml.h"

#include <comdef.h>

#include "foundation/MsxmlGuids.h"

namespace sound_xml {

namespace {

// Only failing HRESULTs throw; success codes such as S_FALSE pass through.
void Check(HRESULT hr) {
    if (FAILED(hr)) {
        _com_issue_error(hr);
    }
}

void SetVariant(IXMLDOMElement* element, const wchar_t* name, const VARIANT& value) {
    Check(element->setAttribute(_bstr_t(name), value));
}

ComPtr<IXMLDOMElement> AsElement(IXMLDOMNode* node) {
    ComPtr<IXMLDOMElement> element;
    if (node != nullptr) {
        // A failed QueryInterface leaves the result null, which is how callers recognise text,
        // comment and other non-element nodes.
        node->QueryInterface(velostra::msxml::IID_IXMLDOMElement, reinterpret_cast<void**>(element.GetAddressOf()));
    }
    return element;
}

bool ReadAttribute(IXMLDOMElement* element, const wchar_t* name, std::wstring& text) {
    _variant_t value;
    // getAttribute answers S_FALSE for a missing attribute, so only S_OK carrying a BSTR counts as
    // present.
    if (element->getAttribute(_bstr_t(name), value.GetAddress()) != S_OK || value.vt != VT_BSTR) {
        return false;
    }
    text.assign(value.bstrVal, SysStringLen(value.bstrVal));
    return true;
}

// The text converted to type by the platform's rules, independent of the
// user's locale.
_variant_t Convert(const std::wstring& text, VARTYPE type) {
    _variant_t source(text.c_str());
    _variant_t converted;
    // LOCALE_INVARIANT makes the reading independent of the user's separators. A failed
    // conversion, such as "abc" to VT_UI4, counts as a broken profile rather than a COM error.
    if (FAILED(VariantChangeTypeEx(converted.GetAddress(), &source, LOCALE_INVARIANT, 0, type))) {
        throw ProfileError();
    }
    return converted;
}

}  // namespace

ComPtr<IXMLDOMDocument2> CreateDocument() {
    ComPtr<IXMLDOMDocument2> document;
    Check(CoCreateInstance(velostra::msxml::CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER,
                           velostra::msxml::IID_IXMLDOMDocument2, reinterpret_cast<void**>(document.GetAddressOf())));
    // With a synchronous load, loadXML has finished parsing by the time it returns, and external
    // entities are not fetched.
    Check(document->put_async(VARIANT_FALSE));
    Check(document->put_resolveExternals(VARIANT_FALSE));
    return document;
}

ComPtr<IXMLDOMElement> AppendElement(IXMLDOMDocument2* document, IXMLDOMNode* parent, const wchar_t* name) {
    ComPtr<IXMLDOMElement> element;
    Check(document->createElement(_bstr_t(name), element.GetAddressOf()));
    // A null parent yields a detached element, which is what CreateProfile needs before making it
    // the document element.
    if (parent != nullptr) {
        ComPtr<IXMLDOMNode> added;
        Check(parent->appendChild(element.Get(), added.GetAddressOf()));
    }
    return element;
}

ComPtr<IXMLDOMElement> CreateProfile(IXMLDOMDocument2* document) {
    ComPtr<IXMLDOMElement> profile = AppendElement(document, nullptr, L"Profile");
    Check(document->putref_documentElement(profile.Get()));
    return profile;
}

std::wstring DocumentText(IXMLDOMDocument2* document) {
    BSTR text = nullptr;
    Check(document->get_xml(&text));
    const _bstr_t owned(text, false);
    return text != nullptr ? std::wstring(text, SysStringLen(text)) : std::wstring();
}

ComPtr<IXMLDOMElement> LoadProfile(IXMLDOMDocument2* document, const std::wstring& text) {
    VARIANT_BOOL loaded = VARIANT_FALSE;
    // A failing call and a parse failure (loaded false) both give null instead of throwing, so the
    // caller can prompt.
    if (FAILED(document->loadXML(_bstr_t(text.c_str()), &loaded)) || loaded != VARIANT_TRUE) {
        return nullptr;
    }
    ComPtr<IXMLDOMNode> node;
    // When the document element is not Profile, selectSingleNode answers S_FALSE with no node, and
    // that also gives null.
    if (document->selectSingleNode(_bstr_t(L"Profile"), node.GetAddressOf()) != S_OK) {
        return nullptr;
    }
    return AsElement(node.Get());
}

void SetText(IXMLDOMElement* element, const wchar_t* name, const std::wstring& value) {
    SetVariant(element, name, _variant_t(value.c_str()));
}

void SetUnsigned(IXMLDOMElement* element, const wchar_t* name, unsigned long value) {
    _variant_t number;
    // MSXML stores the VT_UI4 as its text form, which ToUnsigned converts back.
    number.vt = VT_UI4;
    number.ulVal = value;
    SetVariant(element, name, number);
}

void SetBool(IXMLDOMElement* element, const wchar_t* name, bool value) {
    SetVariant(element, name, _variant_t(value));
}

bool HasAttribute(IXMLDOMElement* element, const wchar_t* name) {
    std::wstring ignored;
    return ReadAttribute(element, name, ignored);
}

std::wstring Required(IXMLDOMElement* element, const wchar_t* name) {
    std::wstring text;
    if (!ReadAttribute(element, name, text)) {
        throw ProfileError();
    }
    return text;
}

unsigned long ToUnsigned(const std::wstring& text) {
    return Convert(text, VT_UI4).ulVal;
}

bool ToBool(const std::wstring& text) {
    // Any nonzero VARIANT_BOOL counts as true.
    return Convert(text, VT_BOOL).boolVal != VARIANT_FALSE;
}

std::vector<ComPtr<IXMLDOMElement>> ChildElements(IXMLDOMNode* parent) {
    std::vector<ComPtr<IXMLDOMElement>> elements;
    ComPtr<IXMLDOMNode> child;
    Check(parent->get_firstChild(child.GetAddressOf()));
    while (child) {
        ComPtr<IXMLDOMElement> element = AsElement(child.Get());
        if (!element) {
            // A text, comment or other non-element child makes the whole profile unreadable
            // instead of being skipped.
            throw ProfileError();
        }
        elements.push_back(element);
        ComPtr<IXMLDOMNode> next;
        // At the last child, get_nextSibling answers S_FALSE with a null node, which ends the
        // loop.
        Check(child->get_nextSibling(next.GetAddressOf()));
        child = next;
    }
    return elements;
}

ComPtr<IXMLDOMElement> FindChildElement(IXMLDOMNode* parent, const wchar_t* attribute, const std::wstring& text) {
    ComPtr<IXMLDOMNode> child;
    Check(parent->get_firstChild(child.GetAddressOf()));
    while (child) {
        ComPtr<IXMLDOMElement> element = AsElement(child.Get());
        std::wstring value;
        // The comparison is ordinal with case ignored (TRUE), so "Speakers" matches "SPEAKERS"
        // under any locale. Non-elements and elements lacking the attribute are passed over.
        if (element && ReadAttribute(element.Get(), attribute, value) &&
            CompareStringOrdinal(value.c_str(), static_cast<int>(value.size()), text.c_str(),
                                 static_cast<int>(text.size()), TRUE) == CSTR_EQUAL) {
            return element;
        }
        ComPtr<IXMLDOMNode> next;
        Check(child->get_nextSibling(next.GetAddressOf()));
        child = next;
    }
    // No match gives null, not an exception.
    return nullptr;
}

}  // namespace sound_xml
