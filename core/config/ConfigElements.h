#pragma once
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "foundation/DOMDocument.h"
#include "foundation/DOMElement.h"

namespace velostra::core::ConfigElements {

// How the config.xml readers and writers find and make elements. A malformed
// file is always reported as an InvalidFormatException naming the reader
// (where), never as a COM error of the XML library.

// The section "//Velostra/<name>", or a null element.
DOMElement FindSection(const DOMDocument& document, const std::wstring& name);
// The first child element of that name, or a null element.
DOMElement FindChild(const DOMElement& parent, const std::wstring& name);
// Every child element of that name, in document order.
std::vector<DOMElement> FindChildren(const DOMElement& parent, const std::wstring& name);
// The first child element of that name; its absence makes the file invalid.
DOMElement RequireChild(const DOMElement& parent, const std::wstring& name, const std::wstring& where);

// The integer attribute (absent: 0); text that is not an integer makes the
// file invalid.
int ReadInteger(const DOMElement& element, const std::wstring& name, const std::wstring& where);

// A new element of that name appended to parent.
DOMElement AppendElement(DOMDocument& document, DOMElement& parent, const std::wstring& name);

// Text attributes, set in the order given (the writer's order is part of the
// file format).
using TextAttributes = std::initializer_list<std::pair<const wchar_t*, std::wstring>>;
void SetAttributes(DOMElement& element, TextAttributes attributes);

}  // namespace velostra::core::ConfigElements
