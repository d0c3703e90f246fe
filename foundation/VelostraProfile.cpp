/*
 * Derives every path and setting from two roots: the folder of the running program (or a test's
 * override), which holds Velostra.ini, the help file, the plugins folder and the resource library;
 * and the configuration root, named by the ini's ConfigRoot value or else a folder under the
 * user's application data. No call caches anything, so a changed ini or override takes effect on
 * the next call; the override path behind its mutex is the only state shared between calls.
 */
#include "foundation/VelostraProfile.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <mutex>
#include <stdexcept>
#include <vector>

#include "foundation/Exception.h"
#include "foundation/StringUtil.h"
#include "foundation/UniqueHandle.h"

namespace velostra {
namespace {

const wchar_t kSection[] = L"Velostra";

// Function-local statics exist from first use, whatever order other static objects are initialized
// in.
std::mutex& ProgramFileLock() {
    static std::mutex lock;
    return lock;
}

std::wstring& ProgramFileOverride() {
    static std::wstring path;
    return path;
}

// Empty when the shell cannot name the folder; MAX_PATH is the buffer size SHGetSpecialFolderPathW
// expects.
std::wstring AppDataFolder() {
    wchar_t buffer[MAX_PATH] = {};
    if (!::SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_APPDATA, FALSE)) {
        return std::wstring();
    }
    return buffer;
}

// Environment variables expanded without a length limit, so a long result is
// never cut into another folder.
std::wstring ExpandEnvironment(const std::wstring& text) {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        // The answer counts characters including the terminator, whether or not they fit: with 260
        // slots and a need of 300, the buffer grows to 300 and the second call fits.
        const DWORD needed = ::ExpandEnvironmentStringsW(text.c_str(), buffer.data(),
                                                         static_cast<DWORD>(buffer.size()));
        if (needed == 0) {
            throw RuntimeException(L"VelostraProfile::GetConfigRootPath",
                                   FormatPrintf(L"ExpandEnvironmentStrings(%s)", text.c_str()),
                                   ::GetLastError());
        }
        // A need equal to the size means the text and its terminator just fit.
        if (needed <= buffer.size()) {
            return buffer.data();
        }
        buffer.assign(needed, L'\0');
    }
}

bool IsLanguageTag(const std::wstring& text) {
    // Letters first, then letters, digits and the separators of language tags
    // ("ja", "zh-CN", "pt_BR"): the value becomes part of a library file name
    // that an elevated program loads, so nothing that could name a path.
    if (text.empty() || text.size() > 35) {
        return false;
    }
    auto letter = [](wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); };
    if (!letter(text[0])) {
        return false;
    }
    for (wchar_t c : text) {
        // Example: "zh-CN" passes; "..\x" fails at its first character and "en/us" at the slash.
        if (!letter(c) && !(c >= L'0' && c <= L'9') && c != L'-' && c != L'_') {
            return false;
        }
    }
    return true;
}

}  // namespace

std::wstring VelostraProfile::GetProgramFileName() {
    {
        std::lock_guard<std::mutex> guard(ProgramFileLock());
        // The returned copy is made while the lock is held; the module lookup below needs no lock.
        if (!ProgramFileOverride().empty()) {
            return ProgramFileOverride();
        }
    }
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        // A cut-off name comes back with a length equal to the buffer size, so only a shorter
        // length proves the whole name fit; otherwise the buffer doubles, 260, 520 and so on.
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return std::wstring();
        }
        if (length < buffer.size()) {
            return std::wstring(buffer.data(), length);
        }
        buffer.resize(buffer.size() * 2);
    }
}

void VelostraProfile::SetProgramFileName(const std::wstring& path) {
    std::lock_guard<std::mutex> guard(ProgramFileLock());
    ProgramFileOverride() = path;
}

std::wstring VelostraProfile::GetIniString(const std::wstring& key) {
    const std::wstring iniPath = GetModulePath(GetIniFileName());
    // A missing key or file leaves the empty default; a value longer than 2047 characters comes
    // back cut short.
    std::vector<wchar_t> buffer(2048, L'\0');
    ::GetPrivateProfileStringW(kSection, key.c_str(), L"", buffer.data(), static_cast<DWORD>(buffer.size()),
                               iniPath.c_str());
    return buffer.data();
}

