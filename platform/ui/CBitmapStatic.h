#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "platform/ui/Window.h"

namespace Gdiplus {
class Bitmap;
class ImageAttributes;
}  // namespace Gdiplus

namespace velostra::ui {

// A picture control (a static item, subclassed) that paints a bitmap with
// GDI+; for bitmap resources the colour of the top-left pixel is transparent.
// GDI+ must be started by the program before a picture is set.
class CBitmapStatic : public Window {
public:
    CBitmapStatic();
    ~CBitmapStatic() override;

    // A bitmap resource of the module; width/height 0 or below: the image's own.
    void SetBitmap(HMODULE module, UINT bitmapId, int width, int height);
    // Any picture file GDI+ reads; the transparent colour stays as it was.
    void LoadFromFile(const std::wstring& path, int width, int height);

    bool HasImage() const { return image_ != nullptr; }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    // The transparent colour as GDI+ ARGB.
    unsigned int GetKeyColor() const { return keyColor_; }

    // Draws the picture at (0,0) of the device context.
    void Paint(HDC dc) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void TakeImage(std::unique_ptr<Gdiplus::Bitmap> image, int width, int height);

    std::unique_ptr<Gdiplus::Bitmap> image_;
    std::unique_ptr<Gdiplus::ImageAttributes> attributes_;
    int status_ = 0;
    int width_ = 0;
    int height_ = 0;
    unsigned int keyColor_ = 0xFF000000u;
};

}  // namespace velostra::ui
