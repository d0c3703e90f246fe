/*
 * One INI target: finds its file from a chosen file or its candidate paths, and reads and writes
 * it through the Windows profile functions. Every read goes through ReadablePath, which resolves
 * and probes the file, so a missing file reads as nothing while one that exists but cannot be
 * opened throws a read failure; writes only resolve. Candidate paths may take values from other
 * targets of the owning collection, and the resolving_ flag held by ResolvingGuard stops such
 * references from looping.
 */
#include "plugins/Tanglemoor.IniFile/IniTarget.h"

#include <windows.h>

#include "foundation/UniqueHandle.h"
#include "plugins/Tanglemoor.IniFile/IniTargetCollection.h"
#include "plugins/support/Exception.h"
#include "plugins/support/PathVariables.h"
#include "plugins/support/TextPieces.h"

namespace {

// The default of a profile read, so a missing key can be told from a present
// one.
constexpr wchar_t kNullMarker[] = L"Velostra::NullValue";
// Message key of the exception for a file that exists but cannot be read.
constexpr wchar_t kReadFileFailed[] = L"__ReadFileFailed";

// Starting sizes of the list buffers; ReadProfileList doubles them until the list fits.
constexpr DWORD kSectionBuffer = 32000;
constexpr DWORD kSectionNamesBuffer = 1024;

bool FileExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The file the profile functions work on for a path: a bare file name (no
// drive, no slash or backslash) lies in the Windows folder, any other relative
// path is taken from the current folder. The existence check, the capture and
// the restore all use this one, so a stored bare name means the same file
// again.
std::wstring ProfileFilePath(const std::wstring& path) {
    const bool hasDrive = path.size() >= 2 && path[1] == L':';
    if (!hasDrive && path.find_first_of(L"\\/") == std::wstring::npos) {
        wchar_t folder[MAX_PATH] = {};
        const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
        if (length == 0 || length >= MAX_PATH) {
            return path;
        }
        // Example: "app.ini" with the Windows folder C:\Windows gives C:\Windows\app.ini; a folder
        // that already ends in a backslash gets none added. Without the folder the name stays as
        // given.
        return std::wstring(folder, length) + (folder[length - 1] == L'\\' ? L"" : L"\\") + path;
    }
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), &buffer[0], nullptr);
        if (length == 0) {
            return path;
        }
        // A length below the buffer size is the finished path without its terminator; otherwise it
        // is the size needed, so the buffer grows and the call repeats. On failure the path stays
        // as given.
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(length);
    }
}

// Null-separated profile lists ("a\0b\0") into their entries.
std::vector<std::wstring> SplitNullSeparated(const std::vector<wchar_t>& buffer, DWORD length) {
    std::vector<std::wstring> entries;
    size_t start = 0;
    for (size_t i = 0; i < length; ++i) {
        // Empty pieces are skipped and a last piece without a terminator is kept: "a\0\0b" of
        // length 4 gives a and b.
        if (buffer[i] == L'\0') {
            if (i > start) {
                entries.emplace_back(&buffer[start], i - start);
            }
            start = i + 1;
        }
    }
    if (start < length) {
        entries.emplace_back(&buffer[start], length - start);
    }
    return entries;
}

// Reads a profile list with a buffer that grows until the list fits: a cut
// list answers the buffer size minus 2.
template <class Read>
std::vector<std::wstring> ReadProfileList(const std::wstring& path, DWORD size, Read&& read) {
    std::vector<wchar_t> buffer;
    for (;;) {
        buffer.assign(size, L'\0');
        // Cleared first so an earlier error code is not taken for this call's.
        SetLastError(ERROR_SUCCESS);
        const DWORD length = read(buffer.data(), size);
        if (GetLastError() == ERROR_SHARING_VIOLATION) {
            throw VelostraCppLib::Exception(kReadFileFailed, path);
        }
        // Example: with size 1024, a list of 1022 characters counts as cut and is read again with
        // 2048.
        if (length + 2 < size) {
            return SplitNullSeparated(buffer, length);
        }
        size *= 2;
    }
}

