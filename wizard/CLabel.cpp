/*
 * A label window that paints its own text in its own point size, style and colour. The font comes
 * from MakeFont, which starts from the window's font or, if that is missing, the default GUI font.
 */
#include "wizard/CLabel.h"

#include <string>

#include "platform/ui/GdiHandles.h"

namespace velostra::ui {

CLabel::CLabel() : color_(::GetSysColor(COLOR_WINDOWTEXT)) {}

LOGFONTW CLabel::MakeFont(const LOGFONTW& base, int points, int style, const ScreenDpi& dpi) {
    LOGFONTW font = base;
    // A negative height asks for that character height in pixels, after PointsToPixels converts
    // the points at the screen's DPI.
    font.lfHeight = -dpi.PointsToPixels(points);
    font.lfWidth = 0;
    // Both bits apply for BoldItalic (3).
    font.lfWeight = (style == Bold || style == BoldItalic) ? FW_BOLD : FW_NORMAL;
    font.lfItalic = (style == Italic || style == BoldItalic) ? TRUE : FALSE;
    return font;
}

LRESULT CLabel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        Paint();
        return 0;
    }
    return Window::WindowProc(message, wParam, lParam);
}

void CLabel::Paint() {
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(GetHandle(), &paint);
    // RestoreDC reselects the original font before font is destroyed at scope end, so the created
    // font is never deleted while still selected.
    const int saved = ::SaveDC(dc);
    LOGFONTW base{};
    HFONT windowFont = reinterpret_cast<HFONT>(Send(WM_GETFONT));
    if (windowFont == nullptr || ::GetObjectW(windowFont, sizeof(base), &base) == 0) {
        ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(base), &base);
    }
    const LOGFONTW wanted = MakeFont(base, points_, style_, dpi_);
    UniqueGdiObject font(::CreateFontIndirectW(&wanted));
    ::SelectObject(dc, font.get());
    RECT client{};
    ::GetClientRect(GetHandle(), &client);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, color_);
    const std::wstring text = GetText();
    ::DrawTextW(dc, text.c_str(), -1, &client, DT_WORDBREAK);
    ::RestoreDC(dc, saved);
    ::EndPaint(GetHandle(), &paint);
}

}  // namespace velostra::ui
