/*
 * Turns a kept firewall rule into its stored "name|profiles|STATE" text and back.
 */
#include "plugins/Tanglemoor.FirewallAdv/FirewallRuleRecord.h"

#include <cwchar>

std::wstring FirewallRuleRecord::ToText() const {
    return name + L"|" + std::to_wstring(profiles) + L"|" + (enabled ? L"ENABLED" : L"DISABLED");
}

bool FirewallRuleRecord::Parse(const std::wstring& text) {
    const size_t stateBar = text.rfind(L'|');
    // A bar at position 0 is rejected; otherwise stateBar - 1 would wrap and the second search
    // could find the same bar.
    if (stateBar == std::wstring::npos || stateBar == 0) {
        return false;
    }
    const size_t profilesBar = text.rfind(L'|', stateBar - 1);
    if (profilesBar == std::wstring::npos) {
        return false;
    }
    name = text.substr(0, profilesBar);
    // Leading digits, 0 when there are none.
    profiles = static_cast<long>(std::wcstol(text.substr(profilesBar + 1, stateBar - profilesBar - 1).c_str(), nullptr, 10));
    // Only exact "ENABLED" reads as true, so "A|2|enabled" gives name "A", profiles 2 and enabled
    // false.
    enabled = text.compare(stateBar + 1, std::wstring::npos, L"ENABLED") == 0;
    return true;
}
