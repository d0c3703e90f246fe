/*
 * Loads a picture from a module resource or a file into a GDI+ Bitmap, keeps its drawing size, and
 * paints it on WM_PAINT through an ImageAttributes that carries the transparent colour key. Both
 * loaders end in TakeImage, which drops an image GDI+ failed to read and replaces a width or
 * height of 0 or below with the image's own.
 */
#include "platform/ui/CBitmapStatic.h"

#include "platform/ui/GdiPlus.h"

namespace velostra::ui {

CBitmapStatic::CBitmapStatic() : attributes_(std::make_unique<Gdiplus::ImageAttributes>()) {}

CBitmapStatic::~CBitmapStatic() = default;

void CBitmapStatic::TakeImage(std::unique_ptr<Gdiplus::Bitmap> image, int width, int height) {
    if (image && image->GetLastStatus() != Gdiplus::Ok) {
        image.reset();
    }
    image_ = std::move(image);
    width_ = width;
    height_ = height;
    if (image_) {
        if (width_ <= 0) {
            width_ = static_cast<int>(image_->GetWidth());
        }
        if (height_ <= 0) {
            height_ = static_cast<int>(image_->GetHeight());
        }
    }
    // A picture set before the control is attached is painted by its first WM_PAINT.
    if (IsAttached()) {
        Invalidate();
    }
}

void CBitmapStatic::SetBitmap(HMODULE module, UINT bitmapId, int width, int height) {
    image_.reset();
    std::unique_ptr<Gdiplus::Bitmap> image(
        Gdiplus::Bitmap::FromResource(module, MAKEINTRESOURCEW(bitmapId)));
    Gdiplus::Color key(0xFF000000u);
    // When the resource does not load or its top-left pixel cannot be read, opaque black becomes
    // the key.
    if (!image || image->GetLastStatus() != Gdiplus::Ok || image->GetPixel(0, 0, &key) != Gdiplus::Ok) {
        key = Gdiplus::Color(0xFF000000u);
    }
    keyColor_ = key.GetValue();
    attributes_->Reset();
    // The same low and high colour makes only that exact colour transparent; the call's status is
    // kept in status_.
    status_ = attributes_->SetColorKey(key, key);
    TakeImage(std::move(image), width, height);
}

void CBitmapStatic::LoadFromFile(const std::wstring& path, int width, int height) {
    image_.reset();
    TakeImage(std::unique_ptr<Gdiplus::Bitmap>(Gdiplus::Bitmap::FromFile(path.c_str())), width, height);
}

void CBitmapStatic::Paint(HDC dc) const {
    if (!image_) {
        return;
    }
    Gdiplus::Graphics graphics(dc);
    // Source and destination rectangles are the same size, so a width below the image's own crops
    // the picture instead of scaling it.
    graphics.DrawImage(image_.get(), Gdiplus::Rect(0, 0, width_, height_), 0, 0, width_, height_,
                       Gdiplus::UnitPixel, attributes_.get());
}

LRESULT CBitmapStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint{};
        HDC dc = ::BeginPaint(GetHandle(), &paint);
        Paint(dc);
        ::EndPaint(GetHandle(), &paint);
        return 0;
    }
    return DefaultProc(message, wParam, lParam);
}

}  // namespace velostra::ui
