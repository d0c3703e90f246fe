/*
 * A helper thread finds the popup menu window and records each item's text and the default item
 * into the caller's ShownPopupMenu. It then posts Down and Enter so the menu's own loop picks the
 * first item. shown is captured by reference and must outlive the thread.
 */
#include "PopupMenuDriver.h"

namespace velostra::test {

std::thread ChooseFirstPopupMenuItem(ShownPopupMenu& shown) {
    return std::thread([&shown] {
        HWND popup = nullptr;
        // 500 tries 20 ms apart make the ten-second limit. "#32768" is the system's popup menu
        // window class.
        for (int tries = 0; tries < 500 && popup == nullptr; ++tries) {
            ::Sleep(20);
            popup = ::FindWindowW(L"#32768", nullptr);
        }
        shown.found = popup != nullptr;
        if (!shown.found) {
            return;
        }
        const auto menu = reinterpret_cast<HMENU>(::SendMessageW(popup, MN_GETHMENU, 0, 0));
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
            wchar_t text[64] = {};
            ::GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
            shown.items.push_back(text);
        }
        shown.defaultItem = ::GetMenuDefaultItem(menu, FALSE, 0);
        ::PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
        ::PostMessageW(popup, WM_KEYDOWN, VK_RETURN, 0);
    });
}

}  // namespace velostra::test
