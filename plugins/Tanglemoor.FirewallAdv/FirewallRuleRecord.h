#pragma once
#include <string>

// One firewall rule the user chose to keep, as stored in the Configuration
// dictionary: "name|profiles|ENABLED" (or DISABLED). Name and profile mask
// identify the rule; the state is what a restore sets.
struct FirewallRuleRecord {
    std::wstring name;
    long profiles = 0;
    bool enabled = false;

    std::wstring ToText() const;

    // Read from the right: the last two bars end the name, so a name that
    // holds a bar reads back whole. False without two bars.
    bool Parse(const std::wstring& text);
};
