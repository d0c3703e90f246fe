#pragma once
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include <memory>

namespace velostra::core {

// The system's network tables as the interface code reads them: the interface
// table, the adapter-address list and the routing table, plus the conversions
// from an interface GUID to its LUID and index. A table answer owns its memory;
// the worker keeps it as a cache. The system's implementation is the default;
// tests hand in tables of their own.
class NetworkTables {
public:
    virtual ~NetworkTables() = default;

    // Throws when the system cannot list its interfaces.
    virtual std::shared_ptr<const MIB_IF_TABLE2> ReadInterfaceTable() = 0;
    // The first entry of the list; null when the system has no adapters.
    virtual std::shared_ptr<const IP_ADAPTER_ADDRESSES> ReadAdapterAddresses() = 0;
    // Null when the system has no routes.
    virtual std::shared_ptr<const MIB_IPFORWARD_TABLE2> ReadRoutingTable() = 0;

    // Win32 result codes, as the system's conversions give them.
    virtual DWORD ConvertGuidToLuid(const GUID& id, NET_LUID& luid) = 0;
    virtual DWORD ConvertLuidToIndex(const NET_LUID& luid, NET_IFINDEX& index) = 0;

    static std::shared_ptr<NetworkTables> System();
};

}  // namespace velostra::core
