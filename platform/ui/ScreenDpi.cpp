/*
 * Reads the screen's logical dpi once, at construction, and scales with MulDiv, which rounds.
 */
#include "platform/ui/ScreenDpi.h"

#include <windows.h>

#include "platform/ui/GdiHandles.h"

namespace velostra::ui {

ScreenDpi::ScreenDpi() {
    UniqueScreenDc screen(::GetDC(nullptr));
    if (screen) {
        dpiX_ = ::GetDeviceCaps(screen.get(), LOGPIXELSX);
        dpiY_ = ::GetDeviceCaps(screen.get(), LOGPIXELSY);
    }
}

// At 144 dpi, 20 becomes MulDiv(20, 144, 96) = 30.
int ScreenDpi::ScaleY(int value) const { return ::MulDiv(value, dpiY_, 96); }

// At 96 dpi, 9 points give 12 pixels.
int ScreenDpi::PointsToPixels(int points) const { return ::MulDiv(points, dpiY_, 72); }

}  // namespace velostra::ui
