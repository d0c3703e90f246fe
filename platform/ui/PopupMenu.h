#pragma once
#include <windows.h>

#include "platform/ui/GdiHandles.h"

namespace velostra::ui {

// A context menu: one popup of a menu resource (or a menu built in code)
// shown at a screen point for an owner window, the way a notification-area
// owner must do it: the owner comes to the foreground first, so that a click
// elsewhere closes the menu, and WM_NULL follows, so that a second menu
// opens on the first click.
class PopupMenu {
public:
    // The popup at subMenuIndex of the menu resource; throws when the
    // resource or the popup is missing.
    PopupMenu(HINSTANCE module, UINT menuId, int subMenuIndex);
    // A menu of our own (CreatePopupMenu), shown as it is.
    explicit PopupMenu(UniqueMenu popup);

    HMENU GetPopup() const { return popup_; }
    void SetDefaultItem(UINT command) const;

    // flags: TPM_* alignment; with TPM_RETURNCMD the chosen command is the
    // result, otherwise it reaches the owner as WM_COMMAND (result nonzero
    // when an item was chosen).
    UINT Track(HWND owner, POINT at, UINT flags = TPM_BOTTOMALIGN | TPM_CENTERALIGN) const;

private:
    UniqueMenu menu_;
    HMENU popup_ = nullptr;
};

}  // namespace velostra::ui
