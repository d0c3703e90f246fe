#pragma once
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

namespace velostra::test {

// What the driver saw of the popup menu it chose from.
struct ShownPopupMenu {
    bool found = false;
    std::vector<std::wstring> items;  // texts by position, separators empty
    UINT defaultItem = static_cast<UINT>(-1);
};

// A thread that waits (up to ten seconds) for a popup menu on the screen,
// reads it into shown, and chooses its first item from the keyboard. Start
// it before the code under test tracks the menu; join it once that returns.
std::thread ChooseFirstPopupMenuItem(ShownPopupMenu& shown);

}  // namespace velostra::test
