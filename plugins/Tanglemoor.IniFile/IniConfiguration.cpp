/*
 * Turns INI targets into flat Configuration entries and back. Capture walks each target's patterns
 * and writes numbered, typed entries through TargetEntries. Restore first folds the stored entries
 * into one IniRestoreRecord per target name and then applies each record to its target's file.
 * Both report through IniReporter and turn a thrown VelostraCppLib::Exception into an error report
 * with its key.
 */
#include "plugins/Tanglemoor.IniFile/IniConfiguration.h"

#include "plugins/Tanglemoor.IniFile/TypedValue.h"
#include "plugins/support/Exception.h"

namespace {

constexpr wchar_t kAllSection[] = L"ALL_SECTION";
constexpr wchar_t kSection[] = L"SECTION";
constexpr wchar_t kItem[] = L"ITEM";
constexpr wchar_t kString[] = L"STR";
constexpr wchar_t kNone[] = L"NONE";

// Message keys looked up in the Parameter dictionary, and the rule line that frames each target's
// progress output.
constexpr wchar_t kNotFoundFile[] = L"__NotFoundFile";
constexpr wchar_t kWriteItemFailed[] = L"__WriteItemFailed";
constexpr wchar_t kRule[] = L"=====================";

// Candidate paths for the not-found message: "a.ini" and "b.ini" give "a.ini / b.ini".
std::wstring JoinedPaths(const IniTarget& target) {
    std::wstring joined;
    for (const std::wstring& path : target.GetCandidatePaths()) {
        joined += (joined.empty() ? L"" : L" / ") + path;
    }
    return joined;
}

// The item as messages show it: section "Main" and key "Size" give "[Main]Size".
std::wstring ItemText(const std::wstring& section, const std::wstring& key) {
    return L"[" + section + L"]" + key;
}

// Entries of one target as capture numbers them.
class TargetEntries {
public:
    // Keeps references only, so the name and the list must outlive this object, as they do within
    // CaptureTarget.
    TargetEntries(const std::wstring& name, IniEntryList& entries) : name_(name), entries_(entries) {}

    void Add(const std::wstring& value) { entries_.emplace_back(name_, value); }
    void AddNumbered(int n, const wchar_t* type, const std::wstring& text) {
        entries_.emplace_back(name_ + L"." + std::to_wstring(n), TypedValue(type, text).ToText());
    }
    // A key that reads as null is stored as [NONE], any other as [STR] with its text.
    void AddKey(int n, const std::wstring& key, const NullableString& value) {
        entries_.emplace_back(name_ + L"." + std::to_wstring(n) + L"." + key,
                              value.IsNull() ? TypedValue(kNone, L"").ToText()
                                             : TypedValue(kString, value.GetText()).ToText());
    }
    // Stores the section entry under n, then every key the file has in that section under the same
    // n.
    void AddSection(int n, const wchar_t* type, const std::wstring& section, const IniTarget& target) {
        AddNumbered(n, type, section);
        for (const auto& key : target.ReadSection(section)) {
            AddKey(n, key.first, NullableString(key.second));
        }
    }

private:
    const std::wstring& name_;
    IniEntryList& entries_;
};

void CaptureTarget(const std::wstring& name, const IniTarget& target, const std::wstring& path,
                   IniEntryList& entries) {
    TargetEntries out(name, entries);
    // The bare target name holds the resolved path, which restore later hands to SetFile.
    out.Add(path);
    int n = 1;
    for (const std::wstring& pattern : target.GetPatterns()) {
        if (pattern == L"*") {
            // "*" writes t.0 once and then numbers every section present in the file as an item
            // section; t.0 is what makes restore clear the file first.
            out.AddNumbered(0, kAllSection, L"");
            for (const std::wstring& section : target.ReadSectionNames()) {
                out.AddSection(n++, kItem, section, target);
            }
            continue;
        }
        std::wstring section;
        std::wstring key;
        IniTarget::SplitPattern(pattern, section, key);
        // Only "[S]*" and "[S]k" name something to keep.
        if (pattern[0] != L'[' || pattern.find(L']') == std::wstring::npos || key.empty()) {
            continue;
        }
        if (key == L"*") {
            out.AddSection(n++, kSection, section, target);
        } else {
            // A single key becomes an item section plus that one key: "[Main]Size" as n=2 gives
            // t.2=[ITEM]Main and t.2.Size.
            out.AddNumbered(n, kItem, section);
            out.AddKey(n++, key, target.ReadString(section, key));
        }
    }
}

struct EntryName {
    std::wstring target;
    std::wstring number;
    std::wstring key;
    bool hasNumber = false;
    bool hasKey = false;
};

// Splits at the first two dots: "app" is the file entry, "app.2" a section entry, and "app.2.a.b"
// gives target app, number 2 and key "a.b".
EntryName SplitEntryName(const std::wstring& name) {
    EntryName split;
    const size_t first = name.find(L'.');
    split.target = name.substr(0, first);
    if (first == std::wstring::npos) {
        return split;
    }
    split.hasNumber = true;
    const size_t second = name.find(L'.', first + 1);
    split.number = name.substr(first + 1, second == std::wstring::npos ? second : second - first - 1);
    if (second != std::wstring::npos) {
        split.hasKey = true;
        split.key = name.substr(second + 1);
    }
    return split;
}

bool ApplyRecord(const IniTarget& target, const IniRestoreRecord& record, const std::wstring& path,
                 IniReporter& reporter) {
    // Deletes in order and stops at the first section that fails, reporting the path and that
    // section.
    const auto deleteSections = [&](const auto& sections) {
        for (const std::wstring& section : sections) {
            if (!target.DeleteSection(section)) {
                reporter.ReportError(kWriteItemFailed, {path, section});
                return false;
            }
        }
        return true;
    };
    // Clearing uses the sections the file has now, not the stored ones, so sections added since
    // the capture go too.
    if (record.IsClearAll() && !deleteSections(target.ReadSectionNames())) {
        return false;
    }
    if (!deleteSections(record.GetSectionsToReplace())) {
        return false;
    }
    // Values are written only after all deletions, so a replaced section ends up with just the
    // stored keys; the flush happens only when every write succeeded.
    for (const auto& section : record.GetValues()) {
        for (const auto& value : section.second) {
            const std::wstring item = ItemText(section.first, value.first);
            if (!target.WriteString(section.first, value.first, value.second)) {
                reporter.ReportError(kWriteItemFailed, {path, item});
                return false;
            }
            reporter.ReportProgress(item + L"=" + value.second.GetText());
        }
    }
    target.Flush();
    return true;
}

}  // namespace

