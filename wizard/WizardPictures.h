#pragma once
#include <windows.h>

#include <memory>
#include <string>

namespace Gdiplus {
class Bitmap;
}

namespace velostra::ui::wizard {

// The pictures the wizard's lists draw with GDI+: image files stored as
// "HTMLImage" resources, or picture files of plug-ins.
class Picture {
public:
    Picture();
    ~Picture();
    Picture(Picture&&) noexcept;
    Picture& operator=(Picture&&) noexcept;

    static Picture FromResource(HMODULE module, UINT id);
    static Picture FromFile(const std::wstring& path);

    bool IsLoaded() const { return bitmap_ != nullptr; }
    // Scaled into the square at (x, y); nothing when not loaded.
    void Draw(HDC dc, int x, int y, int size) const;

private:
    std::unique_ptr<Gdiplus::Bitmap> bitmap_;
};

// The check-box strip (bitmap 129): two 20 x 20 frames, unticked and ticked.
void DrawCheckBox(HDC dc, HBITMAP strip, int x, int y, bool ticked);

}  // namespace velostra::ui::wizard
