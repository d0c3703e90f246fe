/*
 * Reads a Mozilla profile's prefs.js and, when present, user.js line by line. It keeps each line's
 * text and, for a user_pref("name", value) line, its name and raw value. Parsing follows block
 * comments across lines so commented-out calls are not taken as preferences. SetPref and
 * RemovePref only record changes; Save rebuilds prefs.js without removed names and user.js with
 * set values, writes both beside the originals and swaps them in together. The constructor throws
 * when the folder or its prefs.js is missing or cannot be read.
 */
#include "plugins/Tanglemoor.Mozilla/MozillaConfig.h"

#include <windows.h>
#include <io.h>
#include <tlhelp32.h>

#include <cerrno>
#include <cwctype>
#include <set>

#include "foundation/UniqueHandle.h"
#include "plugins/support/Exception.h"
#include "plugins/support/TextFile.h"
#include "plugins/support/TextPieces.h"

namespace {

// Message keys of the exceptions thrown, each paired with the path of the file concerned.
constexpr wchar_t kNotFoundFile[] = L"NotFoundFile";
constexpr wchar_t kCannotReadFile[] = L"CannotReadFile";
constexpr wchar_t kCannotWriteFile[] = L"CannotWriteFile";
constexpr wchar_t kPrefsFile[] = L"prefs.js";
constexpr wchar_t kUserFile[] = L"user.js";
constexpr wchar_t kCall[] = L"user_pref(";
constexpr wchar_t kEncoding[] = L"UTF-8";
// _waccess mode that tests for write permission.
constexpr int kWriteAccess = 2;

bool IsQuote(wchar_t c) {
    return c == L'"' || c == L'\'';
}

void SkipBlanks(const std::wstring& line, size_t& i) {
    while (i < line.size() && std::iswspace(line[i])) {
        ++i;
    }
}

// From the opening quote at i to just past the closing one, over escapes;
// false when the string does not end on the line.
bool SkipString(const std::wstring& line, size_t& i) {
    // line[i] must be a quote. A backslash skips itself and the next character, so "a\"b" ends at
    // its last quote; a trailing backslash can push i past the end, and the loop then reports the
    // string as unterminated.
    const wchar_t quote = line[i++];
    while (i < line.size()) {
        if (line[i] == L'\\') {
            i += 2;
        } else if (line[i++] == quote) {
            return true;
        }
    }
    return false;
}

// Follows the rest of a line for comments it opens or closes: strings hide
// comment marks, "//" ends the line, an unclosed "/*" comments out the lines
// after it.
void ScanRest(const std::wstring& line, size_t i, bool& inComment) {
    while (i < line.size()) {
        if (inComment) {
            const size_t close = line.find(L"*/", i);
            if (close == std::wstring::npos) {
                return;
            }
            inComment = false;
            i = close + 2;
        } else if (IsQuote(line[i])) {
            if (!SkipString(line, i)) {
                return;
            }
        } else if (line.compare(i, 2, L"//") == 0) {
            return;
        } else if (line.compare(i, 2, L"/*") == 0) {
            inComment = true;
            i += 2;
        } else {
            ++i;
        }
    }
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsWritable(const std::wstring& path) {
    // Only a denied access counts as unwritable; a missing file fails with another errno and
    // passes, so Save can create user.js.
    return !(_waccess(path.c_str(), kWriteAccess) != 0 && errno == EACCES);
}

std::wstring PreferenceLine(const std::wstring& name, const std::wstring& value) {
    // For ("a.b", "1") this gives user_pref("a.b", 1); the value is written exactly as stored,
    // quotes included.
    return L"user_pref(\"" + name + L"\", " + value + L");";
}

// Both files are written beside the originals first and then moved over
// them; a failure puts back the originals already replaced, so the profile
// never holds one new file and one old.
class FileReplacement {
public:
    FileReplacement() = default;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    // Temporaries are always removed, but backups only after a full commit, since before that a
    // backup may be the only copy of a file.
    ~FileReplacement() {
        for (const Item& item : items_) {
            DeleteFileW(item.temporary.c_str());
            if (committed_) {
                DeleteFileW(item.backup.c_str());
            }
        }
    }

    // Writes the new content of target beside it; false when that fails.
    bool Write(const std::wstring& target, const std::vector<std::wstring>& lines) {
        // The process id keeps other processes off these names, e.g. prefs.js.1234.new and
        // prefs.js.1234.old.
        const std::wstring suffix = L"." + std::to_wstring(GetCurrentProcessId());
        // Registered before opening, so the destructor also removes a partly written temporary.
        items_.push_back({target, target + suffix + L".new", target + suffix + L".old", false});
        VelostraCppLib::TextFile file(items_.back().temporary);
        if (!file.TryOpen(VelostraCppLib::TextFile::ModeWrite, true, kEncoding)) {
            return false;
        }
        for (const std::wstring& line : lines) {
            file.WriteLine(line);
        }
        // Close's result counts, so a write error found on closing fails the item.
        return file.Close();
    }

    // Replaces every target; on failure answers the target that could not be
    // replaced, with all targets as they were.
    bool Commit(std::wstring& failed) {
        for (size_t i = 0; i < items_.size(); ++i) {
            Item& item = items_[i];
            // Recorded per item so that rollback knows whether to restore a backup or delete a
            // file that did not exist before.
            item.hadOriginal = Exists(item.target);
            if (item.hadOriginal &&
                !MoveFileExW(item.target.c_str(), item.backup.c_str(), MOVEFILE_REPLACE_EXISTING)) {
                failed = item.target;
                RollBack(i);
                return false;
            }
            // With no flags the move fails if the target still exists.
            if (!MoveFileExW(item.temporary.c_str(), item.target.c_str(), 0)) {
                failed = item.target;
                if (item.hadOriginal) {
                    // This item's original is put back here because RollBack(i) covers only the
                    // items before it.
                    MoveFileExW(item.backup.c_str(), item.target.c_str(), 0);
                }
                RollBack(i);
                return false;
            }
        }
        committed_ = true;
        return true;
    }

private:
    struct Item {
        std::wstring target;
        std::wstring temporary;
        std::wstring backup;
        bool hadOriginal;
    };

    // Puts back the originals of the first count items.
    void RollBack(size_t count) {
        // Walks backwards, undoing the last replaced file first.
        while (count-- > 0) {
            const Item& item = items_[count];
            if (item.hadOriginal) {
                MoveFileExW(item.backup.c_str(), item.target.c_str(), MOVEFILE_REPLACE_EXISTING);
            } else {
                // A file that did not exist before is deleted so that it is absent again.
                DeleteFileW(item.target.c_str());
            }
        }
    }

    std::vector<Item> items_;
    bool committed_ = false;
};

}  // namespace

MozillaConfig::MozillaConfig(const std::wstring& executableName, const std::wstring& profileFolder)
    : executableName_(executableName), profileFolder_(profileFolder) {
    // No folder is no profile: never the drive root's prefs.js.
    if (profileFolder_.empty()) {
        throw VelostraCppLib::Exception(kNotFoundFile, kPrefsFile);
    }
    // A backslash is added so file names join directly: C:\p becomes C:\p\prefs.js.
    if (profileFolder_.back() != L'\\') {
        profileFolder_ += L'\\';
    }
    prefs_.path = profileFolder_ + kPrefsFile;
    user_.path = profileFolder_ + kUserFile;
    // prefs.js must exist. user.js is optional; when absent it has no lines, and Save creates it
    // from set values only.
    if (!Exists(prefs_.path)) {
        throw VelostraCppLib::Exception(kNotFoundFile, prefs_.path);
    }
    Load(prefs_);
    if (Exists(user_.path)) {
        Load(user_);
    }
}

bool MozillaConfig::ParseLine(const std::wstring& line, bool& inComment, std::wstring& name, std::wstring& value) {
    size_t i = 0;
    // Skips leading block comments, even several on one line; only a line whose first code is
    // user_pref( can be a preference.
    for (;;) {
        if (inComment) {
            const size_t close = line.find(L"*/", i);
            if (close == std::wstring::npos) {
                return false;
            }
            inComment = false;
            i = close + 2;
        }
        SkipBlanks(line, i);
        if (line.compare(i, 2, L"/*") != 0) {
            break;
        }
        inComment = true;
        i += 2;
    }
    if (line.compare(i, std::char_traits<wchar_t>::length(kCall), kCall) != 0) {
        ScanRest(line, i, inComment);
        return false;
    }
    const size_t call = i;
    i += std::char_traits<wchar_t>::length(kCall);
    // A malformed call is not a preference, but the line is rescanned from the call onward so its
    // comment marks still count.
    const auto skipped = [&] {
        ScanRest(line, call, inComment);
        return false;
    };
    SkipBlanks(line, i);
    if (i >= line.size() || !IsQuote(line[i])) {
        return skipped();
    }
    const size_t nameStart = i + 1;
    if (!SkipString(line, i)) {
        return skipped();
    }
    // The name is the text between the quotes, with escapes left as written.
    const std::wstring foundName = line.substr(nameStart, i - 1 - nameStart);
    SkipBlanks(line, i);
    if (foundName.empty() || i >= line.size() || line[i] != L',') {
        return skipped();
    }
    const size_t valueStart = ++i;
    // Parentheses outside strings are counted, so the call ends at the first ')' at depth 0: for
    // user_pref("a", f(1)); the value is f(1).
    int depth = 0;
    while (i < line.size()) {
        if (IsQuote(line[i])) {
            if (!SkipString(line, i)) {
                return skipped();
            }
            continue;
        }
        if (line[i] == L'(') {
            ++depth;
        } else if (line[i] == L')') {
            if (depth == 0) {
                break;
            }
            --depth;
        }
        ++i;
    }
    // With no closing ')' on the line, a call spread over several lines is not taken as a
    // preference.
    if (i >= line.size()) {
        return skipped();
    }
    const std::wstring foundValue = VelostraCppLib::Trim(line.substr(valueStart, i - valueStart));
    if (foundValue.empty()) {
        return skipped();
    }
    // Comments after the call still update inComment for the next line.
    ScanRest(line, i + 1, inComment);
    name = foundName;
    value = foundValue;
    return true;
}

void MozillaConfig::Load(PrefFile& file) {
    VelostraCppLib::TextFile text(file.path);
    // An existing file that cannot be opened throws instead of reading as empty.
    if (!text.TryOpen(VelostraCppLib::TextFile::ModeRead, false, kEncoding)) {
        throw VelostraCppLib::Exception(kCannotReadFile, file.path);
    }
    bool inComment = false;
    while (text.HasMoreData()) {
        Line line;
        line.text = text.ReadLine();
        // The end of the file after its last line feed is no line.
        if (line.text.empty() && !text.HasMoreData()) {
            break;
        }
        std::wstring value;
        line.isPreference = ParseLine(line.text, inComment, line.name, value);
        if (line.isPreference) {
            // For a duplicate name the last value wins. Every line, preference or not, is kept for
            // rewriting.
            file.prefs[line.name] = value;
        }
        file.lines.push_back(std::move(line));
    }
}

void MozillaConfig::AddMatches(const PrefMap& prefs, const std::wstring& pattern, PrefMap& found) const {
    if (pattern.empty()) {
        return;
    }
    // Only a single '*' at the end is a wildcard: "browser.*" takes every name starting with
    // "browser.", and "*" alone takes all of them. A pattern whose first '*' is not its last
    // character, such as "a*b", is looked up literally.
    if (pattern.find(L'*') == pattern.size() - 1) {
        const std::wstring prefix = pattern.substr(0, pattern.size() - 1);
        // lower_bound(prefix) is the first name not less than the prefix, and all names sharing
        // the prefix follow it in the sorted map.
        for (auto it = prefs.lower_bound(prefix); it != prefs.end() && it->first.compare(0, prefix.size(), prefix) == 0;
             ++it) {
            found.insert(*it);
        }
        return;
    }
    const auto exact = prefs.find(pattern);
    if (exact != prefs.end()) {
        found.insert(*exact);
    }
}

MozillaConfig::PrefMap MozillaConfig::FindPrefs(const std::wstring& pattern) const {
    PrefMap found;
    // Only prefs.js is searched.
    AddMatches(prefs_.prefs, pattern, found);
    return found;
}

void MozillaConfig::SetPref(const std::wstring& name, const std::wstring& value) {
    // Only recorded; the files change on Save. A name that is both set and removed still gets its
    // set value in user.js.
    toSet_[name] = value;
}

void MozillaConfig::RemovePref(const std::wstring& pattern) {
    // user.js too: a name only it holds would otherwise stay forced at every
    // start of the browser.
    PrefMap found;
    AddMatches(prefs_.prefs, pattern, found);
    AddMatches(user_.prefs, pattern, found);
    for (const auto& pref : found) {
        // Only the names count; the empty value is never read.
        toRemove_[pref.first] = std::wstring();
    }
}

bool MozillaConfig::IsProcessRunning() const {
    // When no snapshot can be taken, the process is reported as not running.
    velostra::UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) {
        return false;
    }
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
        const wchar_t* imageName = entry.szExeFile;
        // Keeps the part after the last slash, in case the entry holds a path.
        for (const wchar_t* c = entry.szExeFile; *c != L'\0'; ++c) {
            if (*c == L'\\' || *c == L'/') {
                imageName = c + 1;
            }
        }
        // Compared without case; an empty executable name never matches.
        if (!executableName_.empty() && _wcsicmp(imageName, executableName_.c_str()) == 0) {
            return true;
        }
    }
    return false;
}

