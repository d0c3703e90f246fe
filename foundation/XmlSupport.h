#pragma once
#include <windows.h>
#include <msxml2.h>
// msxml2.h renames DOMDocument to its coclass DOMDocument2 by a macro, which
// would rename our class too.
#ifdef DOMDocument
#undef DOMDocument
#endif

#include <string>

#include "foundation/DOMElement.h"

// What the XML document and element wrappers share about talking to MSXML.
namespace velostra::xml {

// The XML library's failures reach callers as COM errors (_com_error with the
// HRESULT); they catch those after the velostra::Exception family.
void ThrowIfFailed(HRESULT hr);

// The element behind a node, or a null element when the node is none.
DOMElement ElementOf(IXMLDOMNode* node);

// A node or attribute value as text: null and empty read as the empty text,
// other kinds through the platform's conversion. The variant is converted in
// place.
std::wstring VariantText(VARIANT& value);

}  // namespace velostra::xml
