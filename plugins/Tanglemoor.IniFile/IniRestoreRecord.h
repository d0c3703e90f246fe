#pragma once
#include <map>
#include <set>
#include <string>

#include "plugins/Tanglemoor.IniFile/NullableString.h"

// What a restore puts back into one target's file, collected from the stored
// configuration: the file, whether every section goes first, the sections
// replaced as a whole, and the values to write by section and key.
class IniRestoreRecord {
public:
    using SectionValues = std::map<std::wstring, NullableString>;

    void SetFile(const std::wstring& file) { file_ = file; }
    const std::wstring& GetFile() const { return file_; }

    void SetClearAll() { clearAll_ = true; }
    bool IsClearAll() const { return clearAll_; }

    void AddSectionToReplace(const std::wstring& section) { sectionsToReplace_.insert(section); }
    const std::set<std::wstring>& GetSectionsToReplace() const { return sectionsToReplace_; }

    // A later value for the same key replaces an earlier one.
    void AddValue(const std::wstring& section, const std::wstring& key, const NullableString& value) {
        values_[section][key] = value;
    }
    const std::map<std::wstring, SectionValues>& GetValues() const { return values_; }

private:
    std::wstring file_;
    bool clearAll_ = false;
    std::set<std::wstring> sectionsToReplace_;
    std::map<std::wstring, SectionValues> values_;
};