class ResolvingGuard {
public:
    // Sets the flag for the guard's scope and clears it on every exit, exceptions included.
    explicit ResolvingGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~ResolvingGuard() { flag_ = false; }
    ResolvingGuard(const ResolvingGuard&) = delete;
    ResolvingGuard& operator=(const ResolvingGuard&) = delete;

private:
    bool& flag_;
};

}  // namespace

IniTarget::IniTarget(const IniTargetCollection* owner, const std::wstring& displayName, const std::wstring& paths,
                     const std::wstring& items)
    : owner_(owner), displayName_(displayName), candidatePaths_(VelostraCppLib::SplitList(paths)) {
    for (std::wstring& pattern : VelostraCppLib::SplitList(items)) {
        patterns_.insert(std::move(pattern));
    }
}

std::wstring IniTarget::ResolvePath() const {
    // A reference chain that comes back here, such as A's path reading from B whose path reads
    // from A, yields no path instead of recursing.
    if (resolving_) {
        return std::wstring();
    }
    ResolvingGuard guard(resolving_);
    // A chosen file wins and is not backed up by the candidates when it does not exist.
    if (!chosenFile_.empty()) {
        const std::wstring path = ProfileFilePath(chosenFile_);
        return FileExists(path) ? path : std::wstring();
    }
    // Candidates are tried in order and the first existing file is taken; one that does not expand
    // is skipped.
    for (const std::wstring& candidate : candidatePaths_) {
        const std::wstring expanded = ExpandPath(candidate);
        if (expanded.empty()) {
            continue;
        }
        const std::wstring path = ProfileFilePath(expanded);
        if (FileExists(path)) {
            return path;
        }
    }
    return std::wstring();
}

std::wstring IniTarget::ExpandPath(const std::wstring& candidate) const {
    std::wstring path;
    VelostraCppLib::ExpandPathVariables(candidate, path);
    if (path.find(L'$') == std::wstring::npos) {
        return path;
    }
    std::wstring result;
    for (size_t i = 0; i < path.size();) {
        // Copies everything but "$(" as it stands, so a lone $ stays in the path.
        if (path.compare(i, 2, L"$(") != 0) {
            result += path[i++];
            continue;
        }
        const size_t close = path.find(L')', i);
        if (close == std::wstring::npos) {
            return std::wstring();
        }
        // Example: "$(App:[Paths]Root)\my.ini" with App's [Paths]Root set to D:\Data gives
        // D:\Data\my.ini; an unclosed reference, an unknown target or a missing value drops the
        // whole candidate.
        const std::wstring reference = path.substr(i + 2, close - i - 2);
        const size_t colon = reference.find(L':');
        const std::wstring targetName = reference.substr(0, colon);
        std::wstring section;
        std::wstring key;
        SplitPattern(colon == std::wstring::npos ? std::wstring() : reference.substr(colon + 1), section, key);
        // Reading the other target resolves its own path, which may expand further references.
        const std::shared_ptr<IniTarget> target = owner_ != nullptr ? owner_->FindTarget(targetName) : nullptr;
        if (!target) {
            return std::wstring();
        }
        const NullableString value = target->ReadString(section, key);
        if (value.IsNull()) {
            return std::wstring();
        }
        result += value.GetText();
        i = close + 1;
    }
    return result;
}

void IniTarget::SplitPattern(const std::wstring& pattern, std::wstring& section, std::wstring& key) {
    // The first character is skipped, not checked: "[Main]Size" gives Main and Size, and "[Main"
    // gives Main and no key; only the whole pattern is trimmed, so in "[S] k" the key keeps its
    // space.
    const std::wstring trimmed = VelostraCppLib::Trim(pattern);
    section.clear();
    key.clear();
    if (trimmed.empty()) {
        return;
    }
    const size_t close = trimmed.find(L']', 1);
    if (close == std::wstring::npos) {
        section = trimmed.substr(1);
        return;
    }
    section = trimmed.substr(1, close - 1);
    key = trimmed.substr(close + 1);
}

