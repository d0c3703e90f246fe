/*
 * Reads the system's interface table, adapter-address list and routing table for the worker. Each
 * comes back in a shared_ptr whose deleter frees it the way it was allocated: FreeMibTable for the
 * two MIB tables, and HeapFree for the adapter list, which this code allocates itself. Read
 * failures are thrown as RuntimeException naming the worker's method, while "nothing there" comes
 * back as null. The GUID and LUID conversions pass the system's Win32 result code straight
 * through.
 */
#include "core/network/NetworkTables.h"

#include "foundation/Exception.h"

namespace velostra::core {

namespace {

class SystemNetworkTables : public NetworkTables {
public:
    std::shared_ptr<const MIB_IF_TABLE2> ReadInterfaceTable() override;
    std::shared_ptr<const IP_ADAPTER_ADDRESSES> ReadAdapterAddresses() override;
    std::shared_ptr<const MIB_IPFORWARD_TABLE2> ReadRoutingTable() override;
    DWORD ConvertGuidToLuid(const GUID& id, NET_LUID& luid) override;
    DWORD ConvertLuidToIndex(const NET_LUID& luid, NET_IFINDEX& index) override;
};


// The adapter list can grow between the size query and the copy (an adapter
// arriving, an address added); a few rounds are enough for it to settle.
constexpr int kAdapterListAttempts = 5;
// Every interface, with its gateways, WINS servers and prefixes. The size query and the copy use
// the same flags, so the reported size fits the copy.
constexpr ULONG kAdapterListFlags =
    GAA_FLAG_INCLUDE_ALL_INTERFACES | GAA_FLAG_INCLUDE_GATEWAYS | GAA_FLAG_INCLUDE_WINS_INFO |
    GAA_FLAG_INCLUDE_PREFIX;

struct HeapBlockDeleter {
    void operator()(IP_ADAPTER_ADDRESSES* block) const noexcept {
        ::HeapFree(::GetProcessHeap(), 0, block);
    }
};

// HeapAlloc reports failure only by returning null, not through the last error, so the exception
// carries ERROR_NOT_ENOUGH_MEMORY itself.
IP_ADAPTER_ADDRESSES* AllocateAdapterBlock(ULONG size) {
    void* block = ::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY, size);
    if (block == nullptr) {
        throw RuntimeException(L"NetworkInterfaceWorker::GetSystemAddresses", L"HeapAlloc",
                               ERROR_NOT_ENOUGH_MEMORY);
    }
    return static_cast<IP_ADAPTER_ADDRESSES*>(block);
}

}  // namespace

std::shared_ptr<NetworkTables> NetworkTables::System() {
    static std::shared_ptr<NetworkTables> system = std::make_shared<SystemNetworkTables>();
    return system;
}

std::shared_ptr<const MIB_IF_TABLE2> SystemNetworkTables::ReadInterfaceTable() {
    MIB_IF_TABLE2* table = nullptr;
    DWORD result = ::GetIfTable2(&table);
    if (result != NO_ERROR) {
        throw RuntimeException(L"NetworkInterfaceWorker::GetMibInterfaces", L"GetIfTable2", result);
    }
    return std::shared_ptr<const MIB_IF_TABLE2>(table, [](const MIB_IF_TABLE2* t) {
        ::FreeMibTable(const_cast<MIB_IF_TABLE2*>(t));
    });
}

std::shared_ptr<const IP_ADAPTER_ADDRESSES> SystemNetworkTables::ReadAdapterAddresses() {
    ULONG size = 0;
    // With no buffer, a list that exists can only answer ERROR_BUFFER_OVERFLOW with size filled
    // in; ERROR_NO_DATA means there are no adapters at all.
    ULONG result = ::GetAdaptersAddresses(AF_UNSPEC, kAdapterListFlags, nullptr, nullptr, &size);
    if (result == ERROR_NO_DATA) {
        return nullptr;
    }
    if (result != ERROR_BUFFER_OVERFLOW) {
        throw RuntimeException(L"NetworkInterfaceWorker::GetSystemAddresses",
                               L"GetAdaptersAddresses(NULL)", result);
    }
    // Each round allocates the latest size. After five overflows in a row, or any other error, the
    // loop ends and the last result is thrown.
    for (int attempt = 0; attempt < kAdapterListAttempts; ++attempt) {
        std::unique_ptr<IP_ADAPTER_ADDRESSES, HeapBlockDeleter> block(AllocateAdapterBlock(size));
        result = ::GetAdaptersAddresses(AF_UNSPEC, kAdapterListFlags, nullptr, block.get(), &size);
        if (result == NO_ERROR) {
            // Ownership passes from the unique_ptr to the shared_ptr with the same deleter, so the
            // block is freed exactly once, by HeapFree.
            return std::shared_ptr<const IP_ADAPTER_ADDRESSES>(block.release(), HeapBlockDeleter());
        }
        if (result == ERROR_NO_DATA) {
            return nullptr;
        }
        if (result != ERROR_BUFFER_OVERFLOW) {
            break;
        }
        // size now holds what the grown list needs; go round with it.
    }
    throw RuntimeException(L"NetworkInterfaceWorker::GetSystemAddresses", L"GetAdaptersAddresses()",
                           result);
}

std::shared_ptr<const MIB_IPFORWARD_TABLE2> SystemNetworkTables::ReadRoutingTable() {
    MIB_IPFORWARD_TABLE2* table = nullptr;
    DWORD result = ::GetIpForwardTable2(AF_UNSPEC, &table);
    // An empty routing table shows as ERROR_NOT_FOUND and is answered as no routes rather than as
    // a failure.
    if (result == ERROR_NOT_FOUND) {
        return nullptr;
    }
    if (result != NO_ERROR) {
        throw RuntimeException(L"NetworkInterfaceWorker::GetSystemRoutingTable",
                               L"GetIpForwardTable2()", result);
    }
    return std::shared_ptr<const MIB_IPFORWARD_TABLE2>(table, [](const MIB_IPFORWARD_TABLE2* t) {
        ::FreeMibTable(const_cast<MIB_IPFORWARD_TABLE2*>(t));
    });
}

DWORD SystemNetworkTables::ConvertGuidToLuid(const GUID& id, NET_LUID& luid) {
    return ::ConvertInterfaceGuidToLuid(&id, &luid);
}

DWORD SystemNetworkTables::ConvertLuidToIndex(const NET_LUID& luid, NET_IFINDEX& index) {
    return ::ConvertInterfaceLuidToIndex(&luid, &index);
}

}  // namespace velostra::core
