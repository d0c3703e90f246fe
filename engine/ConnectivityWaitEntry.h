#pragma once
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "foundation/UniqueHandle.h"

namespace velostra::core {
class Interface;
}

namespace velostra::ui {

// One adapter that the connectivity wait waits for. Shared between the
// waiting thread, the watcher thread and the service's callbacks, so its
// event stays valid for whoever still holds it.
struct ConnectivityWaitEntry {
    // Throws RuntimeException when the event cannot be created.
    ConnectivityWaitEntry(core::Interface* networkInterface, std::uint32_t wanted);

    // Sets the event once; later calls change nothing.
    void MarkReached();
    bool IsReached() const { return reached.load(); }

    // NLM_CONNECTIVITY bits built from the adapter's captured families; 0 when
    // it has neither IPv4 nor IPv6 settings (nothing to wait for).
    static std::uint32_t WantedConnectivity(const core::Interface& networkInterface);
    // The Internet bit of every captured family equals that of the current
    // connectivity. A family that was not captured is not looked at.
    static bool IsReached(std::uint32_t wanted, std::uint32_t current);

    core::Interface* networkInterface;
    std::uint32_t wanted;
    velostra::UniqueKernelHandle event;  // manual reset, not signalled at first
    std::atomic<bool> reached{false};
};

}  // namespace velostra::ui
