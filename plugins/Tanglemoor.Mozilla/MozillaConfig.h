#pragma once
#include <map>
#include <string>
#include <vector>

// The preferences of one Mozilla browser profile: prefs.js, which the
// browser writes itself, and user.js, whose values it applies over prefs.js
// at its next start. Values are kept as written in the file (a string keeps
// its quotes). Changes are collected and written by one Save, which keeps
// every line it does not change and replaces both files or neither.
//
// Failures throw VelostraCppLib::Exception with the keys "NotFoundFile",
// "CannotReadFile" and "CannotWriteFile" and the file's path.
class MozillaConfig {
public:
    using PrefMap = std::map<std::wstring, std::wstring>;

    // Loads prefs.js (required) and user.js (when present) of the folder.
    MozillaConfig(const std::wstring& executableName, const std::wstring& profileFolder);
    virtual ~MozillaConfig() = default;

    // "name" gives that preference; "start*" every preference whose name
    // begins with start ("*" all of them). Only prefs.js is searched.
    PrefMap FindPrefs(const std::wstring& pattern) const;
    // user.js gets the value at the next Save.
    void SetPref(const std::wstring& name, const std::wstring& value);
    // The next Save erases the matching preferences from both files.
    void RemovePref(const std::wstring& pattern);
    // True when a process runs whose image file name is the executable name.
    bool IsProcessRunning() const;
    // Removals first, then values to set.
    void Save();

    const std::wstring& GetProfileFolder() const { return profileFolder_; }
    const PrefMap& GetPrefs() const { return prefs_.prefs; }
    const PrefMap& GetUserPrefs() const { return user_.prefs; }

    // Reads one line of a preference file: true with name and value for a
    // line that starts, after blanks, with a complete user_pref("name", value)
    // call. inComment carries an open /* */ comment from line to line.
    static bool ParseLine(const std::wstring& line, bool& inComment, std::wstring& name, std::wstring& value);

private:
    struct Line {
        std::wstring text;
        std::wstring name;  // set for a preference line
        bool isPreference = false;
    };
    struct PrefFile {
        std::wstring path;
        std::vector<Line> lines;
        PrefMap prefs;
    };

    void Load(PrefFile& file);
    void AddMatches(const PrefMap& prefs, const std::wstring& pattern, PrefMap& found) const;
    std::vector<std::wstring> PrefsLines() const;
    std::vector<std::wstring> UserLines() const;

    std::wstring executableName_;
    std::wstring profileFolder_;
    PrefFile prefs_;
    PrefFile user_;
    PrefMap toSet_;
    PrefMap toRemove_;
};
