#pragma once
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include <memory>

namespace velostra::core {

// Finds the physical address of a neighbour (a gateway) on one interface. The
// row comes in with its family, address and interface LUID set and goes out
// with the physical address filled; the answer is a Win32 result code. The
// system's implementation is the default; tests hand in their own.
class NeighborResolver {
public:
    virtual ~NeighborResolver() = default;
    virtual DWORD Resolve(MIB_IPNET_ROW2& row) = 0;

    // ResolveIpNetEntry2, looked up at run time: where the system lacks it the
    // answer is an ordinary error code instead of a failed start.
    static std::shared_ptr<NeighborResolver> System();
};

}  // namespace velostra::core
