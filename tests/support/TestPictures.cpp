/*
 * Decodes an image file or an image resource through GDI+ into a DecodedPicture of 32-bit ARGB
 * pixels. Both entry points lead into one Decode template, which starts GDI+, runs the given
 * loader, locks the bitmap converted to PixelFormat32bppARGB and copies it row by row. Any failing
 * step returns the picture with loaded still false and whatever size was already set.
 */
#include "TestPictures.h"

#include <objidl.h>
#include <shlwapi.h>

#include <memory>

#include "TestFiles.h"
#include "foundation/UniqueHandle.h"
#include "platform/ui/GdiPlus.h"

namespace velostra::test {
namespace {

// Lets UniqueHandle end the GDI+ session on every return path of Decode; token 0 means no session.
struct GdiplusTokenTraits {
    using pointer = ULONG_PTR;
    static pointer invalid() noexcept { return 0; }
    static void close(pointer token) noexcept { Gdiplus::GdiplusShutdown(token); }
};

struct StreamTraits {
    using pointer = IStream*;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer stream) noexcept { stream->Release(); }
};

template <typename Load>
DecodedPicture Decode(Load load) {
    UniqueHandle<GdiplusTokenTraits> session;
    Gdiplus::GdiplusStartupInput input;
    DecodedPicture picture;
    if (Gdiplus::GdiplusStartup(session.put(), &input, nullptr) != Gdiplus::Ok) {
        return picture;
    }
    // The bitmap is declared after the session, so it is deleted before the session handle shuts
    // GDI+ down.
    std::unique_ptr<Gdiplus::Bitmap> bitmap(load());
    if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok) {
        return picture;
    }
    picture.width = bitmap->GetWidth();
    picture.height = bitmap->GetHeight();
    Gdiplus::Rect all(0, 0, static_cast<INT>(picture.width), static_cast<INT>(picture.height));
    Gdiplus::BitmapData data{};
    if (bitmap->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok) {
        return picture;
    }
    picture.argb.resize(static_cast<size_t>(picture.width) * picture.height);
    for (UINT y = 0; y < picture.height; ++y) {
        // Rows can carry padding, so each row's start is computed from Scan0 and Stride rather
        // than assuming width*4 bytes per row.
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const BYTE*>(data.Scan0) +
                                                                 static_cast<INT_PTR>(y) * data.Stride);
        std::copy(row, row + picture.width, picture.argb.begin() + static_cast<size_t>(y) * picture.width);
    }
    bitmap->UnlockBits(&data);
    picture.loaded = true;
    return picture;
}

}  // namespace

DecodedPicture DecodePictureFile(const std::wstring& path) {
    return Decode([&] { return Gdiplus::Bitmap::FromFile(path.c_str()); });
}

DecodedPicture DecodePictureResource(HMODULE module, UINT id, const wchar_t* type) {
    const std::string bytes = ResourceBytes(module, id, type);
    if (bytes.empty()) {
        return DecodedPicture{};
    }
    // The resource bytes must outlive the stream, and they do because both live until this
    // function returns.
    UniqueHandle<StreamTraits> stream(
        ::SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())));
    if (!stream) {
        return DecodedPicture{};
    }
    return Decode([&] { return Gdiplus::Bitmap::FromStream(stream.get()); });
}

}  // namespace velostra::test
