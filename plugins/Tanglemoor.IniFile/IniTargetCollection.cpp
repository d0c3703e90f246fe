/*
 * Builds the collection's targets from the definition's name/value pairs. Every prefix before the
 * first dot of a parameter name is taken as a target name. A name becomes an IniTarget only when
 * all three of its keys are present; otherwise it is listed as incomplete. Targets are kept by
 * name as shared pointers, and a lookup of an unknown name answers null.
 */
#include "plugins/Tanglemoor.IniFile/IniTargetCollection.h"

#include <set>

namespace {

const wchar_t* const kTargetKeys[] = {L".IniFileName", L".IniFilePath", L".TargetItem"};

}  // namespace

void IniTargetCollection::LoadTargets(const std::vector<std::pair<std::wstring, std::wstring>>& parameters) {
    // Only the incomplete list starts afresh. targets_ is not cleared here, so targets added
    // earlier stay and same-named ones are replaced.
    incomplete_.clear();
    std::map<std::wstring, std::wstring> values;
    std::set<std::wstring> names;
    for (const auto& parameter : parameters) {
        // A later pair with the same name overrides an earlier one.
        values[parameter.first] = parameter.second;
        const size_t dot = parameter.first.find(L'.');
        // A name that starts with a dot or holds none names no target: ".x" and "x" are skipped,
        // and "t.IniFileName" gives t.
        if (dot != std::wstring::npos && dot != 0) {
            names.insert(parameter.first.substr(0, dot));
        }
    }
    for (const std::wstring& name : names) {
        std::wstring found[3];
        bool complete = true;
        // Stops at the first missing key, so t with only t.IniFileName and t.TargetItem is
        // incomplete.
        for (int i = 0; i < 3; ++i) {
            const auto value = values.find(name + kTargetKeys[i]);
            if (value == values.end()) {
                complete = false;
                break;
            }
            found[i] = value->second;
        }
        if (complete) {
            AddTarget(name, found[0], found[1], found[2]);
        } else {
            incomplete_.push_back(name);
        }
    }
}

void IniTargetCollection::AddTarget(const std::wstring& name, const std::wstring& displayName,
                                    const std::wstring& paths, const std::wstring& items) {
    // Assignment replaces an existing target of the name; a page holding the old pointer keeps
    // that object.
    targets_[name] = std::make_shared<IniTarget>(this, displayName, paths, items);
}

std::shared_ptr<IniTarget> IniTargetCollection::FindTarget(const std::wstring& name) const {
    const auto found = targets_.find(name);
    return found != targets_.end() ? found->second : nullptr;
}
