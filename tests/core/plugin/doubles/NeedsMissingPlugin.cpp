// A library that needs another one at load time (Vanished.dll), which is not
// installed beside it.
#include <windows.h>

extern "C" __declspec(dllimport) int NotAPlugin();

extern "C" __declspec(dllexport) int NeedsVanished() {
    return NotAPlugin();
}
