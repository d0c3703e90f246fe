/*
 * Turns XML elements into one line of text that tests can compare, builds the expected canonical
 * report of a built-in item from its resource strings, and reads the calling thread's
 * impersonation token. CanonicalXml recurses over child elements only, so text nodes and
 * whitespace between elements drop out, and expected reports can be written across indented lines.
 * ExpectedReport escapes the loaded name and description, wraps the given body in a WorkerReport
 * root, and parses the result through the same CanonicalXml. Expected and actual reports therefore
 * take one path to text. CurrentThreadToken only queries the thread's token and changes nothing.
 */
#include "EngineTestSupport.h"

#include <cstdio>

#include "foundation/BString.h"
#include "foundation/DOMDocument.h"
#include "foundation/StringUtil.h"

using Microsoft::WRL::ComPtr;

namespace velostra::test {

namespace {

// Calls the given IXMLDOMNode property getter through a member-function pointer, so this one
// helper reads both an attribute's name and its text.
std::wstring NodeText(IXMLDOMNode* node, HRESULT (STDMETHODCALLTYPE IXMLDOMNode::*get)(BSTR*)) {
    BString text;
    (node->*get)(text.Put());
    return text.ToString();
}

// Builds a run of ` name="value"` pairs, one per attribute in the map's index order, each with a
// leading space. Values are inserted as read, without escaping them again, and this is the same
// for the expected and the actual side.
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

// Writes `<name attrs>`, then each child element's canonical text, then a closing tag, even for
// empty elements. So `<R x="1"><C/></R>` becomes `<R x="1"><C></C></R>`, and `<a/>` and `<a></a>`
// compare equal.
std::wstring CanonicalXml(const DOMElement& element) {
    std::wstring text = L"<" + element.GetName() + AttributesOf(element.GetInterface()) + L">";
    for (const DOMElement& child : element.GetChildElements()) {
        text += CanonicalXml(child);
    }
    return text + L"</" + element.GetName() + L">";
}

// Parses the text into a fresh DOM document and canonicalizes its root element, so indented XML
// written in a test compares equal to a report built in memory.
std::wstring CanonicalXml(const std::wstring& xmlText) {
    velostra::DOMDocument document;
    document.LoadXML(xmlText);
    return CanonicalXml(document.GetDocumentElement());
}

// The name and description resources are loaded, escaped for use as attribute values and wrapped
// around the body. The whole text is then parsed again, so the expected string has the same
// canonical form as Actual's.
std::wstring ExpectedReport(UINT nameId, UINT descriptionId, const wchar_t* reportType, const std::wstring& body) {
    const auto escaped = &velostra::DOMDocument::EscapeAttributeValue;
    return CanonicalXml(L"<WorkerReport name=\"" + escaped(LoadResourceString(nameId)) + L"\" description=\"" +
                        escaped(LoadResourceString(descriptionId)) + L"\" reportType=\"" + reportType + L"\">" + body +
                        L"</WorkerReport>");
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
    // marked needs both the call to succeed and the privilege to be reported enabled.
    state.marked = PrivilegeCheck(token, &set, &enabled) && enabled;
    CloseHandle(token);
    return state;
}

}  // namespace velostra::test
