#include "plugins/Tanglemoor.DesktopTheme/DesktopThemeSettings.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <cwchar>
#include <string>

#include "foundation/UniqueHandle.h"

using VelostraCppLib::SiteContext;

namespace {

constexpr wchar_t kThemesKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes";
constexpr wchar_t kEntry[] = L"CurrentTheme";
// A path of up to 259 characters and its terminating zero.
constexpr DWORD kValueCharacters = 260;

// The value as text, whatever its type; false when the key or the value
// cannot be read or the value is longer than the buffer.
bool ReadCurrentTheme(std::wstring& path) {
    velostra::UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kThemesKey, 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) {
        return false;
    }
    // One character more than the read may fill, so the text always ends.
    wchar_t buffer[kValueCharacters + 1] = {};
    DWORD size = kValueCharacters * sizeof(wchar_t);
    if (RegQueryValueExW(key.get(), kEntry, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) !=
        ERROR_SUCCESS) {
        return false;
    }
    path.assign(buffer, wcsnlen(buffer, size / sizeof(wchar_t)));
    return true;
}

}  // namespace

long DesktopThemeSettings::Capture(const SiteContext& context) {
    std::wstring path;
    if (!ReadCurrentTheme(path)) {
        context.PromptText(PromptPriorityError, L"__ReadFailed");
        return 0;
    }
    context.Put(kEntry, path);
    return 1;
}

long DesktopThemeSettings::Restore(const SiteContext& context) {
    const std::wstring path = context.Get(kEntry);
    if (CompareStringOrdinal(PathFindExtensionW(path.c_str()), -1, L".theme", -1, TRUE) != CSTR_EQUAL) {
        context.PromptText(PromptPriorityError, L"__InvalidFormat");
        return 0;
    }
    SHELLEXECUTEINFOW execute = {};
    execute.cbSize = sizeof(execute);
    execute.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    execute.lpFile = path.c_str();
    execute.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&execute)) {
        context.PromptText(PromptPriorityError, L"__WriteFailed");
        return 0;
    }
    const velostra::UniqueKernelHandle process(execute.hProcess);
    if (reinterpret_cast<INT_PTR>(execute.hInstApp) <= 32 || !process ||
        WaitForSingleObject(process.get(), waitLimit_) != WAIT_OBJECT_0) {
        context.PromptText(PromptPriorityError, L"__WriteFailed");
        return 0;
    }
    context.Prompt(PromptPriorityInformation, path);
    return 1;
}
