#pragma once
// The GDI+ headers use unqualified min and max, which NOMINMAX takes away.
#include <windows.h>

#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>