bool CaptureIniTargets(const IniTargetCollection& targets, IniEntryList& entries, IniReporter& reporter) {
    try {
        for (const auto& named : targets.GetTargets()) {
            const IniTarget& target = *named.second;
            // ResolvePath checks existence only; a file that cannot be read shows up later as an
            // exception from the target's reads.
            const std::wstring path = target.ResolvePath();
            if (path.empty()) {
                reporter.ReportError(kNotFoundFile, {JoinedPaths(target)});
                return false;
            }
            // A target that fails to be read leaves none of its entries.
            IniEntryList targetEntries;
            CaptureTarget(named.first, target, path, targetEntries);
            entries.insert(entries.end(), targetEntries.begin(), targetEntries.end());
        }
    } catch (const VelostraCppLib::Exception& error) {
        reporter.ReportError(error.GetKey(), {error.GetArgument(1)});
        return false;
    }
    return true;
}

std::map<std::wstring, IniRestoreRecord> CollectIniRestoreRecords(const IniEntryList& configuration) {
    std::map<std::wstring, IniRestoreRecord> records;
    std::map<std::wstring, std::map<std::wstring, std::wstring>> sectionsByTarget;
    // Files and sections first, so no value depends on where the dictionary's
    // order puts it.
    for (const auto& entry : configuration) {
        const EntryName name = SplitEntryName(entry.first);
        if (name.hasKey) {
            continue;
        }
        // Any file or numbered entry creates the target's record, even one with an unknown type
        // tag.
        IniRestoreRecord& record = records[name.target];
        if (!name.hasNumber) {
            record.SetFile(entry.second);
            continue;
        }
        const TypedValue value = TypedValue::Parse(entry.second);
        // t.0 gets no section number, so keys stored under it are dropped in the second pass.
        if (value.GetType() == kAllSection) {
            record.SetClearAll();
        } else if (value.GetType() == kSection) {
            // Only numbers recorded here let keys through below; a number seen twice keeps the
            // later section name.
            sectionsByTarget[name.target][name.number] = value.GetText();
            record.AddSectionToReplace(value.GetText());
        } else if (value.GetType() == kItem) {
            sectionsByTarget[name.target][name.number] = value.GetText();
        }
    }
    for (const auto& entry : configuration) {
        const EntryName name = SplitEntryName(entry.first);
        if (!name.hasKey) {
            continue;
        }
        // Keys whose target or number had no section entry are dropped; other type tags are
        // ignored.
        const auto sections = sectionsByTarget.find(name.target);
        if (sections == sectionsByTarget.end()) {
            continue;
        }
        const auto section = sections->second.find(name.number);
        if (section == sections->second.end()) {
            continue;
        }
        const TypedValue value = TypedValue::Parse(entry.second);
        if (value.GetType() == kString) {
            records[name.target].AddValue(section->second, name.key, NullableString(value.GetText()));
        } else if (value.GetType() == kNone) {
            records[name.target].AddValue(section->second, name.key, NullableString::Null());
        }
    }
    return records;
}

bool RestoreIniTargets(const IniEntryList& configuration, const IniTargetCollection& targets,
                       IniReporter& reporter) {
    try {
        for (const auto& named : CollectIniRestoreRecords(configuration)) {
            // Stored targets the definition no longer has are skipped without a report.
            const std::shared_ptr<IniTarget> target = targets.FindTarget(named.first);
            if (!target) {
                continue;
            }
            target->SetFile(named.second.GetFile());
            const std::wstring path = target->ResolvePath();
            if (path.empty()) {
                reporter.ReportError(kNotFoundFile, {JoinedPaths(*target)});
                return false;
            }
            // Each target's output is framed by rule lines, with its display name under the first.
            reporter.ReportProgress(std::wstring(kRule) + L"\n" + target->GetDisplayName() +
                                    L"\n---------------------");
            if (!ApplyRecord(*target, named.second, path, reporter)) {
                return false;
            }
            reporter.ReportProgress(kRule);
        }
    } catch (const VelostraCppLib::Exception& error) {
        reporter.ReportError(error.GetKey(), {error.GetArgument(1)});
        return false;
    }
    return true;
}
