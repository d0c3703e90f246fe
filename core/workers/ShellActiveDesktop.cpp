/*
 * Creates the shell's Active Desktop COM object and wraps it in ShellActiveDesktopObject. That
 * class implements ActiveDesktop by forwarding each call and returning its HRESULT unchanged.
 * Create hands out an object only when CoCreateInstance, OleRun and QueryInterface all succeed, in
 * that order; on any failure the out parameter is left empty. The setters only change pending
 * state until ApplyChanges commits it.
 */
#include "core/workers/ShellActiveDesktop.h"

// IActiveDesktop is declared only when wininet.h comes first.
#include <wininet.h>
#include <shlobj.h>
#include <ole2.h>
#include <wrl/client.h>

namespace velostra::core {

namespace {

using Microsoft::WRL::ComPtr;

// {75048700-EF1F-11D0-9888-006097DEACF9}
const CLSID kActiveDesktopClass = {0x75048700, 0xef1f, 0x11d0, {0x98, 0x88, 0x00, 0x60, 0x97, 0xde, 0xac, 0xf9}};
// {F490EB00-1240-11D1-9888-006097DEACF9}
const IID kActiveDesktopInterface = {0xf490eb00, 0x1240, 0x11d1, {0x98, 0x88, 0x00, 0x60, 0x97, 0xde, 0xac, 0xf9}};

class ShellActiveDesktopObject : public ActiveDesktop {
public:
    explicit ShellActiveDesktopObject(ComPtr<IActiveDesktop> desktop) : desktop(std::move(desktop)) {}

    HRESULT GetWallpaper(std::wstring& path) override {
        wchar_t buffer[MAX_PATH] = {};
        // The buffer holds MAX_PATH characters. path is overwritten only on success, so a failure
        // leaves the caller's string as it was.
        const HRESULT hr = desktop->GetWallpaper(buffer, MAX_PATH, 0);
        if (SUCCEEDED(hr)) {
            path = buffer;
        }
        return hr;
    }

    HRESULT GetWallpaperStyle(DWORD& style) override {
        WALLPAPEROPT options{};
        // The structure is sized so the call knows which WALLPAPEROPT layout it receives; style is
        // written only on success.
        options.dwSize = sizeof(options);
        const HRESULT hr = desktop->GetWallpaperOptions(&options, 0);
        if (SUCCEEDED(hr)) {
            style = options.dwStyle;
        }
        return hr;
    }

    HRESULT SetWallpaper(const std::wstring& path) override { return desktop->SetWallpaper(path.c_str(), 0); }

    HRESULT SetWallpaperStyle(DWORD style) override {
        WALLPAPEROPT options{};
        options.dwSize = sizeof(options);
        options.dwStyle = style;
        return desktop->SetWallpaperOptions(&options, 0);
    }

    // AD_APPLY_ALL saves and refreshes every pending change made through the setters.
    HRESULT ApplyChanges() override { return desktop->ApplyChanges(AD_APPLY_ALL); }

private:
    ComPtr<IActiveDesktop> desktop;
};

}  // namespace

HRESULT ShellActiveDesktop::Create(std::unique_ptr<ActiveDesktop>& object) {
    // Cleared first, so every failure return below leaves object empty.
    object.reset();
    ComPtr<IUnknown> unknown;
    HRESULT hr = ::CoCreateInstance(kActiveDesktopClass, nullptr, CLSCTX_ALL, IID_IUnknown,
                                    reinterpret_cast<void**>(unknown.GetAddressOf()));
    if (FAILED(hr)) {
        return hr;
    }
    // The object is put into its running state before the Active Desktop interface is requested
    // from it.
    hr = ::OleRun(unknown.Get());
    if (FAILED(hr)) {
        return hr;
    }
    ComPtr<IActiveDesktop> desktop;
    hr = unknown->QueryInterface(kActiveDesktopInterface, reinterpret_cast<void**>(desktop.GetAddressOf()));
    if (FAILED(hr)) {
        return hr;
    }
    object = std::make_unique<ShellActiveDesktopObject>(std::move(desktop));
    return S_OK;
}

}  // namespace velostra::core
