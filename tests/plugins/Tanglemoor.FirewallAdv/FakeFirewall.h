#pragma once
#include <windows.h>
#include <netfw.h>
#include <wrl/client.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velostra::test {

// What the fake firewall holds and answers: each profile's state and
// exclusions, the rules, and the failure a call should answer instead.
struct FakeFirewall {
    struct Profile {
        bool enabled = true;
        std::vector<std::wstring> excluded;
        HRESULT getEnabled = S_OK;
        HRESULT putEnabled = S_OK;
        HRESULT getExcluded = S_OK;
        HRESULT putExcluded = S_OK;
    };
    struct Rule {
        std::wstring name;
        long profiles = NET_FW_PROFILE2_ALL;
        bool enabled = false;
        HRESULT putEnabled = S_OK;
        bool notARule = false;  // handed out as an object without INetFwRule
    };

    std::map<long, Profile> profiles{{NET_FW_PROFILE2_DOMAIN, {}}, {NET_FW_PROFILE2_PRIVATE, {}}, {NET_FW_PROFILE2_PUBLIC, {}}};
    std::vector<Rule> rules;
    long claimedCount = -1;  // what get_Count answers; -1: the true count
    HRESULT getRules = S_OK;
    HRESULT newEnum = S_OK;
    // Every change, in order: "enabled 2 FALSE", "excluded 4 [a,b]", "rule x TRUE".
    std::vector<std::wstring> changes;

    // A factory for the plug-in's seam that hands out a fake policy over
    // this state (or fails with hr).
    static std::function<HRESULT(INetFwPolicy2**)> Factory(std::shared_ptr<FakeFirewall> state, HRESULT hr = S_OK);
};

// Fake COM objects alive now (policy, rule collections, rules, enumerators).
long LiveFirewallFakes();

}  // namespace velostra::test
