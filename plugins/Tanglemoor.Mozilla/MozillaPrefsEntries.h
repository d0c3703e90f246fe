#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "plugins/Tanglemoor.Mozilla/MozillaConfig.h"

// Name/value pairs of the plug-in's Configuration dictionary.
using PrefEntryList = std::vector<std::pair<std::wstring, std::wstring>>;

// The entries a capture stores for a comma-separated list of preference
// names and prefixes: "+name" with the value of each preference found;
// "-prefix*" for every prefix, so a restore first clears what the prefix
// matches; "-name" for a name the profile lacks.
PrefEntryList CapturePrefs(const MozillaConfig& config, const std::wstring& targetList);

// Hands stored entries to the profile: "-pattern" removes, "+name" sets (and
// is announced through onSet); other names are not preferences.
void ApplyPrefs(MozillaConfig& config, const PrefEntryList& entries,
                const std::function<void(const std::wstring& name, const std::wstring& value)>& onSet);
