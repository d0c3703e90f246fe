#pragma once
#include <windows.h>
#include <msxml2.h>
#include <wrl/client.h>

#include <string>
#include <vector>

#include "plugins/Tanglemoor.FirewallAdv/FirewallPolicy.h"
#include "plugins/Tanglemoor.FirewallAdv/FirewallRuleRecord.h"
#include "pluginlib/VelostraLib.h"

// Capture and restore of the firewall through a plug-in site: the profiles'
// on/off states and excluded interfaces as XML in ConfigurationXml, the kept
// rules' states as FwRules entries in Configuration. Texts come from the
// site's Parameter dictionary; failures go to the site's Prompt.
class FirewallSettings {
public:
    FirewallSettings(IPluginSite* site, FirewallPolicyFactory factory);

    // The kept rules stored on the page of an earlier capture (at most as
    // many as the dictionary holds).
    static std::vector<FirewallRuleRecord> ReadSelection(IDictionary* dictionary);

    // A failure of the firewall or XML objects is answered as the HRESULT;
    // result is 1 once everything was stored.
    HRESULT Capture(const std::vector<FirewallRuleRecord>& selection, long* result);
    // S_OK with result 0 for stored data that does not read; the failing
    // HRESULT (result 0) when the firewall refuses.
    HRESULT Restore(long* result);

private:
    HRESULT CaptureProfile(IXMLDOMDocument2* document, IXMLDOMElement* root, INetFwPolicy2* policy,
                           const FirewallProfile& profile);
    bool CheckDocument(IXMLDOMElement* root);
    HRESULT RestoreProfile(IXMLDOMElement* root, INetFwPolicy2* policy, const FirewallProfile& profile);
    std::wstring Text(const wchar_t* key);
    void Prompt(long priority, const std::wstring& text);
    // The message of a refused change: "AccessDenied" or "UnknownError".
    HRESULT PromptFailure(HRESULT hr);

    Microsoft::WRL::ComPtr<IPluginSite> site_;
    Microsoft::WRL::ComPtr<IDictionary> parameters_;
    Microsoft::WRL::ComPtr<IDictionary> configuration_;
    FirewallPolicyFactory factory_;
};
