#pragma once
#include <windows.h>

#include "platform/ui/ScreenDpi.h"
#include "platform/ui/Window.h"

namespace velostra::ui {

// A static text that paints itself in its own size and style: the titles of
// the wizard's first and last pages and every page's message text.
class CLabel : public Window {
public:
    enum Style : int { Normal = 0, Bold = 1, Italic = 2, BoldItalic = 3 };

    CLabel();

    void SetFontSize(int points) { points_ = points; }
    void SetFontStyle(int style) { style_ = style; }
    void SetTextColor(COLORREF color) { color_ = color; }

    // The font the label paints with, made from the window's own font.
    static LOGFONTW MakeFont(const LOGFONTW& base, int points, int style, const ScreenDpi& dpi);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint();

    COLORREF color_;
    int points_ = 9;
    int style_ = Normal;
    ScreenDpi dpi_;
};

}  // namespace velostra::ui
