/*
 * Supplies the real WinINet behind InternetOptions. Each call passes a null Internet handle, so it
 * works on the process-wide settings, and a FALSE result becomes GetLastError's code.
 */
#include "core/workers/InternetOptions.h"

#include <wininet.h>

namespace velostra::core {
namespace {

class WinInetOptions final : public InternetOptions {
public:
    DWORD Query(DWORD option, void* buffer, DWORD* length) override {
        return ::InternetQueryOptionW(nullptr, option, buffer, length) ? ERROR_SUCCESS : ::GetLastError();
    }
    DWORD Set(DWORD option, void* buffer, DWORD length) override {
        return ::InternetSetOptionW(nullptr, option, buffer, length) ? ERROR_SUCCESS : ::GetLastError();
    }
};

}  // namespace

InternetOptions& InternetOptions::System() {
    // One function-local static is built on first use and shared by every caller.
    static WinInetOptions options;
    return options;
}

}  // namespace velostra::core
