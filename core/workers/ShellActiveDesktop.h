#pragma once

#include "core/workers/ActiveDesktop.h"

namespace velostra::core {

// The shell's own Active Desktop COM object. The caller's thread must be in
// a COM apartment.
class ShellActiveDesktop {
public:
    static HRESULT Create(std::unique_ptr<ActiveDesktop>& object);
};

}  // namespace velostra::core
