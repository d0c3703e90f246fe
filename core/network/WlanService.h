#pragma once
#include <windows.h>

#include <memory>

#include "core/network/WlanSession.h"

namespace velostra::core {

// Opens sessions with the WLAN service. The system's implementation is the
// default everywhere; tests hand in their own.
class WlanService {
public:
    virtual ~WlanService() = default;

    // A Win32 error code; on success `session` holds the open session.
    virtual DWORD OpenSession(std::unique_ptr<WlanSession>& session) = 0;

    static std::shared_ptr<WlanService> System();
};

}  // namespace velostra::core
