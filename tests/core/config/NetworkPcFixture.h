#pragma once
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "NetworkScenario.h"
#include "TestFiles.h"
#include "core/network/MbnObjectFactory.h"
#include "core/network/NeighborResolver.h"
#include "core/network/RadioSwitch.h"
#include "core/network/WlanService.h"

namespace velostra::test {

// The configuration root of this test program, a scratch folder of its own;
// set up on the first call, before anything writes the error log.
const std::wstring& ConfigRoot();

// A default route (prefix length 0) unless said otherwise.
struct RouteRow {
    NET_IFINDEX index;
    int family;
    std::wstring nextHop;
    UINT8 prefixLength = 0;
    BOOLEAN immortal = TRUE;
};

// Interface tables of the scenario plus a routing table given row by row.
class RoutingTables : public FakeNetworkTables {
public:
    std::vector<RouteRow> rows;
    bool failRoutingTable = false;
    std::shared_ptr<const MIB_IPFORWARD_TABLE2> ReadRoutingTable() override;
};

// MAC addresses by neighbour address text; unknown neighbours do not answer.
class MacTable : public core::NeighborResolver {
public:
    std::map<std::wstring, std::vector<UCHAR>> macs;
    DWORD Resolve(MIB_IPNET_ROW2& row) override;
};

// The WLAN service with the given adapters connected (SSID) or not (empty).
class FakeWlan : public core::WlanService {
public:
    std::map<std::wstring, std::string> ssids;  // by GUID text
    DWORD openResult = ERROR_SUCCESS;
    DWORD OpenSession(std::unique_ptr<core::WlanSession>& session) override;
};

class NoRadio : public core::RadioSwitch {
public:
    bool IsAvailable() override { return false; }
    HRESULT GetState(const std::wstring&, State&) override { return E_NOTIMPL; }
    HRESULT SetState(const std::wstring&, State) override { return E_NOTIMPL; }
};

// A mobile-broadband service whose adapters are connected with a profile
// (or, with an empty name, not activated); profile XML is not available.
class FakeMbnService : public core::MbnObjectFactory {
public:
    std::map<std::wstring, std::wstring> profiles;  // by GUID text
    HRESULT CreateInstance(REFCLSID clsid, REFIID iid, void** object) override;
};

// This PC: four bound adapters (Ethernet 12, Wi-Fi 13, Cellular 14, Spare 15)
// and a fifth GUID that it does not have, with every service faked.
class NetworkPc {
public:
    NetworkPc();

    static std::wstring Id(unsigned long number);
    static constexpr unsigned long kEthernet = 0xC0F1, kWiFi = 0xC0F2, kCellular = 0xC0F3, kSpare = 0xC0F4,
                                   kAbsent = 0xC0F5;

    NetworkScenario scenario;
    std::shared_ptr<RoutingTables> tables = std::make_shared<RoutingTables>();
    std::shared_ptr<MacTable> neighbors = std::make_shared<MacTable>();
    std::shared_ptr<FakeWlan> wlan = std::make_shared<FakeWlan>();
    std::shared_ptr<FakeMbnService> mbn = std::make_shared<FakeMbnService>();
    core::NetworkServices& services;
};

}  // namespace velostra::test
