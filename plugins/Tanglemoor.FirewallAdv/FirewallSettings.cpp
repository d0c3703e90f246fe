/*
 * Captures and restores the firewall through two stores. The first is an XML document in the
 * site's ConfigurationXml that holds each profile's on/off attribute and its list of excluded
 * interfaces. The second is the Configuration dictionary entries FwRulesCount and FwRules.N, which
 * hold the kept rules' text. Capture writes the document and then the rule entries. Restore loads
 * and checks both before touching the firewall, applies the settings profile by profile, and then
 * sets each kept rule's enabled state. Restore leaves *result 0 on any failure and prompts the
 * site. It returns S_OK for bad stored data, missing rules and profile failures, and the failing
 * HRESULT for document, policy or rule-read failures.
 */
#include "plugins/Tanglemoor.FirewallAdv/FirewallSettings.h"

#include <comdef.h>

#include <cwchar>

#include "foundation/MsxmlGuids.h"
#include "plugins/support/DictionaryEntries.h"
#include "plugins/support/FormatDictionaryText.h"

using Microsoft::WRL::ComPtr;
using VelostraCppLib::FormatDictionaryText;

namespace {

constexpr long kPromptInformation = PromptPriorityInformation;
constexpr long kPromptError = PromptPriorityError;
// What the firewall answers for an interface it does not know.
const HRESULT kElementNotFound = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);

constexpr wchar_t kRulesCount[] = L"FwRulesCount";

// Rules are stored under FwRules.0 to FwRules.(count-1); two rules give FwRules.0 and FwRules.1.
std::wstring RuleKey(long index) {
    return L"FwRules." + std::to_wstring(index);
}

// ReleaseAndGetAddressOf frees any document already held before the new one is stored.
HRESULT CreateDocument(ComPtr<IXMLDOMDocument2>& document) {
    return ::CoCreateInstance(velostra::msxml::CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER,
                              velostra::msxml::IID_IXMLDOMDocument2,
                              reinterpret_cast<void**>(document.ReleaseAndGetAddressOf()));
}

HRESULT AsElement(IXMLDOMNode* node, ComPtr<IXMLDOMElement>& element) {
    return node->QueryInterface(velostra::msxml::IID_IXMLDOMElement,
                                reinterpret_cast<void**>(element.ReleaseAndGetAddressOf()));
}

// The appended node is not asked for back.
HRESULT Append(IXMLDOMNode* parent, IXMLDOMElement* child) {
    return parent->appendChild(child, nullptr);
}

// The attribute's text; false when the element does not have it.
bool ReadAttribute(IXMLDOMElement* element, const std::wstring& name, std::wstring& value) {
    _variant_t text;
    // getAttribute answers S_FALSE for a missing attribute. Anything other than S_OK with a string
    // value therefore counts as absent.
    if (element->getAttribute(_bstr_t(name.c_str()), text.GetAddress()) != S_OK || text.vt != VT_BSTR) {
        return false;
    }
    // A null BSTR is an empty value. SysStringLen keeps the full length, embedded zeros included.
    value = text.bstrVal != nullptr ? std::wstring(text.bstrVal, ::SysStringLen(text.bstrVal)) : std::wstring();
    return true;
}

bool IsBooleanText(const std::wstring& text) {
    // Case is ignored: "true" passes, "1" does not.
    return _wcsicmp(text.c_str(), L"TRUE") == 0 || _wcsicmp(text.c_str(), L"FALSE") == 0;
}

// The records stored by a capture: exactly as many as FwRulesCount says,
// every one parsing; false otherwise (a missing entry included).
bool ReadStoredRules(IDictionary* configuration, std::vector<FirewallRuleRecord>& records) {
    // An empty, non-numeric or negative count reads as 0 or below. No records are read and the
    // result is true.
    const long count = std::wcstol(VelostraCppLib::ReadDictionaryValue(configuration, kRulesCount).c_str(), nullptr, 10);
    // More entries than the dictionary holds cannot all be there.
    if (count > VelostraCppLib::DictionaryCount(configuration)) {
        return false;
    }
    for (long i = 0; i < count; ++i) {
        FirewallRuleRecord record;
        // An empty value has no bar and fails Parse, which fails the whole read.
        if (!record.Parse(VelostraCppLib::ReadDictionaryValue(configuration, RuleKey(i)))) {
            return false;
        }
        records.push_back(record);
    }
    return true;
}

}  // namespace

FirewallSettings::FirewallSettings(IPluginSite* site, FirewallPolicyFactory factory)
    : site_(site), factory_(std::move(factory)) {
    // Without a site both dictionaries stay null. Capture and Restore use site_ and configuration_
    // without checks, so they need a site.
    if (site_) {
        site_->get_Parameter(parameters_.GetAddressOf());
        site_->get_Configuration(configuration_.GetAddressOf());
    }
}

