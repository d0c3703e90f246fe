#pragma once
#include <windows.h>

namespace velostra::core {

// The process-wide WinINet options of the current user (no Internet handle),
// kept behind an interface so the Internet options item can be exercised
// without touching the user's real browser settings.
// Both calls answer 0 on success or the error the platform reported.
class InternetOptions {
public:
    virtual ~InternetOptions() = default;

    // InternetQueryOptionW(nullptr, option, buffer, length).
    virtual DWORD Query(DWORD option, void* buffer, DWORD* length) = 0;
    // InternetSetOptionW(nullptr, option, buffer, length).
    virtual DWORD Set(DWORD option, void* buffer, DWORD length) = 0;

    // The real WinINet.
    static InternetOptions& System();
};

}  // namespace velostra::core
