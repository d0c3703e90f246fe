/*
 * Tests the shared drawing helpers: DPI scaling, GradientListBox's item background and
 * hit-testing, and CBitmapStatic's transparent painting. Drawing tests paint into a Canvas, which
 * is a white, top-down, 32-bit DIB selected into a memory DC, and read pixels back with GetPixel.
 * The bitmap test starts GDI+ first and shuts it down only after its CBitmapStatic objects are
 * gone, which is why they sit in an inner scope.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/ui/GdiPlus.h"

#include "platform/ui/CBitmapStatic.h"
#include "platform/ui/GdiHandles.h"
#include "platform/ui/GradientListBox.h"
#include "platform/ui/ScreenDpi.h"
#include "processor/ProcessorResources.h"

namespace velostra::ui {
namespace {

// Scaling is proportional to 96 dpi: 24 at 120 dpi gives 24 * 120 / 96 = 30, and at 144 dpi gives
// 36. Points use 72 per inch, so 9 pt at 96 dpi gives 9 * 96 / 72 = 12 pixels.
TEST(ScreenDpi, ScalesSizesAndPoints) {
    EXPECT_EQ(ScreenDpi(96, 96).ScaleY(24), 24);
    EXPECT_EQ(ScreenDpi(120, 120).ScaleY(24), 30);
    EXPECT_EQ(ScreenDpi(144, 144).ScaleY(24), 36);
    EXPECT_EQ(ScreenDpi(96, 96).PointsToPixels(9), 12);
    const ScreenDpi screen;
    EXPECT_GT(screen.GetDpiY(), 0);
}

// A 20 x 20 memory picture to draw into.
struct Canvas {
    // A negative height makes the DIB top-down, so At(x, y) counts rows from the top. The bitmap
    // is 80 pixels wide, which lets tests probe columns beyond 20.
    Canvas() : dc(::CreateCompatibleDC(nullptr)) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = 80;
        info.bmiHeader.biHeight = -20;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap.reset(::CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        // The previously selected object is kept so the destructor can select it back. After that,
        // the members are destroyed in reverse order: the bitmap is deleted first, then the DC.
        selected = ::SelectObject(dc.get(), bitmap.get());
        RECT all{0, 0, 80, 20};
        ::FillRect(dc.get(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    }
    ~Canvas() { ::SelectObject(dc.get(), selected); }
    COLORREF At(int x, int y) const { return ::GetPixel(dc.get(), x, y); }

    UniqueMemoryDc dc;
    UniqueGdiObject bitmap;
    HGDIOBJ selected = nullptr;
};

// The item rect is 20 by 10. Its last row (y 9) must be the separator in window-text colour across
// the full width (x 5 and x 19). Row 12 lies outside the rect and must stay white.
TEST(GradientListBox, ASelectedEntryIsHighlightedAndKeepsItsSeparator) {
    for (const bool selected : {true, false}) {
        Canvas canvas;
        const RECT rect{0, 0, 20, 10};
        GradientListBox::DrawItemBackground(canvas.dc.get(), rect, selected);
        EXPECT_EQ(canvas.At(5, 5), ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        EXPECT_EQ(canvas.At(5, 9), ::GetSysColor(COLOR_WINDOWTEXT));
        EXPECT_EQ(canvas.At(19, 9), ::GetSysColor(COLOR_WINDOWTEXT));
        EXPECT_EQ(canvas.At(5, 12), RGB(255, 255, 255));
    }
}

// The item height is 20, so y 5 is the first visible row and y 25 the second. After the top index
// is set to 2, the same points land on entries 2 and 3. y 45 would be entry 4, which does not
// exist, so the result is -1.
TEST(GradientListBox, FindsTheEntryUnderAPointFromTheTopVisibleOne) {
    HWND list = ::CreateWindowExW(0, L"LISTBOX", nullptr,
                                  WS_POPUP | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL,
                                  0, 0, 100, 50, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(list, nullptr);
    GradientListBox box;
    box.Attach(list);
    for (int i = 0; i < 4; ++i) {
        box.AddEntry(L"entry", i);
    }
    box.SetItemHeight(20);
    EXPECT_EQ(box.GetItemAtPoint(POINT{5, 5}), 0);
    EXPECT_EQ(box.GetItemAtPoint(POINT{5, 25}), 1);
    box.Send(LB_SETTOPINDEX, 2);
    EXPECT_EQ(box.GetItemAtPoint(POINT{5, 5}), 2);
    EXPECT_EQ(box.GetItemAtPoint(POINT{5, 25}), 3);
    EXPECT_EQ(box.GetItemAtPoint(POINT{5, 45}), -1);  // below the last entry
    box.Detach();
    ::DestroyWindow(list);
}

TEST(CBitmapStatic, TheTopLeftColourOfABitmapIsTransparent) {
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
    {
        CBitmapStatic picture;
        // Passing width and height 0 takes the whole bitmap, 64 by 16. The key colour is the
        // bitmap's top-left pixel, given in ARGB form.
        picture.SetBitmap(::GetModuleHandleW(nullptr), IDB_ITEM_STATES, 0, 0);
        ASSERT_TRUE(picture.HasImage());
        EXPECT_EQ(picture.GetWidth(), 64);
        EXPECT_EQ(picture.GetHeight(), 16);
        EXPECT_EQ(picture.GetKeyColor(), 0xFFFF00FFu);  // magenta

        Canvas canvas;
        picture.Paint(canvas.dc.get());
        EXPECT_EQ(canvas.At(0, 0), RGB(255, 255, 255));   // magenta let the white through
        EXPECT_EQ(canvas.At(8, 8), RGB(0x9E, 0x9E, 0x9E));  // the waiting picture
        EXPECT_EQ(canvas.At(70, 8), RGB(255, 255, 255));  // outside the picture

        // A given size draws only that part.
        picture.SetBitmap(::GetModuleHandleW(nullptr), IDB_ITEM_STATES, 16, 16);
        Canvas part;
        picture.Paint(part.dc.get());
        EXPECT_EQ(part.At(8, 8), RGB(0x9E, 0x9E, 0x9E));
        EXPECT_EQ(part.At(22, 8), RGB(255, 255, 255));
    }
    Gdiplus::GdiplusShutdown(token);
}

}  // namespace
}  // namespace velostra::ui
