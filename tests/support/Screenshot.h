#pragma once
#include <windows.h>

#include <string>

namespace velostra::test {

// The window as drawn on the screen, saved as a PNG under the build tree's
// artifacts folder; a test failure when it cannot be saved or is empty.
void SaveScreenshot(HWND window, const std::wstring& name);

}  // namespace velostra::test
