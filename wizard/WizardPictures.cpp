/*
 * Loads GDI+ bitmaps from "HTMLImage" resources or from files and draws them scaled into a square,
 * and copies one frame of a two-frame check-box strip. A bitmap is kept only when GDI+ reports Ok,
 * so any failed load gives an empty Picture whose Draw does nothing.
 */
#include "wizard/WizardPictures.h"

#include <objidl.h>
#include <shlwapi.h>

#include "platform/ui/GdiHandles.h"
#include "platform/ui/GdiPlus.h"

namespace velostra::ui::wizard {

// Defaulted here, where GdiPlus.h is included, because unique_ptr needs the complete Bitmap type
// to destroy it.
Picture::Picture() = default;
Picture::~Picture() = default;
Picture::Picture(Picture&&) noexcept = default;
Picture& Picture::operator=(Picture&&) noexcept = default;

// Each failed step, from finding the resource to decoding it, returns the empty picture.
Picture Picture::FromResource(HMODULE module, UINT id) {
    Picture picture;
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(id), L"HTMLImage");
    HGLOBAL loaded = found != nullptr ? ::LoadResource(module, found) : nullptr;
    const void* bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
    if (bytes == nullptr) {
        return picture;
    }
    IStream* stream = ::SHCreateMemStream(static_cast<const BYTE*>(bytes), ::SizeofResource(module, found));
    if (stream == nullptr) {
        return picture;
    }
    std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromStream(stream));
    stream->Release();
    // FromStream can return an object in an error state, so the status is checked as well as the
    // pointer.
    if (bitmap && bitmap->GetLastStatus() == Gdiplus::Ok) {
        picture.bitmap_ = std::move(bitmap);
    }
    return picture;
}

Picture Picture::FromFile(const std::wstring& path) {
    Picture picture;
    std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromFile(path.c_str()));
    if (bitmap && bitmap->GetLastStatus() == Gdiplus::Ok) {
        picture.bitmap_ = std::move(bitmap);
    }
    return picture;
}

void Picture::Draw(HDC dc, int x, int y, int size) const {
    if (bitmap_) {
        Gdiplus::Graphics graphics(dc);
        graphics.DrawImage(bitmap_.get(), x, y, size, size);
    }
}

// A null strip draws nothing.
void DrawCheckBox(HDC dc, HBITMAP strip, int x, int y, bool ticked) {
    if (strip == nullptr) {
        return;
    }
    UniqueMemoryDc memory(::CreateCompatibleDC(dc));
    // ticked picks source x 20, the strip's second 20 x 20 frame; unticked picks x 0.
    SelectedObject selected(memory.get(), strip);
    ::BitBlt(dc, x, y, 20, 20, memory.get(), ticked ? 20 : 0, 0, SRCCOPY);
}

}  // namespace velostra::ui::wizard
