#pragma once
#include <windows.h>

#include "foundation/UniqueHandle.h"

namespace velostra::ui {

// Owners for the GDI and user objects the window layer creates, on the one
// handle template of the foundation.

// The screen's device context is given back, not deleted; ReleaseDC wants
// the window it came from (none), so it needs a one-argument wrapper.
inline int ReleaseScreenDc(HDC dc) noexcept { return ::ReleaseDC(nullptr, dc); }

using UniqueGdiObject = UniqueHandle<NullHandleTraits<HGDIOBJ, &::DeleteObject>>;
// Memory device contexts (CreateCompatibleDC).
using UniqueMemoryDc = UniqueHandle<NullHandleTraits<HDC, &::DeleteDC>>;
// The screen's device context (GetDC of no window).
using UniqueScreenDc = UniqueHandle<NullHandleTraits<HDC, &ReleaseScreenDc>>;
// Icons from LoadImageW without LR_SHARED.
using UniqueIcon = UniqueHandle<NullHandleTraits<HICON, &::DestroyIcon>>;
// Windows we create ourselves (not dialog items, which die with their dialog).
using UniqueWindow = UniqueHandle<NullHandleTraits<HWND, &::DestroyWindow>>;
// Menus from LoadMenuW or CreatePopupMenu that no window owns.
using UniqueMenu = UniqueHandle<NullHandleTraits<HMENU, &::DestroyMenu>>;

// Selects an object into a device context for a scope and puts the previous
// one back.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) noexcept : dc_(dc), previous_(::SelectObject(dc, object)) {}
    ~SelectedObject() { ::SelectObject(dc_, previous_); }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

}  // namespace velostra::ui
