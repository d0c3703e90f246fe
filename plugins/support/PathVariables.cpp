/*
 * Path and profile helpers for plug-in definitions: environment expansion with a fallback for
 * %APPDATA%, removing a path's last element, and reading profile values of any length.
 */
#include "plugins/support/PathVariables.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <vector>

namespace VelostraCppLib {

namespace {

// The first profile buffer size in characters; ReadProfileString doubles it while values fill it.
constexpr DWORD kFirstValueBuffer = 10000;

std::wstring RoamingAppDataFolder() {
    wchar_t folder[MAX_PATH] = {};
    // Empty when the folder cannot be found, so the replacement below removes "%APPDATA%".
    return SHGetSpecialFolderPathW(nullptr, folder, CSIDL_APPDATA, FALSE) ? folder : L"";
}

}  // namespace

bool ExpandPathVariables(const std::wstring& path, std::wstring& expanded) {
    // Set first so a false answer leaves the path unchanged.
    expanded = path;
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        // The answer counts the terminator; when it exceeds the buffer, the buffer grows to that
        // size and expansion runs again.
        const DWORD needed = ExpandEnvironmentStringsW(path.c_str(), &buffer[0], static_cast<DWORD>(buffer.size()));
        if (needed == 0) {
            return false;
        }
        if (needed <= buffer.size()) {
            // Drops the terminator from the count.
            buffer.resize(needed - 1);
            break;
        }
        buffer.resize(needed);
    }
    static const std::wstring kAppData = L"%APPDATA%";
    size_t at = buffer.find(kAppData);
    if (at != std::wstring::npos) {
        const std::wstring folder = RoamingAppDataFolder();
        // The search resumes after the inserted folder, so a folder name that itself contains
        // "%APPDATA%" is not replaced again.
        for (; at != std::wstring::npos; at = buffer.find(kAppData, at + folder.size())) {
            buffer.replace(at, kAppData.size(), folder);
        }
    }
    expanded = buffer;
    return true;
}

std::wstring RemoveLastPathElement(const std::wstring& path) {
    // PathRemoveFileSpecW edits in place and needs a terminator, so the path is copied into a
    // null-ended buffer.
    std::vector<wchar_t> buffer(path.begin(), path.end());
    buffer.push_back(L'\0');
    PathRemoveFileSpecW(buffer.data());
    return buffer.data();
}

std::wstring ReadProfileString(const std::wstring& file, const std::wstring& section, const std::wstring& key,
                               const std::wstring& defaultValue, unsigned long* error) {
    std::vector<wchar_t> buffer;
    for (DWORD size = kFirstValueBuffer;; size *= 2) {
        buffer.assign(size, L'\0');
        // Cleared first so *error reflects this read alone.
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetPrivateProfileStringW(section.c_str(), key.c_str(), defaultValue.c_str(),
                                                      buffer.data(), size, file.c_str());
        if (error != nullptr) {
            *error = GetLastError();
        }
        // A value cut to the buffer answers its size minus 1.
        if (length + 1 < size) {
            // With size 10000, a length of 9999 means the value was cut and the read repeats with
            // 20000; 9998 or less is whole.
            return std::wstring(buffer.data(), length);
        }
    }
}

}  // namespace VelostraCppLib
