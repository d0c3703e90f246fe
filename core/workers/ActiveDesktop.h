#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

namespace velostra::core {

// The few calls the desktop item makes on the shell's Active Desktop object
// for the wallpaper. Setting it changes the user's desktop, so the item
// reaches it only through this interface; tests put a recorder in its place.
class ActiveDesktop {
public:
    virtual ~ActiveDesktop() = default;

    virtual HRESULT GetWallpaper(std::wstring& path) = 0;
    // The wallpaper option style number (0 centre, 1 tile, 2 stretch, 3 fit).
    virtual HRESULT GetWallpaperStyle(DWORD& style) = 0;
    virtual HRESULT SetWallpaper(const std::wstring& path) = 0;
    virtual HRESULT SetWallpaperStyle(DWORD style) = 0;
    // Applies and saves the changes (AD_APPLY_ALL).
    virtual HRESULT ApplyChanges() = 0;
};

// Creates one object; a failure leaves the pointer empty.
using ActiveDesktopFactory = std::function<HRESULT(std::unique_ptr<ActiveDesktop>&)>;

}  // namespace velostra::core
