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

#include "foundation/DOMElement.h"

namespace velostra {

// One MSXML 6 document. The platform headers declare a global DOMDocument as
// well: name this one velostra::DOMDocument outside the namespace. White space between elements is never preserved, so
// the indentation written by Save disappears again on reading.
class DOMDocument {
public:
    // An empty document.
    DOMDocument();
    DOMDocument(const DOMDocument&) = delete;
    DOMDocument& operator=(const DOMDocument&) = delete;

    // Creates the MSXML 6 document object; throws RuntimeException
    // ("DOMDocument::CreateObject") when it cannot.
    static void CreateObject(Microsoft::WRL::ComPtr<IXMLDOMDocument2>& document, int& version);

    // Read a file or parse a text; a parse error (a missing file too) throws
    // InvalidFormatException with the detail "<reason> [line:<n>]".
    void Load(const std::wstring& path);
    void LoadXML(const std::wstring& text, bool validate = false);

    // Writes the document in the indented form. The target is replaced only
    // by a complete file; on failure it keeps its previous content.
    void Save(const std::wstring& path);

    // Schemas are not validated for MSXML 6 documents; does nothing.
    void Validate(const std::wstring& schemaPath);

    DOMElement GetDocumentElement() const;
    void SetDocumentElement(const DOMElement& element);
    DOMElement CreateElement(const std::wstring& name);
    DOMElement SelectSingleNode(const std::wstring& xpath) const;
    // Prefix declarations such as "xmlns:p='uri'" for XPath expressions.
    void SetSelectionNamespaces(const std::wstring& namespaces);

    IXMLDOMDocument2* GetInterface() const { return document_.Get(); }
    int GetVersion() const { return version_; }

    // The indented text form of a node; level counts tabs.
    static std::wstring FormatNode(IXMLDOMNode* node, int level);
    // Escapes an attribute value for the indented form (quotes, ampersand,
    // apostrophe, angle brackets, and tab / line-break characters as character
    // references so that they survive a reload).
    static std::wstring EscapeAttributeValue(const std::wstring& text);

private:
    Microsoft::WRL::ComPtr<IXMLDOMDocument2> document_;
    int version_ = 0;
};

}  // namespace velostra
