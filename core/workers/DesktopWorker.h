#pragma once

#include <cstdint>
#include <string>

#include "core/workers/ActiveDesktop.h"
#include "core/workers/Worker.h"

namespace velostra::core {

// The desktop item (per user): wallpaper and its style, background colour,
// screen saver and its time-out. Applied settings are saved in the user's
// profile, so they outlive the session.
class DesktopWorker : public Worker {
public:
    // Works on the shell's Active Desktop object.
    DesktopWorker();
    explicit DesktopWorker(ActiveDesktopFactory activeDesktop);

    bool RequireAdministrator() const override { return false; }

    void OnGetSystemConfiguration();
    void OnSetSystemConfiguration();

    std::wstring GetWallPaperPath() const { return wallPaperPath; }
    // "CENTER", "TILE", "STRETCH" or "MAX".
    const std::wstring& GetWallPaperStyle() const { return wallPaperStyle; }
    std::wstring GetScreenSaverPath() const { return screenSaverPath; }
    std::int32_t GetScreenSaverTimeout() const { return screenSaverTimeout; }
    // A colour reference, or -1 for none.
    std::int32_t GetDesktopColor() const { return desktopColor; }

    void SetWallPaperPath(const std::wstring& value) { wallPaperPath = value; }
    void SetWallPaperStyle(const std::wstring& value) { wallPaperStyle = value; }
    void SetScreenSaverPath(const std::wstring& value) { screenSaverPath = value; }
    void SetScreenSaverTimeout(std::int32_t seconds) { screenSaverTimeout = seconds; }
    void SetDesktopColor(std::int32_t value) { desktopColor = value; }

private:
    std::unique_ptr<ActiveDesktop> CreateActiveDesktop(const wchar_t* where, const wchar_t* operation) const;
    void ApplyWallpaper(ActiveDesktop& desktop);
    void ApplyBackgroundColor();
    void ApplyScreenSaver();

    ActiveDesktopFactory activeDesktop;

    std::wstring wallPaperPath;
    std::wstring wallPaperStyle = L"CENTER";
    std::wstring screenSaverPath;
    std::int32_t screenSaverTimeout = 600;
    std::int32_t desktopColor = -1;
};

}  // namespace velostra::core
