/*
 * Checks configuration names, proposes unused names and maps between icon ids, radio buttons and
 * name texts through one four-entry table.
 */
#include <winsock2.h>

#include "wizard/NameRules.h"

#include <algorithm>
#include <cwchar>

#include "core/config/Configuration.h"
#include "foundation/StringUtil.h"
#include "wizard/WizardResources.h"

namespace velostra::ui::wizard {

namespace {

struct IconEntry {
    int iconId;
    int button;
    UINT nameText;
};

const IconEntry kIcons[] = {
    {5, IDC_ICON_HOME, IDS_NAME_HOME},
    {6, IDC_ICON_OFFICE, IDS_NAME_OFFICE},
    {7, IDC_ICON_SCHOOL, IDS_NAME_SCHOOL},
    {8, IDC_ICON_OUTDOOR, IDS_NAME_OUTDOOR},
};

// Searches kIcons in order with the given predicate; when nothing matches, it returns the first
// entry, so unknown values fall back to home.
const IconEntry& FindIcon(bool (*match)(const IconEntry&, int), int value) {
    for (const IconEntry& entry : kIcons) {
        if (match(entry, value)) {
            return entry;
        }
    }
    return kIcons[0];
}

}  // namespace

UINT NameRules::Check(const std::wstring& name) {
    if (name.empty()) {
        return IDS_ENTER_NAME;
    }
    // Forbidden characters are tested here before the Configuration check; "temp" is refused in
    // any case, for example "TEMP".
    if (name.find_first_of(L"\\/:*?\"<>|") != std::wstring::npos || !core::Configuration::IsPlainFileName(name) ||
        CompareNoCase(name, L"temp") == 0) {
        return IDS_INVALID_NAME;
    }
    return 0;
}

std::wstring NameRules::Propose(const std::wstring& iconName, const std::vector<std::wstring>& listed) {
    std::wstring proposal = iconName;
    // n counts up until the candidate is not listed: with Home and Home(1) listed, Home(2) is
    // returned. The comparison is exact, so a name that differs only in case counts as free.
    for (int n = 1; std::find(listed.begin(), listed.end(), proposal) != listed.end(); ++n) {
        proposal = FormatPrintf(L"%s(%d)", iconName.c_str(), n);
    }
    return proposal;
}

int NameRules::IconButtonOf(int iconId) {
    return FindIcon([](const IconEntry& e, int v) { return e.iconId == v; }, iconId).button;
}

int NameRules::IconIdOf(int button) {
    return FindIcon([](const IconEntry& e, int v) { return e.button == v; }, button).iconId;
}

UINT NameRules::NameTextOf(int iconId) {
    return FindIcon([](const IconEntry& e, int v) { return e.iconId == v; }, iconId).nameText;
}

}  // namespace velostra::ui::wizard
