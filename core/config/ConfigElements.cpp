/*
 * Thin wrappers over the DOMDocument and DOMElement lookups and creation used by the config.xml
 * readers and writers. The Find functions return null elements when nothing is there. RequireChild
 * and ReadInteger instead turn a missing child or unparsable text into an InvalidFormatException
 * that carries the caller's where text.
 */
#include "core/config/ConfigElements.h"

#include <comdef.h>

#include "foundation/Exception.h"
#include "foundation/StringUtil.h"

namespace velostra::core::ConfigElements {

// The leading // lets this match a Velostra element anywhere in the document, not only the root
// element.
DOMElement FindSection(const DOMDocument& document, const std::wstring& name) {
    return document.SelectSingleNode(L"//Velostra/" + name);
}

DOMElement FindChild(const DOMElement& parent, const std::wstring& name) {
    return parent.SelectSingleNode(name);
}

std::vector<DOMElement> FindChildren(const DOMElement& parent, const std::wstring& name) {
    return parent.SelectNodes(name);
}

DOMElement RequireChild(const DOMElement& parent, const std::wstring& name, const std::wstring& where) {
    DOMElement child = FindChild(parent, name);
    // The message names both the wanted element and the parent it was looked for in, for example
    // Not Found <Mbn> in <Interface>.
    if (child.IsNull()) {
        throw InvalidFormatException(
            where, FormatPrintf(L"Not Found <%s> in <%s>", name.c_str(), parent.GetName().c_str()));
    }
    return child;
}

int ReadInteger(const DOMElement& element, const std::wstring& name, const std::wstring& where) {
    // Only a _com_error from the conversion is caught and rethrown; the message quotes the raw
    // attribute text, so a bad value can be found in the file.
    try {
        return element.GetAttributeAsInteger(name);
    } catch (const _com_error&) {
        throw InvalidFormatException(where, FormatPrintf(L"<%s %s='%s'> is not an integer", element.GetName().c_str(),
                                                         name.c_str(), element.GetAttribute(name).c_str()));
    }
}

// The new element is created by document and appended as parent's last child; the appended element
// is returned.
DOMElement AppendElement(DOMDocument& document, DOMElement& parent, const std::wstring& name) {
    return parent.AppendChild(document.CreateElement(name));
}

void SetAttributes(DOMElement& element, TextAttributes attributes) {
    for (const auto& [name, value] : attributes) {
        element.SetAttribute(name, value);
    }
}

}  // namespace velostra::core::ConfigElements
