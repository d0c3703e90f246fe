/*
 * Captures a window's on-screen pixels into a GDI bitmap, then hands that bitmap to GDI+ to encode
 * it as a PNG under the build tree's artifacts folder, with gtest expectations checking the save.
 * GDI+ is started and shut down around the encoding only, so the inner block ends the Bitmap
 * wrapper before GdiplusShutdown runs.
 */
#include "Screenshot.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/GdiPlus.h"

#include "TestPaths.h"

namespace velostra::test {

namespace {

// Asks GDI+ for its installed encoders and returns the class id of the one whose MIME type is
// image/png, or an all-zero CLSID when none matches.
CLSID PngEncoder() {
    UINT count = 0;
    UINT size = 0;
    Gdiplus::GetImageEncodersSize(&count, &size);
    // The codec records and the strings they point to share one buffer of the byte size GDI+
    // reported, which is larger than count records.
    std::vector<BYTE> buffer(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    Gdiplus::GetImageEncoders(count, size, codecs);
    for (UINT i = 0; i < count; ++i) {
        if (std::wstring(codecs[i].MimeType) == L"image/png") {
            return codecs[i].Clsid;
        }
    }
    return CLSID{};
}

}  // namespace

void SaveScreenshot(HWND window, const std::wstring& name) {
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    RECT rect{};
    ::GetWindowRect(window, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    HDC windowDc = ::GetWindowDC(window);
    HDC memory = ::CreateCompatibleDC(windowDc);
    HBITMAP bitmap = ::CreateCompatibleBitmap(windowDc, width, height);
    // The bitmap is selected out of the memory DC again before GDI+ wraps it, so it is not held by
    // a DC while read.
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, windowDc, 0, 0, SRCCOPY);
    ::SelectObject(memory, old);

    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    {
        Gdiplus::Bitmap image(bitmap, nullptr);
        const CLSID png = PngEncoder();
        const std::wstring path = BuildDir() + L"\\artifacts\\" + name;
        ::CreateDirectoryW((BuildDir() + L"\\artifacts").c_str(), nullptr);
        EXPECT_EQ(image.Save(path.c_str(), &png, nullptr), Gdiplus::Ok) << path;
        WIN32_FILE_ATTRIBUTE_DATA data{};
        EXPECT_TRUE(::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
        EXPECT_GT(data.nFileSizeLow, 1000u) << "an empty picture";
    }
    Gdiplus::GdiplusShutdown(token);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(window, windowDc);
}

}  // namespace velostra::test
