#pragma once

namespace velostra::ui {

// The screen's resolution, for sizes that owner-drawn controls give at 96 dpi
// and font sizes given in points. 96 x 96 when no screen device context can
// be had.
class ScreenDpi {
public:
    ScreenDpi();
    ScreenDpi(int dpiX, int dpiY) : dpiX_(dpiX), dpiY_(dpiY) {}

    int GetDpiX() const { return dpiX_; }
    int GetDpiY() const { return dpiY_; }

    // A vertical size given for 96 dpi, in pixels of this screen.
    int ScaleY(int value) const;
    // A font size in points, in pixels.
    int PointsToPixels(int points) const;

private:
    int dpiX_ = 96;
    int dpiY_ = 96;
};

}  // namespace velostra::ui
