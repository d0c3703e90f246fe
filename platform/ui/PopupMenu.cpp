/*
 * Loads a menu resource and owns the whole menu in menu_, while popup_ points at the one submenu
 * that is shown. Track shows popup_ at a screen point for an owner window.
 */
#include "platform/ui/PopupMenu.h"

#include <string>

#include "foundation/ThrowIf.h"

namespace velostra::ui {

PopupMenu::PopupMenu(HINSTANCE module, UINT menuId, int subMenuIndex) : menu_(::LoadMenuW(module, MAKEINTRESOURCEW(menuId))) {
    ThrowLastErrorIf(!menu_, L"PopupMenu::PopupMenu", L"LoadMenuW", std::to_wstring(menuId));
    // GetSubMenu returns a handle inside menu_, not a separately owned menu, so it is valid only
    // while menu_ lives.
    popup_ = ::GetSubMenu(menu_.get(), subMenuIndex);
    if (popup_ == nullptr) {
        ThrowWin32Error(L"PopupMenu::PopupMenu", ERROR_RESOURCE_NAME_NOT_FOUND, L"GetSubMenu",
                        std::to_wstring(menuId));
    }
}

// Here the owned menu is itself the popup.
PopupMenu::PopupMenu(UniqueMenu popup) : menu_(std::move(popup)), popup_(menu_.get()) {}

void PopupMenu::SetDefaultItem(UINT command) const { ::SetMenuDefaultItem(popup_, command, FALSE); }

UINT PopupMenu::Track(HWND owner, POINT at, UINT flags) const {
    ::SetForegroundWindow(owner);
    const BOOL result = ::TrackPopupMenuEx(popup_, flags | TPM_RIGHTBUTTON, at.x, at.y, owner, nullptr);
    ::PostMessageW(owner, WM_NULL, 0, 0);
    // With TPM_RETURNCMD the BOOL result carries the chosen command id, and the cast returns it.
    return static_cast<UINT>(result);
}

}  // namespace velostra::ui