std::wstring IniTarget::ReadablePath() const {
    const std::wstring path = ResolvePath();
    if (path.empty()) {
        return path;
    }
    // The probe shares read, write and delete, so it fails only where the file cannot be opened
    // for reading; the handle closes when probe leaves scope.
    velostra::UniqueFileHandle probe(CreateFileW(path.c_str(), GENERIC_READ,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (probe) {
        return path;
    }
    const DWORD error = GetLastError();
    // A file that vanished since ResolvePath reads as absent; any other failure, such as denied
    // access, becomes a read failure.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        return std::wstring();
    }
    throw VelostraCppLib::Exception(kReadFileFailed, path);
}

NullableString IniTarget::ReadString(const std::wstring& section, const std::wstring& key) const {
    const std::wstring path = ReadablePath();
    if (path.empty()) {
        return NullableString::Null();
    }
    unsigned long error = ERROR_SUCCESS;
    const std::wstring value = VelostraCppLib::ReadProfileString(path, section, key, kNullMarker, &error);
    if (error == ERROR_SHARING_VIOLATION) {
        throw VelostraCppLib::Exception(kReadFileFailed, path);
    }
    // A present but empty value reads as null too.
    return value.empty() || value == kNullMarker ? NullableString::Null() : NullableString(value);
}

std::map<std::wstring, std::wstring> IniTarget::ReadSection(const std::wstring& section) const {
    std::map<std::wstring, std::wstring> keys;
    const std::wstring path = ReadablePath();
    if (path.empty()) {
        return keys;
    }
    const std::vector<std::wstring> lines = ReadProfileList(path, kSectionBuffer, [&](wchar_t* buffer, DWORD size) {
        return GetPrivateProfileSectionW(section.c_str(), buffer, size, path.c_str());
    });
    for (const std::wstring& line : lines) {
        // Leading equals signs belong to the key: "==a=b" gives key "==a" and value b, and a line
        // without a later "=" becomes a key with an empty value; a repeated key keeps its last
        // value.
        const size_t keyStart = line.find_first_not_of(L'=');
        const size_t equals = keyStart == std::wstring::npos ? std::wstring::npos : line.find(L'=', keyStart);
        if (equals == std::wstring::npos) {
            keys[line] = std::wstring();
        } else {
            keys[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return keys;
}

std::vector<std::wstring> IniTarget::ReadSectionNames() const {
    const std::wstring path = ReadablePath();
    if (path.empty()) {
        return {};
    }
    return ReadProfileList(path, kSectionNamesBuffer, [&](wchar_t* buffer, DWORD size) {
        return GetPrivateProfileSectionNamesW(buffer, size, path.c_str());
    });
}

bool IniTarget::DeleteSection(const std::wstring& section) const {
    const std::wstring path = ResolvePath();
    // A null key deletes the whole section.
    return !path.empty() && WritePrivateProfileStringW(section.c_str(), nullptr, nullptr, path.c_str()) == TRUE;
}

bool IniTarget::WriteString(const std::wstring& section, const std::wstring& key, const NullableString& value) const {
    const std::wstring path = ResolvePath();
    return !path.empty() &&
           WritePrivateProfileStringW(section.c_str(), key.c_str(), value.GetText().c_str(), path.c_str()) == TRUE;
}

void IniTarget::Flush() const {
    // Wine answers FALSE here whatever happens; the writes themselves
    // reported their results.
    const std::wstring path = ResolvePath();
    // All null arguments flush the profile cache; with no resolved file, no file is named.
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, path.empty() ? nullptr : path.c_str());
}
