#pragma once
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/network/NeighborResolver.h"
#include "core/network/NetworkTables.h"
#include "core/network/ProcessRunner.h"
#include "core/network/RasService.h"

namespace velostra::test {

// The dialling side of a fake phone book: nothing can be dialled (no such
// entry, no EAP identity) and hanging up succeeds. Fakes derive from it and
// supply the entries and connections.
class NoDialRasService : public core::RasService {
public:
    DWORD GetEntryDialParams(const std::wstring&, RASDIALPARAMSW&, BOOL&) override { return 623; }
    DWORD GetEapUserIdentity(const std::wstring&, const std::wstring&, EapIdentity&) override { return 780; }
    DWORD Dial(const std::wstring&, const RASDIALPARAMSW&, const EapIdentity*) override { return 623; }
    BOOL DialDialog(const std::wstring&, const std::wstring&, HWND, DWORD& error) override {
        error = 623;
        return FALSE;
    }
    DWORD HangUp(HRASCONN) override { return 0; }
};

struct FakeUnicast {
    int family = AF_INET;
    std::wstring address;
    UINT8 prefixLength = 24;
    IP_PREFIX_ORIGIN origin = IpPrefixOriginManual;
    ULONG validLifetime = 0xFFFFFFFF;
};

// One adapter as the system tables would show it.
struct FakeAdapter {
    std::wstring alias;
    GUID guid{};
    NET_IFINDEX index = 0;
    NET_IF_ADMIN_STATUS admin = NET_IF_ADMIN_STATUS_UP;
    NET_IF_MEDIA_CONNECT_STATE media = MediaConnectStateConnected;
    bool hardware = true;
    bool filter = false;
    NDIS_MEDIUM medium = NdisMedium802_3;
    NDIS_PHYSICAL_MEDIUM physical = NdisPhysicalMedium802_3;
    ULONG macLength = 6;
    // Whether the adapter-address list has an entry for it.
    bool listed = true;
    bool ipv4 = true;
    bool ipv6 = false;
    std::vector<FakeUnicast> unicast;
};

struct FakeRoute {
    NET_IFINDEX index = 0;
    int family = AF_INET;
    std::wstring nextHop;
    UINT8 prefixLength = 0;
    NL_ROUTE_ORIGIN origin = NlroManual;
    ULONG metric = 0;
};

// Tables built from the adapters and routes above, fresh on every read.
class FakeNetworkTables : public core::NetworkTables {
public:
    std::deque<FakeAdapter> adapters;
    std::vector<FakeRoute> routes;
    int interfaceTableReads = 0;
    int adapterListReads = 0;
    int routingTableReads = 0;
    int conversions = 0;

    std::shared_ptr<const MIB_IF_TABLE2> ReadInterfaceTable() override;
    std::shared_ptr<const IP_ADAPTER_ADDRESSES> ReadAdapterAddresses() override;
    std::shared_ptr<const MIB_IPFORWARD_TABLE2> ReadRoutingTable() override;
    DWORD ConvertGuidToLuid(const GUID& id, NET_LUID& luid) override;
    DWORD ConvertLuidToIndex(const NET_LUID& luid, NET_IFINDEX& index) override;
};

class FakeNeighborResolver : public core::NeighborResolver {
public:
    DWORD result = NO_ERROR;
    std::vector<UCHAR> mac{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    std::vector<MIB_IPNET_ROW2> asked;

    DWORD Resolve(MIB_IPNET_ROW2& row) override;
};

// Records every command line; the exit code comes from exitCodeFor.
class RecordingRunner : public core::ProcessRunner {
public:
    std::vector<std::wstring> commandLines;
    std::vector<DWORD> timeouts;
    std::function<DWORD(const std::wstring&)> exitCodeFor;
    std::string output = "tool output";

    core::ProcessOutcome Run(const std::wstring& commandLine, DWORD timeoutMs) override;
    // The command lines with the leading "\"<system folder>\\netsh.exe\" " removed.
    std::vector<std::wstring> NetshArguments() const;
};

GUID MakeGuid(unsigned long first);
std::wstring SystemFolder();

}  // namespace velostra::test
