/*
 * Turns a comma-separated list of preference names and prefixes into "+"/"-" entries read from a
 * loaded MozillaConfig, and replays such entries onto a config, queuing removals and values for
 * its next Save.
 */
#include "plugins/Tanglemoor.Mozilla/MozillaPrefsEntries.h"

#include "plugins/support/TextPieces.h"

PrefEntryList CapturePrefs(const MozillaConfig& config, const std::wstring& targetList) {
    PrefEntryList entries;
    for (const std::wstring& target : VelostraCppLib::SplitList(targetList)) {
        // A prefix gets its "-" entry before its "+" entries, so a restore clears it first:
        // "browser.*" matching a and b gives "-browser.*", "+browser.a", "+browser.b".
        const bool isPrefix = target.back() == L'*';
        if (isPrefix) {
            entries.emplace_back(L"-" + target, L"");
        }
        const MozillaConfig::PrefMap found = config.FindPrefs(target);
        for (const auto& pref : found) {
            entries.emplace_back(L"+" + pref.first, pref.second);
        }
        // A plain name that is absent gets only "-name", so a restore removes it from the profile.
        if (found.empty() && !isPrefix) {
            entries.emplace_back(L"-" + target, L"");
        }
    }
    return entries;
}

void ApplyPrefs(MozillaConfig& config, const PrefEntryList& entries,
                const std::function<void(const std::wstring& name, const std::wstring& value)>& onSet) {
    for (const auto& entry : entries) {
        // An empty name is skipped because there is no first character to test.
        if (entry.first.empty()) {
            continue;
        }
        const std::wstring rest = entry.first.substr(1);
        if (entry.first[0] == L'-') {
            config.RemovePref(rest);
        } else if (entry.first[0] == L'+') {
            config.SetPref(rest, entry.second);
            onSet(rest, entry.second);
        }
    }
}
