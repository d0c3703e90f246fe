// The platform calls a restore of samples/Office makes, and nothing else: no
// configuration file, no MSXML, no item reports. scripts/bench.sh times it
// against VelostraConsole.exe restoring the same configuration. Built twice:
// with the print spooler linked as usual, and (BENCH_LATE_SPOOLER) loading it
// at the printer call, as the console's delay-loading does.
#include <winsock2.h>
#include <windows.h>
#include <wininet.h>
#include <shellapi.h>
#include <shlobj.h>
#include <winspool.h>

#include <string>

namespace {

std::wstring SystemFolder() {
    wchar_t folder[MAX_PATH + 1] = {};
    GetSystemDirectoryW(folder, MAX_PATH + 1);
    return folder;
}

// The old file stays whole until the new one is complete: write beside it,
// flush, then replace in one step.
void ReplaceText(const std::wstring& path, const std::string& text) {
    const std::wstring temporary = path + L".new";
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    DWORD written = 0;
    WriteFile(file, "\xEF\xBB\xBF", 3, &written, nullptr);
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    FlushFileBuffers(file);
    CloseHandle(file);
    MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

void RunAndWait(const std::wstring& file, const wchar_t* parameters, bool wait) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.lpParameters = parameters;
    info.nShow = SW_HIDE;
    if (ShellExecuteExW(&info) && info.hProcess) {
        if (wait) {
            WaitForSingleObject(info.hProcess, INFINITE);
        }
        CloseHandle(info.hProcess);
    }
}

void SetString(HKEY root, const wchar_t* path, const wchar_t* name, const std::wstring& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
}

void SetDword(HKEY root, const wchar_t* path, const wchar_t* name, DWORD value) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
        RegCloseKey(key);
    }
}

bool SetWallpaper() {
    IActiveDesktop* desktop = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ActiveDesktop, nullptr, CLSCTX_ALL, IID_IActiveDesktop,
                                reinterpret_cast<void**>(&desktop)))) {
        return false;
    }
    WALLPAPEROPT options{sizeof(options), WPSTYLE_CENTER};
    const bool applied = SUCCEEDED(desktop->SetWallpaper(L"", 0)) &&
                         SUCCEEDED(desktop->SetWallpaperOptions(&options, 0)) &&
                         SUCCEEDED(desktop->ApplyChanges(AD_APPLY_ALL));
    desktop->Release();
    return applied;
}

}  // namespace

int wmain() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    // Hosts and lmhosts, then the NetBIOS name cache reload.
    const std::wstring etc = SystemFolder() + L"\\drivers\\etc\\";
    ReplaceText(etc + L"hosts",
                "127.0.0.1\tlocalhost\r\n::1\tlocalhost\r\n10.20.30.40\tintranet.office.example\r\n"
                "10.20.30.41\tfiles.office.example");
    ReplaceText(etc + L"lmhosts", "");
    RunAndWait(SystemFolder() + L"\\nbtstat.exe", L"-R", true);

    // Internet options: proxy, dial-up, home page.
    wchar_t server[] = L"proxy.office.example:8080";
    wchar_t bypass[] = L"*.office.example;<local>";
    INTERNET_PER_CONN_OPTIONW options[4] = {};
    options[0].dwOption = INTERNET_PER_CONN_AUTOCONFIG_URL;
    options[1].dwOption = INTERNET_PER_CONN_FLAGS;
    options[1].Value.dwValue = PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY;
    options[2].dwOption = INTERNET_PER_CONN_PROXY_SERVER;
    options[2].Value.pszValue = server;
    options[3].dwOption = INTERNET_PER_CONN_PROXY_BYPASS;
    options[3].Value.pszValue = bypass;
    INTERNET_PER_CONN_OPTION_LISTW list{sizeof(list), nullptr, 4, 0, options};
    InternetSetOptionW(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, sizeof(list));
    InternetSetOptionW(nullptr, INTERNET_OPTION_REFRESH, nullptr, 0);
    const wchar_t* settings = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    SetDword(HKEY_CURRENT_USER, settings, L"EnableAutodial", 0);
    SetDword(HKEY_CURRENT_USER, settings, L"NoNetAutodial", 0);
    SetString(HKEY_CURRENT_USER, L"Software\\Microsoft\\Internet Explorer\\Main", L"Start Page",
              L"http://intranet.office.example/");

    // Default printer.
#ifdef BENCH_LATE_SPOOLER
    if (HMODULE spooler = LoadLibraryW(L"winspool.drv")) {
        using SetDefaultPrinterFunction = BOOL(WINAPI*)(LPCWSTR);
        if (auto set = reinterpret_cast<SetDefaultPrinterFunction>(GetProcAddress(spooler, "SetDefaultPrinterW"))) {
            set(L"Office Laser");
        }
    }
#else
    SetDefaultPrinterW(L"Office Laser");
#endif

    // Desktop: Active Desktop for the wallpaper, then the screen saver. Like
    // the desktop item, it stops at the first call that fails (under Wine,
    // setting the wallpaper).
    if (SetWallpaper()) {
        const UINT save = SPIF_UPDATEINIFILE | SPIF_SENDCHANGE;
        SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, save);
        SetString(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"SCRNSAVE.EXE",
                  L"C:\\windows\\system32\\scrnsave.scr");
        SystemParametersInfoW(SPI_SETSCREENSAVETIMEOUT, 600, nullptr, save);
    }

    // The application, started without waiting.
    RunAndWait(SystemFolder() + L"\\cmd.exe", L"/c echo Welcome to the office>\"%TEMP%\\velostra-office.txt\"", false);

    // The registry plug-in's values.
    SetString(HKEY_CURRENT_USER, L"Control Panel\\Mouse", L"DoubleClickSpeed", L"650");
    SetString(HKEY_CURRENT_USER, L"Control Panel\\Mouse", L"SwapMouseButtons", L"0");
    SetString(HKEY_CURRENT_USER, L"Control Panel\\Keyboard", L"KeyboardDelay", L"2");
    SetString(HKEY_CURRENT_USER, L"Control Panel\\Keyboard", L"KeyboardSpeed", L"25");

    CoUninitialize();
    return 0;
}
