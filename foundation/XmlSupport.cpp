/*
 * Small MSXML helpers: failed HRESULTs become _com_error, a node narrows to its element interface,
 * and a VARIANT reads as text.
 */
#include "foundation/XmlSupport.h"

#include <comdef.h>

#include "foundation/MsxmlGuids.h"

namespace velostra::xml {

void ThrowIfFailed(HRESULT hr) {
    if (FAILED(hr)) {
        throw _com_error(hr);
    }
}

DOMElement ElementOf(IXMLDOMNode* node) {
    Microsoft::WRL::ComPtr<IXMLDOMElement> element;
    // A null node, or one that is not an element, gives an empty DOMElement instead of throwing.
    if (node == nullptr ||
        FAILED(node->QueryInterface(msxml::IID_IXMLDOMElement, reinterpret_cast<void**>(element.GetAddressOf())))) {
        return DOMElement();
    }
    return DOMElement(element);
}

std::wstring VariantText(VARIANT& value) {
    if (value.vt == VT_NULL || value.vt == VT_EMPTY) {
        return std::wstring();
    }
    if (value.vt != VT_BSTR) {
        // Converts in place, so the caller's VARIANT is left holding the BSTR.
        ThrowIfFailed(::VariantChangeType(&value, &value, 0, VT_BSTR));
    }
    return value.bstrVal ? std::wstring(value.bstrVal, ::SysStringLen(value.bstrVal)) : std::wstring();
}

}  // namespace velostra::xml
