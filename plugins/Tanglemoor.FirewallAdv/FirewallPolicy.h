#pragma once
#include <windows.h>
#include <netfw.h>
#include <wrl/client.h>

#include <functional>
#include <string>
#include <vector>

#include "pluginlib/VelostraLib.h"

// Where the plug-in gets its firewall policy: the system's NetFwPolicy2 by
// default, a recorder in tests.
using FirewallPolicyFactory = std::function<HRESULT(INetFwPolicy2** policy)>;
FirewallPolicyFactory SystemFirewallPolicy();

// The three profiles in the order they are stored, with their names.
struct FirewallProfile {
    NET_FW_PROFILE_TYPE2 type;
    const wchar_t* suffix;  // "FirewallEnabled.Domain", "ExcludedInterfaces.Domain"
};
extern const FirewallProfile kFirewallProfiles[3];

// Every rule of the policy, in enumeration order. Only the elements the
// enumerator hands out are read, whatever count the collection claims.
HRESULT EnumerateFirewallRules(INetFwPolicy2* policy, std::vector<Microsoft::WRL::ComPtr<INetFwRule>>& rules);

// The user's locale decides, case counts.
bool SameRuleName(const std::wstring& a, const std::wstring& b);

// The profile mask as the user reads it: "String.All" for every profile,
// else the private, domain and public texts of its bits, joined by ", ".
std::wstring ProfileText(IDictionary* parameters, long mask);