// Unlike ReadStoredRules, this read is lenient. The count is capped at the dictionary's entry
// count, and empty or unparsable entries are skipped. A count of 5 in a 3-entry dictionary reads
// FwRules.0 to FwRules.2 only.
std::vector<FirewallRuleRecord> FirewallSettings::ReadSelection(IDictionary* dictionary) {
    std::vector<FirewallRuleRecord> selection;
    const std::wstring countText = VelostraCppLib::ReadDictionaryValue(dictionary, kRulesCount);
    if (countText.empty()) {
        return selection;
    }
    long count = std::wcstol(countText.c_str(), nullptr, 10);
    const long held = VelostraCppLib::DictionaryCount(dictionary);
    count = count < held ? count : held;
    for (long i = 0; i < count; ++i) {
        FirewallRuleRecord record;
        const std::wstring text = VelostraCppLib::ReadDictionaryValue(dictionary, RuleKey(i));
        if (!text.empty() && record.Parse(text)) {
            selection.push_back(record);
        }
    }
    return selection;
}

std::wstring FirewallSettings::Text(const wchar_t* key) {
    return FormatDictionaryText(parameters_.Get(), key);
}

void FirewallSettings::Prompt(long priority, const std::wstring& text) {
    if (site_) {
        site_->Prompt(priority, _bstr_t(text.c_str()));
    }
}

// Returns hr unchanged so callers can prompt and fail in one statement.
HRESULT FirewallSettings::PromptFailure(HRESULT hr) {
    Prompt(kPromptError, Text(hr == E_ACCESSDENIED ? L"AccessDenied" : L"UnknownError"));
    return hr;
}

// *result becomes 1 only after the XML, the count and every rule entry were written. Failures
// return the HRESULT without any prompt.
HRESULT FirewallSettings::Capture(const std::vector<FirewallRuleRecord>& selection, long* result) {
    *result = 0;
    ComPtr<IXMLDOMDocument2> document;
    HRESULT hr = CreateDocument(document);
    if (FAILED(hr)) {
        return hr;
    }
    ComPtr<IXMLDOMElement> root;
    hr = document->createElement(_bstr_t(L"Policy2"), root.GetAddressOf());
    if (SUCCEEDED(hr)) {
        hr = Append(document.Get(), root.Get());
    }
    if (FAILED(hr)) {
        return hr;
    }
    ComPtr<INetFwPolicy2> policy;
    hr = factory_(policy.GetAddressOf());
    if (FAILED(hr)) {
        return hr;
    }
    for (const FirewallProfile& profile : kFirewallProfiles) {
        // The first failing profile stops the capture before anything reaches the site.
        hr = CaptureProfile(document.Get(), root.Get(), policy.Get(), profile);
        if (FAILED(hr)) {
            return hr;
        }
    }
    _bstr_t xml;
    hr = document->get_xml(xml.GetAddress());
    if (SUCCEEDED(hr)) {
        // The XML is stored before the dictionary entries, so if a later put_Item fails, the site
        // already holds the new XML.
        hr = site_->put_ConfigurationXml(xml);
    }
    if (SUCCEEDED(hr)) {
        // The count is written first, then FwRules.0 onward. Older FwRules entries past the new
        // count stay, but both readers stop at the count.
        hr = configuration_->put_Item(_bstr_t(kRulesCount), _bstr_t(std::to_wstring(selection.size()).c_str()));
    }
    for (size_t i = 0; i < selection.size() && SUCCEEDED(hr); ++i) {
        hr = configuration_->put_Item(_bstr_t(RuleKey(static_cast<long>(i)).c_str()),
                                      _bstr_t(selection[i].ToText().c_str()));
    }
    if (SUCCEEDED(hr)) {
        *result = 1;
    }
    return hr;
}

