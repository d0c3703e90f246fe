#pragma once

#include <windows.h>

namespace velostra::core {

// Whether the running Windows is at least major.minor with at least the given
// service pack (all three compared together).
bool IsWindowsVersionOrGreater(WORD major, WORD minor, WORD servicePackMajor);

}  // namespace velostra::core
