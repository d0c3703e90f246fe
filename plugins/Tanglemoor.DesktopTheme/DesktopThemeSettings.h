#pragma once
#include <windows.h>

#include "plugins/support/SiteContext.h"

// The desktop-theme plug-in's work: the current user's theme file as the
// entry "CurrentTheme", and that file opened through the shell on restore,
// which is how the system applies a theme.
class DesktopThemeSettings {
public:
    // How long a restore waits for the program the shell started for the
    // theme file; after that the restore fails and leaves it running.
    static constexpr DWORD kDefaultWaitLimit = 2 * 60 * 1000;

    explicit DesktopThemeSettings(DWORD waitLimit = kDefaultWaitLimit) : waitLimit_(waitLimit) {}

    // 1 when the path was stored.
    long Capture(const VelostraCppLib::SiteContext& context);
    // 1 when the theme file was opened and its program ended in time.
    long Restore(const VelostraCppLib::SiteContext& context);

private:
    DWORD waitLimit_;
};
