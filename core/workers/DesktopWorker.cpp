/*
 * Reads and applies the per-user desktop settings. Wallpaper and its style go through an
 * ActiveDesktop object made by the injected factory. The background colour goes through the system
 * colours and the Colors key, and the screen saver through SystemParametersInfo and the Desktop
 * key. OnGetSystemConfiguration fills the fields from the running system. OnSetSystemConfiguration
 * writes them back in the order wallpaper, colour, screen saver; the first step that throws leaves
 * the later steps undone.
 */
#include "core/workers/DesktopWorker.h"

#include "core/workers/ShellActiveDesktop.h"
#include "foundation/Exception.h"
#include "foundation/RegistryKey.h"
#include "foundation/StringUtil.h"

namespace velostra::core {

namespace {

const wchar_t kGetWhere[] = L"DesktopWorker::OnGetSystemConfiguration";
const wchar_t kSetWhere[] = L"DesktopWorker::OnSetSystemConfiguration";

const wchar_t kDesktopKeyPath[] = L"HKEY_CURRENT_USER\\Control Panel\\Desktop";
const wchar_t kScreenSaverValue[] = L"SCRNSAVE.EXE";
const wchar_t kColorsKeyPath[] = L"HKEY_CURRENT_USER\\Control Panel\\Colors";
const wchar_t kBackgroundValue[] = L"Background";

// Without saving to the profile the change would last only until the user
// signs out; the broadcast tells running programs about it.
const UINT kSaveAndBroadcast = SPIF_UPDATEINIFILE | SPIF_SENDCHANGE;

// Maps the style number to the text stored in the configuration; any number outside 1 to 3, such
// as 0 or 6, reads as CENTER.
std::wstring StyleText(DWORD style) {
    switch (style) {
    case 1:
        return L"TILE";
    case 2:
        return L"STRETCH";
    case 3:
        return L"MAX";
    default:
        return L"CENTER";
    }
}

// The reverse of StyleText, ignoring case; unknown text such as "fill", or an empty string, gives
// 0, the centre style.
DWORD StyleNumber(const std::wstring& style) {
    if (CompareNoCase(style, L"MAX") == 0) {
        return 3;
    }
    if (CompareNoCase(style, L"TILE") == 0) {
        return 1;
    }
    if (CompareNoCase(style, L"STRETCH") == 0) {
        return 2;
    }
    return 0;
}

// Turns a failed HRESULT into a RuntimeException carrying the HRESULT bits as an unsigned number,
// e.g. E_POINTER as 0x80004003.
void ThrowIfFailedCall(HRESULT hr, const wchar_t* where, const wchar_t* operation) {
    if (FAILED(hr)) {
        throw RuntimeException(where, operation, static_cast<std::uint32_t>(hr));
    }
}

// SystemParametersInfoW reports failure as FALSE, with the reason in the last error, which is read
// at once.
void SystemParameters(UINT action, UINT number, void* data, UINT flags, const wchar_t* where,
                      const wchar_t* operation) {
    if (!::SystemParametersInfoW(action, number, data, flags)) {
        throw RuntimeException(where, operation, ::GetLastError());
    }
}

}  // namespace

DesktopWorker::DesktopWorker() : DesktopWorker(&ShellActiveDesktop::Create) {}

DesktopWorker::DesktopWorker(ActiveDesktopFactory activeDesktop) : activeDesktop(std::move(activeDesktop)) {}

std::unique_ptr<ActiveDesktop> DesktopWorker::CreateActiveDesktop(const wchar_t* where,
                                                                  const wchar_t* operation) const {
    std::unique_ptr<ActiveDesktop> desktop;
    HRESULT hr = activeDesktop(desktop);
    // A factory that reports success but leaves the pointer empty is treated as E_POINTER, so
    // every caller can dereference the result without checking it.
    if (SUCCEEDED(hr) && !desktop) {
        hr = E_POINTER;
    }
    ThrowIfFailedCall(hr, where, operation);
    return desktop;
}

void DesktopWorker::OnGetSystemConfiguration() {
    std::unique_ptr<ActiveDesktop> desktop =
        CreateActiveDesktop(kGetWhere, L"IActiveDesktopPtr::CreateInstance[CLSID_ActiveDesktop]");
    std::wstring path;
    ThrowIfFailedCall(desktop->GetWallpaper(path), kGetWhere, L"IActiveDesktop::GetWallpaper");
    DWORD style = 0;
    ThrowIfFailedCall(desktop->GetWallpaperStyle(style), kGetWhere, L"IActiveDesktop::GetWallpaperOptions");
    wallPaperPath = path;
    wallPaperStyle = StyleText(style);

    // GetSysColor returns a COLORREF laid out as 0x00BBGGRR, so the value fits an int32 and is
    // never -1, the marker for no colour.
    desktopColor = static_cast<std::int32_t>(::GetSysColor(COLOR_BACKGROUND));

    BOOL active = FALSE;
    SystemParameters(SPI_GETSCREENSAVEACTIVE, 0, &active, 0, kGetWhere, L"SystemParametersInfo[SPI_GETSCREENSAVEACTIVE]");
    // Cleared before the check, so an inactive screen saver is recorded as an empty path with a
    // time-out of 0, which ApplyScreenSaver reads as disabled.
    screenSaverPath.clear();
    screenSaverTimeout = 0;
    if (!active) {
        return;
    }
    // The path is read only when both the key and the value exist; otherwise it stays empty even
    // though the screen saver is active.
    if (RegistryKey::Exists(kDesktopKeyPath)) {
        RegistryKey key(kDesktopKeyPath, KEY_QUERY_VALUE);
        if (key.HasValue(kScreenSaverValue)) {
            screenSaverPath = key.GetStringValue(kScreenSaverValue);
        }
    }
    INT timeout = 0;
    SystemParameters(SPI_GETSCREENSAVETIMEOUT, 0, &timeout, 0, kGetWhere,
                     L"SystemParametersInfo[SPI_GETSCREENSAVETIMEOUT]");
    screenSaverTimeout = timeout;
}

void DesktopWorker::OnSetSystemConfiguration() {
    std::unique_ptr<ActiveDesktop> desktop =
        CreateActiveDesktop(kSetWhere, L"IActiveDesktopPtr.CreateInstance[CLSID_ActiveDesktop]");
    // The wallpaper goes first, so a refusal there throws before the colour or the screen saver is
    // touched.
    ApplyWallpaper(*desktop);
    ApplyBackgroundColor();
    ApplyScreenSaver();
}

void DesktopWorker::ApplyWallpaper(ActiveDesktop& desktop) {
    ThrowIfFailedCall(desktop.SetWallpaper(wallPaperPath), kSetWhere, L"IActiveDesktop.SetWallpaper");
    ThrowIfFailedCall(desktop.SetWallpaperStyle(StyleNumber(wallPaperStyle)), kSetWhere,
                      L"IActiveDesktop.SetWallpaperOptions");
    ThrowIfFailedCall(desktop.ApplyChanges(), kSetWhere, L"IActiveDesktop.ApplyChanges");
}

// SetSysColors lasts only for the session; the profile keeps the colour as
// "R G B" text.
void DesktopWorker::ApplyBackgroundColor() {
    // -1 means no colour was recorded, and both the session's colour and the profile's colour are
    // left as they are.
    if (desktopColor == -1) {
        return;
    }
    const INT element = COLOR_BACKGROUND;
    const COLORREF color = static_cast<COLORREF>(desktopColor);
    if (!::SetSysColors(1, &element, &color)) {
        throw RuntimeException(kSetWhere, L"SetSysColors", ::GetLastError());
    }
    RegistryKey colors(kColorsKeyPath, KEY_SET_VALUE);
    // Example: a colour of 0x00336699 gives red 0x99, green 0x66 and blue 0x33, which are stored
    // as "153 102 51".
    colors.SetStringValue(kBackgroundValue,
                          FormatPrintf(L"%u %u %u", GetRValue(color), GetGValue(color), GetBValue(color)));
}

void DesktopWorker::ApplyScreenSaver() {
    // An empty path is the only sign of a disabled screen saver; the time-out is then neither
    // checked nor applied.
    const bool enabled = !screenSaverPath.empty();
    SystemParameters(SPI_SETSCREENSAVEACTIVE, enabled ? TRUE : FALSE, nullptr, kSaveAndBroadcast, kSetWhere,
                     L"SystemParametersInfo[SPI_SETSCREENSAVEACTIVE]");
    RegistryKey key(kDesktopKeyPath, KEY_QUERY_VALUE | KEY_SET_VALUE);
    if (enabled) {
        key.SetStringValue(kScreenSaverValue, screenSaverPath);
        SystemParameters(SPI_SETSCREENSAVETIMEOUT, static_cast<UINT>(screenSaverTimeout), nullptr, kSaveAndBroadcast,
                         kSetWhere, L"SystemParametersInfo[SPI_SETSCREENSAVETIMEOUT]");
    } else if (key.HasValue(kScreenSaverValue)) {
        key.DeleteValue(kScreenSaverValue);
    }
}

}  // namespace velostra::core