// A state or list the firewall does not report is left out, so a restore
// leaves that setting as it finds it instead of turning the firewall off or
// clearing its exclusions.
HRESULT FirewallSettings::CaptureProfile(IXMLDOMDocument2* document, IXMLDOMElement* root, INetFwPolicy2* policy,
                                         const FirewallProfile& profile) {
    VARIANT_BOOL enabled = VARIANT_FALSE;
    if (SUCCEEDED(policy->get_FirewallEnabled(profile.type, &enabled))) {
        const std::wstring name = std::wstring(L"FirewallEnabled") + profile.suffix;
        const HRESULT hr = root->setAttribute(_bstr_t(name.c_str()), _variant_t(enabled ? L"TRUE" : L"FALSE"));
        if (FAILED(hr)) {
            return hr;
        }
    }
    _variant_t excluded;
    if (FAILED(policy->get_ExcludedInterfaces(profile.type, excluded.GetAddress()))) {
        return S_OK;
    }
    ComPtr<IXMLDOMElement> list;
    HRESULT hr = document->createElement(_bstr_t((std::wstring(L"ExcludedInterfaces") + profile.suffix).c_str()),
                                         list.GetAddressOf());
    if (SUCCEEDED(hr)) {
        hr = Append(root, list.Get());
    }
    // The list element is already appended. A value that is not a one-dimensional VARIANT array is
    // therefore stored as an empty list, which a restore applies as no exclusions.
    if (FAILED(hr) || excluded.vt != (VT_ARRAY | VT_VARIANT) || excluded.parray == nullptr ||
        ::SafeArrayGetDim(excluded.parray) != 1) {
        return hr;
    }
    LONG lower = 0;
    // upper starts below lower, so if reading a bound fails, the loop does not run.
    LONG upper = -1;
    ::SafeArrayGetLBound(excluded.parray, 1, &lower);
    ::SafeArrayGetUBound(excluded.parray, 1, &upper);
    for (LONG i = lower; i <= upper && SUCCEEDED(hr); ++i) {
        _variant_t element;
        // Elements that cannot be read or are not strings are skipped without failing the capture.
        if (FAILED(::SafeArrayGetElement(excluded.parray, &i, element.GetAddress())) || element.vt != VT_BSTR) {
            continue;
        }
        ComPtr<IXMLDOMElement> item;
        hr = document->createElement(_bstr_t(L"ExcludedInterface"), item.GetAddressOf());
        if (SUCCEEDED(hr)) {
            hr = item->setAttribute(_bstr_t(L"id"), element);
        }
        if (SUCCEEDED(hr)) {
            hr = Append(list.Get(), item.Get());
        }
    }
    return hr;
}

bool FirewallSettings::CheckDocument(IXMLDOMElement* root) {
    for (const FirewallProfile& profile : kFirewallProfiles) {
        std::wstring value;
        // Missing attributes pass. Only a present value other than TRUE or FALSE, in any case,
        // fails; "1" fails, for example.
        if (ReadAttribute(root, std::wstring(L"FirewallEnabled") + profile.suffix, value) && !IsBooleanText(value)) {
            return false;
        }
    }
    return true;
}

HRESULT FirewallSettings::Restore(long* result) {
    *result = 0;
    ComPtr<IXMLDOMDocument2> document;
    HRESULT hr = CreateDocument(document);
    if (FAILED(hr)) {
        return PromptFailure(hr);
    }
    _bstr_t xml;
    VARIANT_BOOL loaded = VARIANT_FALSE;
    ComPtr<IXMLDOMNode> node;
    ComPtr<IXMLDOMElement> root;
    std::vector<FirewallRuleRecord> records;
    // Stored data is checked whole before anything changes.
    if (FAILED(site_->get_ConfigurationXml(xml.GetAddress())) || FAILED(document->loadXML(xml, &loaded)) ||
        loaded != VARIANT_TRUE || document->selectSingleNode(_bstr_t(L"Policy2"), node.GetAddressOf()) != S_OK ||
        FAILED(AsElement(node.Get(), root)) || !CheckDocument(root.Get()) || !ReadStoredRules(configuration_.Get(), records)) {
        // No XML, XML that does not load, no Policy2 root, a bad boolean or an unreadable rule
        // entry all end here with ParseError, S_OK and *result 0.
        Prompt(kPromptError, Text(L"ParseError"));
        return S_OK;
    }
    ComPtr<INetFwPolicy2> policy;
    hr = factory_(policy.GetAddressOf());
    if (FAILED(hr)) {
        return PromptFailure(hr);
    }
    for (const FirewallProfile& profile : kFirewallProfiles) {
        // RestoreProfile has already prompted. The restore stops, and the profiles before this one
        // stay changed.
        if (FAILED(RestoreProfile(root.Get(), policy.Get(), profile))) {
            return S_OK;
        }
    }
    // No FwRulesCount entry, or no kept rules, means the profile settings were all there was to
    // apply.
    if (VelostraCppLib::ReadDictionaryValue(configuration_.Get(), kRulesCount).empty() || records.empty()) {
        *result = 1;
        return S_OK;
    }
    std::vector<ComPtr<INetFwRule>> rules;
    hr = EnumerateFirewallRules(policy.Get(), rules);
    if (FAILED(hr)) {
        return PromptFailure(hr);
    }
    // Each record goes to the first rule with the same profile mask and an equal name; a record
    // with mask 3 only matches rules whose mask is exactly 3.
    for (const FirewallRuleRecord& record : records) {
        INetFwRule* match = nullptr;
        for (const ComPtr<INetFwRule>& rule : rules) {
            _bstr_t name;
            long profiles = 0;
            hr = rule->get_Name(name.GetAddress());
            if (SUCCEEDED(hr)) {
                hr = rule->get_Profiles(&profiles);
            }
            if (FAILED(hr)) {
                return PromptFailure(hr);
            }
            // A null or empty BSTR compares as an empty name.
            if (profiles == record.profiles && SameRuleName(name.length() != 0 ? std::wstring(name) : L"", record.name)) {
                match = rule.Get();
                break;
            }
        }
        if (match == nullptr) {
            // One rule that is not found stops the restore. The records before it have already
            // been applied.
            Prompt(kPromptError, FormatDictionaryText(parameters_.Get(), L"NotFoundError", record.name));
            return S_OK;
        }
        VARIANT_BOOL enabled = VARIANT_FALSE;
        hr = match->get_Enabled(&enabled);
        // put_Enabled is called only when the state differs. The information prompt is shown
        // either way.
        if (SUCCEEDED(hr) && (enabled != VARIANT_FALSE) != record.enabled) {
            hr = match->put_Enabled(record.enabled ? VARIANT_TRUE : VARIANT_FALSE);
        }
        if (FAILED(hr)) {
            return PromptFailure(hr);
        }
        Prompt(kPromptInformation, record.name + L": " + Text(record.enabled ? L"String.Enabled" : L"String.Disabled"));
    }
    *result = 1;
    return S_OK;
}