std::wstring VelostraProfile::GetLocale() {
    const std::wstring locale = GetIniString(L"Locale");
    return IsLanguageTag(locale) ? locale : std::wstring();
}

bool VelostraProfile::IsStatsEnabled() {
    const std::wstring value = GetIniString(L"Stats");
    // Only the exact text "1" enables; "true", "01" or " 1" do not.
    return value.size() == 1 && value[0] == L'1';
}

std::wstring VelostraProfile::GetVersion() {
    const std::wstring value = GetIniString(L"Version");
    return value.empty() ? std::wstring(L"X.X.X.X") : value;
}

std::wstring VelostraProfile::AddBackslash(const std::wstring& path) {
    if (path.empty()) {
        // An empty path throws rather than becoming "\", a path on the current drive's root.
        throw std::out_of_range("invalid string position");
    }
    return path.back() == L'\\' ? path : path + L'\\';
}

std::wstring VelostraProfile::GetModulePath(const std::wstring& name) {
    const std::wstring program = GetProgramFileName();
    const size_t slash = program.rfind(L'\\');
    // With no backslash, or an empty program name, the folder is empty and the result is name
    // alone, relative to the current directory.
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : program.substr(0, slash + 1);
    return folder + name;
}

std::wstring VelostraProfile::GetIniFileName() { return L"Velostra.ini"; }

std::wstring VelostraProfile::GetConfigRootPath(const std::wstring& relativeName) {
    const std::wstring appData = AppDataFolder();
    const std::wstring configured = GetIniString(L"ConfigRoot");
    std::wstring root;
    if (!configured.empty()) {
        // %APPDATA% is replaced by hand as well, for processes whose
        // environment lacks the variable.
        root = ReplaceAll(ExpandEnvironment(configured), L"%APPDATA%", appData);
    } else {
        // When the application-data folder could not be found, AddBackslash throws
        // std::out_of_range here.
        root = AddBackslash(appData) + L"Tanglemoor\\Velostra4\\";
    }
    return AddBackslash(root) + relativeName;
}

std::wstring VelostraProfile::GetConfigFilePath(const std::wstring& configurationName) {
    return GetConfigRootPath(configurationName + L"\\config.xml");
}

std::wstring VelostraProfile::GetErrorLogPath() { return GetConfigRootPath(L"error.txt"); }

std::wstring VelostraProfile::GetHelpFilePath() { return GetModulePath(L"Help\\help.htm"); }

std::wstring VelostraProfile::GetPluginFolderPath() { return AddBackslash(GetModulePath(L"plugins")); }

std::wstring VelostraProfile::GetProgramPath(int index) {
    return index == 0 ? GetModulePath(L"Velostra.exe") : GetModulePath(std::wstring());
}

std::wstring VelostraProfile::GetResourceDllName() {
    std::wstring name = GetProgramFileName();
    const size_t slash = name.rfind(L'\\');
    if (slash != std::wstring::npos) {
        name = name.substr(slash + 1);
    }
    // Cut at the first dot, so "Velostra.Test.exe" gives "Velostra"; with an empty Locale the
    // result ends in "_.dll".
    const size_t dot = name.find(L'.');
    if (dot != std::wstring::npos) {
        name = name.substr(0, dot);
    }
    return FormatPrintf(L"%s_%s.dll", name.c_str(), GetLocale().c_str());
}

std::map<std::wstring, std::wstring> VelostraProfile::GetConfigurations() {
    std::map<std::wstring, std::wstring> configurations;
    WIN32_FIND_DATAW entry = {};
    // A missing root makes FindFirstFileW fail, which yields an empty map.
    UniqueFindHandle search(::FindFirstFileW(GetConfigRootPath(L"*").c_str(), &entry));
    if (!search) {
        return configurations;
    }
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L".." || (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            continue;
        }
        // Each path comes from a further GetConfigRootPath call, which reads the ini again.
        configurations[name] = GetConfigFilePath(name);
    } while (::FindNextFileW(search.get(), &entry));
    return configurations;
}

}  // namespace velostra