std::vector<std::wstring> MozillaConfig::PrefsLines() const {
    std::vector<std::wstring> lines;
    for (const Line& line : prefs_.lines) {
        // prefs.js keeps every line except the preference lines of removed names. Set values go
        // only to user.js.
        if (!line.isPreference || toRemove_.count(line.name) == 0) {
            lines.push_back(line.text);
        }
    }
    return lines;
}

std::vector<std::wstring> MozillaConfig::UserLines() const {
    std::vector<std::wstring> lines;
    std::set<std::wstring> written;
    for (const Line& line : user_.lines) {
        if (!line.isPreference) {
            lines.push_back(line.text);
            continue;
        }
        const auto set = toSet_.find(line.name);
        if (set != toSet_.end()) {
            // The new value in the place of the first line of its name.
            if (written.insert(line.name).second) {
                lines.push_back(PreferenceLine(set->first, set->second));
            }
        } else if (toRemove_.count(line.name) == 0) {
            lines.push_back(line.text);
        }
    }
    // Set names not yet in user.js are appended in name order.
    for (const auto& set : toSet_) {
        if (written.count(set.first) == 0) {
            lines.push_back(PreferenceLine(set.first, set.second));
        }
    }
    return lines;
}

void MozillaConfig::Save() {
    // Both files are checked before anything is written, so a read-only file fails without
    // creating temporaries.
    for (const PrefFile* file : {&prefs_, &user_}) {
        if (!IsWritable(file->path)) {
            throw VelostraCppLib::Exception(kCannotWriteFile, file->path);
        }
    }
    FileReplacement replacement;
    if (!replacement.Write(prefs_.path, PrefsLines())) {
        // A failed Write throws; the replacement's destructor deletes the temporaries already
        // written, and the originals stay untouched.
        throw VelostraCppLib::Exception(kCannotWriteFile, prefs_.path);
    }
    if (!replacement.Write(user_.path, UserLines())) {
        throw VelostraCppLib::Exception(kCannotWriteFile, user_.path);
    }
    std::wstring failed;
    // On failure Commit has already put the originals back.
    if (!replacement.Commit(failed)) {
        throw VelostraCppLib::Exception(kCannotWriteFile, failed);
    }
}
