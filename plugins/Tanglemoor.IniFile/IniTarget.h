#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "plugins/Tanglemoor.IniFile/NullableString.h"

class IniTargetCollection;

// One INI file the definition names, and the items of it to keep: "*" (every
// section), "[S]*" (every key of section S) or "[S]k" (one key). The file is
// the one the user chose on the page, else the first candidate path that
// exists; candidates may hold environment variables and references
// "$(target:[S]k)" to a value in another target's file.
//
// The INI operations resolve the file anew for each call. A file that does
// not exist reads as empty; one that exists but cannot be read throws
// VelostraCppLib::Exception "__ReadFileFailed" with its path, so an unreadable
// file is never taken for an empty one.
class IniTarget {
public:
    IniTarget(const IniTargetCollection* owner, const std::wstring& displayName, const std::wstring& paths,
              const std::wstring& items);

    const std::wstring& GetDisplayName() const { return displayName_; }
    const std::vector<std::wstring>& GetCandidatePaths() const { return candidatePaths_; }
    const std::set<std::wstring>& GetPatterns() const { return patterns_; }
    bool HasNoPaths() const { return candidatePaths_.empty(); }

    void SetFile(const std::wstring& path) { chosenFile_ = path; }
    const std::wstring& GetFile() const { return chosenFile_; }

    // The full path of the file to work on, or empty when none exists. A
    // path is read as the profile functions read it: a bare file name is the
    // file of that name in the Windows folder, any other relative path lies
    // below the current folder.
    std::wstring ResolvePath() const;
    // A candidate path with its variables and references filled in; empty
    // when a reference cannot be filled.
    std::wstring ExpandPath(const std::wstring& candidate) const;

    // "[Options]Font" gives Options and Font; "[Options]*" gives the key "*".
    static void SplitPattern(const std::wstring& pattern, std::wstring& section, std::wstring& key);

    // Null when the key is missing or empty.
    NullableString ReadString(const std::wstring& section, const std::wstring& key) const;
    std::map<std::wstring, std::wstring> ReadSection(const std::wstring& section) const;
    std::vector<std::wstring> ReadSectionNames() const;
    bool DeleteSection(const std::wstring& section) const;
    // A null value writes the key with an empty value.
    bool WriteString(const std::wstring& section, const std::wstring& key, const NullableString& value) const;
    void Flush() const;

private:
    // The resolved file when it can be read; empty when there is none.
    std::wstring ReadablePath() const;

    const IniTargetCollection* owner_;
    std::wstring displayName_;
    std::vector<std::wstring> candidatePaths_;
    std::set<std::wstring> patterns_;
    std::wstring chosenFile_;
    // Set while this target's file is being resolved: a reference that leads
    // back here resolves to nothing instead of recursing.
    mutable bool resolving_ = false;
};