// Every failure path here prompts first, so Restore only has to stop on a failed HRESULT.
HRESULT FirewallSettings::RestoreProfile(IXMLDOMElement* root, INetFwPolicy2* policy, const FirewallProfile& profile) {
    std::wstring value;
    if (ReadAttribute(root, std::wstring(L"FirewallEnabled") + profile.suffix, value)) {
        // Any value other than TRUE, in any case, turns the profile off. CheckDocument has already
        // limited the value to TRUE or FALSE.
        const bool on = _wcsicmp(value.c_str(), L"TRUE") == 0;
        const HRESULT hr = policy->put_FirewallEnabled(profile.type, on ? VARIANT_TRUE : VARIANT_FALSE);
        if (FAILED(hr)) {
            return PromptFailure(hr);
        }
        // profile.type is a single profile bit, so ProfileText gives that one profile's text.
        Prompt(kPromptInformation, Text(L"String.Firewall") + L" (" + ProfileText(parameters_.Get(), profile.type) +
                                       L"): " + Text(on ? L"String.Enabled" : L"String.Disabled"));
    }
    ComPtr<IXMLDOMNode> list;
    if (root->selectSingleNode(_bstr_t((std::wstring(L"ExcludedInterfaces") + profile.suffix).c_str()),
                               list.GetAddressOf()) != S_OK) {
        // No list element means the exclusions were not captured, so they are left as they are.
        return S_OK;
    }
    ComPtr<IXMLDOMNodeList> items;
    long count = 0;
    HRESULT hr = list->selectNodes(_bstr_t(L"ExcludedInterface"), items.GetAddressOf());
    if (SUCCEEDED(hr)) {
        hr = items->get_length(&count);
    }
    if (FAILED(hr)) {
        return PromptFailure(hr);
    }
    // The array is sized by the number of elements: three ExcludedInterface children give indices
    // 0 to 2.
    SAFEARRAY* array = ::SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(count));
    if (array == nullptr) {
        return PromptFailure(E_OUTOFMEMORY);
    }
    _variant_t interfaces;
    interfaces.vt = VT_ARRAY | VT_VARIANT;
    // From here on, interfaces owns the array, and clearing it on any return below frees the
    // array.
    interfaces.parray = array;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IXMLDOMNode> item;
        ComPtr<IXMLDOMElement> element;
        std::wstring id;
        // An item that cannot be read or has no id is stored as an empty string, so every position
        // is still filled.
        if (SUCCEEDED(items->get_item(i, item.GetAddressOf())) && item && SUCCEEDED(AsElement(item.Get(), element))) {
            ReadAttribute(element.Get(), L"id", id);
        }
        _variant_t text(id.c_str());
        hr = ::SafeArrayPutElement(array, &i, &text);
        if (FAILED(hr)) {
            return PromptFailure(hr);
        }
    }
    hr = policy->put_ExcludedInterfaces(profile.type, interfaces);
    // ERROR_NOT_FOUND is reported as NotFoundError for the excluded-interfaces setting instead of
    // the generic text. The HRESULT is still returned, so the profile fails.
    if (hr == kElementNotFound) {
        Prompt(kPromptError, FormatDictionaryText(parameters_.Get(), L"NotFoundError", Text(L"String.ExcludedInterfaces")));
        return hr;
    }
    return FAILED(hr) ? PromptFailure(hr) : S_OK;
}
