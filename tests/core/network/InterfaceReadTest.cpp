/*
 * Checks how Interface reads an adapter's status, type, stored configuration and neighbour MAC
 * addresses, using a NetworkScenario fake that stands in for the system's adapter list, interface
 * table, routes, registry and neighbour lookups. Each test builds its own scenario, adds and binds
 * fake adapters, seeds their fields, routes and registry values, and then builds an Interface from
 * an identity the scenario's Worker reports. The assertions pin down which inputs count and which
 * are ignored: leased addresses, DHCP gateways, another adapter's routes, or a disabled or mobile
 * broadband adapter.
 */
#include <gtest/gtest.h>

#include "NetworkScenario.h"
// After the network headers: it brings windows.h, which must follow winsock2.h.
#include "ErrorLogTail.h"
#include "core/network/MbnAdapter.h"
#include "foundation/Exception.h"

using namespace velostra;
using namespace velostra::core;
using velostra::test::FakeAdapter;
using velostra::test::FakeRoute;
using velostra::test::FakeUnicast;
using velostra::test::NetworkScenario;

namespace {

// One row of the status table: the conditions the fake adapter meets and the status GetStatus must
// give for them.
struct StatusCase {
    const char* what;
    // False makes the interface table give the adapter a new index after the Interface has been
    // built, so the Interface's index no longer matches any entry.
    bool inTable;
    // Whether the adapter appears in the adapter-address list.
    bool listed;
    int boundTo;  // 0 none, 4 IPv4 linkage, 6 IPv6 linkage
    NET_IF_ADMIN_STATUS admin;
    NET_IF_MEDIA_CONNECT_STATE media;
    InterfaceStatus expected;
};

// Per the table, admin down gives Disabled even with media connected. A missing binding,
// adapter-address entry or table entry gives NotPresent. Otherwise the media state decides
// Connected, Disconnected or Unknown, and either the IPv4 or the IPv6 linkage is enough.
TEST(InterfaceStatusTest, FollowsTableBindingAndState) {
    const StatusCase cases[] = {
        {"connected", true, true, 4, NET_IF_ADMIN_STATUS_UP, MediaConnectStateConnected, InterfaceStatus_Connected},
        {"bound to IPv6 only", true, true, 6, NET_IF_ADMIN_STATUS_UP, MediaConnectStateConnected,
         InterfaceStatus_Connected},
        {"cable out", true, true, 4, NET_IF_ADMIN_STATUS_UP, MediaConnectStateDisconnected,
         InterfaceStatus_Disconnected},
        {"state unknown", true, true, 4, NET_IF_ADMIN_STATUS_UP, MediaConnectStateUnknown, InterfaceStatus_Unknown},
        {"administratively down", true, true, 4, NET_IF_ADMIN_STATUS_DOWN, MediaConnectStateConnected,
         InterfaceStatus_Disabled},
        {"up but bound to neither", true, true, 0, NET_IF_ADMIN_STATUS_UP, MediaConnectStateConnected,
         InterfaceStatus_NotPresent},
        {"no adapter-address entry", true, false, 4, NET_IF_ADMIN_STATUS_UP, MediaConnectStateConnected,
         InterfaceStatus_NotPresent},
        {"gone from the interface table", false, true, 4, NET_IF_ADMIN_STATUS_UP, MediaConnectStateConnected,
         InterfaceStatus_NotPresent},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh scenario per row, so adapters and bindings from one case cannot affect the next.
        NetworkScenario pc;
        // The adapter gets index 7; the identity read below carries that index.
        FakeAdapter& adapter = pc.AddAdapter(0x100, L"Ethernet", 7);
        adapter.listed = c.listed;
        adapter.admin = c.admin;
        adapter.media = c.media;
        if (c.boundTo != 0) {
            pc.Bind(adapter, c.boundTo == 4 ? test::kTcpipLinkage : test::kTcpip6Linkage);
        }
        // The identity is taken before any index change, so the Interface keeps index 7 even in
        // the case that moves the table entry to 8.
        InterfaceIdentity identity = pc.Worker().GetSystemInterfaces().at(0);
        Interface iface(&pc.Worker(), identity);
        // This has to happen after the Interface is built; changing it earlier would make
        // GetSystemInterfaces report index 8 and the lookup would still match.
        if (!c.inTable) {
            pc.tables->adapters[0].index = 8;  // the adapter went away and another took a new index
        }
        EXPECT_EQ(c.expected, iface.GetStatus());
    }
}

// One row of the type table: the adapter's flags, media and hardware-address length, with the type
// expected.
struct TypeCase {
    const char* what;
    bool hardware;
    bool filter;
    NDIS_MEDIUM medium;
    NDIS_PHYSICAL_MEDIUM physical;
    // Zero means the adapter has no hardware address.
    ULONG macLength;
    InterfaceType expected;
};

// Per the table, filter adapters give Other even over Wi-Fi. Hardware adapters take their type
// from the physical medium, or from IP medium over wireless WAN for mobile broadband. Virtual
// adapters count as Ethernet only with 802.3 medium and a non-empty MAC.
TEST(InterfaceTypeTest, FollowsFlagsAndMedium) {
    const TypeCase cases[] = {
        {"wired card", true, false, NdisMedium802_3, NdisPhysicalMedium802_3, 6, InterfaceType_Ethernet},
        {"wireless card", true, false, NdisMedium802_3, NdisPhysicalMediumNative802_11, 6, InterfaceType_WiFi},
        {"mobile broadband", true, false, NdisMediumIP, NdisPhysicalMediumWirelessWan, 0,
         InterfaceType_MobileBroadband},
        {"hardware of another medium", true, false, NdisMediumWan, NdisPhysicalMediumUnspecified, 6,
         InterfaceType_Other},
        {"virtual Ethernet", false, false, NdisMedium802_3, NdisPhysicalMediumUnspecified, 6,
         InterfaceType_Ethernet},
        {"virtual without MAC", false, false, NdisMedium802_3, NdisPhysicalMediumUnspecified, 0,
         InterfaceType_Other},
        {"filter over Wi-Fi", true, true, NdisMedium802_3, NdisPhysicalMediumNative802_11, 6, InterfaceType_Other},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.what);
        NetworkScenario pc;
        FakeAdapter& adapter = pc.AddAdapter(0x110, L"Adapter", 3);
        adapter.hardware = c.hardware;
        adapter.filter = c.filter;
        adapter.medium = c.medium;
        adapter.physical = c.physical;
        adapter.macLength = c.macLength;
        Interface iface(&pc.Worker(), pc.Worker().GetSystemInterfaces().at(0));
        EXPECT_EQ(c.expected, iface.GetInterfaceType());
    }
    // In an empty scenario, index 99 matches no adapter, and the expected result is Unknown rather
    // than an exception.
    NetworkScenario empty;
    Interface unknown(&empty.Worker(), InterfaceIdentity(L"None", Guid(test::MakeGuid(0x111)), 99));
    EXPECT_EQ(InterfaceType_Unknown, unknown.GetInterfaceType());
}

class InterfaceLoadTest : public ::testing::Test {
protected:
    // Adds one adapter with index 12 and binds it with Bind's default linkage; the route rows in
    // the tests use index 12 to target it.
    FakeAdapter& Ethernet() {
        FakeAdapter& adapter = pc.AddAdapter(0x200, L"Ethernet", 12);
        pc.Bind(adapter);
        return adapter;
    }

    NetworkScenario pc;
};

// Only manual addresses with the infinite lifetime 0xFFFFFFFF are kept. Gateways are manual
// default routes (prefix length 0) on this adapter's index that DhcpDefaultGateway does not list,
// each kept with its metric. Registry values fill DNS, domain, registration and NetBIOS settings.
TEST_F(InterfaceLoadTest, ReadsManualAddressesGatewaysAndServers) {
    FakeAdapter& adapter = Ethernet();
    adapter.ipv6 = true;
    // Each row holds family, address, prefix length, prefix origin and valid lifetime.
    adapter.unicast = {
        {AF_INET, L"192.168.5.20", 24, IpPrefixOriginDhcp, 86400},        // leased: not stored
        {AF_INET, L"192.168.5.30", 16, IpPrefixOriginManual, 0xFFFFFFFF},  // the one to keep
        {AF_INET, L"192.168.5.40", 24, IpPrefixOriginManual, 3600},        // manual but expiring
        {AF_INET6, L"fe80::1234", 64, IpPrefixOriginWellKnown, 0xFFFFFFFF},
        {AF_INET6, L"2001:db8::5", 48, IpPrefixOriginManual, 0xFFFFFFFF},
    };
    // Each row holds interface index, family, next hop, prefix length, route origin and metric.
    pc.tables->routes = {
        {12, AF_INET, L"192.168.5.1", 0, NlroManual, 10},
        {12, AF_INET, L"192.168.5.254", 0, NlroManual, 20},  // handed out by DHCP
        {12, AF_INET, L"192.168.5.2", 24, NlroManual, 5},    // not a default route
        {12, AF_INET, L"192.168.5.3", 0, NlroDHCP, 5},       // not manual
        {13, AF_INET, L"10.9.9.9", 0, NlroManual, 5},        // another adapter
        {12, AF_INET6, L"2001:db8::1", 0, NlroManual, 256},
    };
    std::wstring tcpip = NetworkScenario::TcpipKey(adapter);
    pc.registry.SetMultiString(tcpip, L"DhcpDefaultGateway", {L"192.168.5.254"});
    // A comma-separated value is split into one DNS server entry per address.
    pc.registry.SetString(tcpip, L"NameServer", L"10.0.0.1,10.0.0.2");
    pc.registry.SetString(tcpip, L"Domain", L"corp.example");
    // DhcpDomain differs from Domain here, so Domain is reported. The DHCP test sets both equal
    // and expects an empty result.
    pc.registry.SetString(tcpip, L"DhcpDomain", L"dhcp.example");
    // RegistrationEnabled 0 is expected to read back as 2 from GetDynamicDnsEnabled, and an absent
    // value as 1 (see the DHCP test).
    pc.registry.SetDword(tcpip, L"RegistrationEnabled", 0);
    pc.registry.SetDword(tcpip, L"RegisterAdapterName", 1);
    pc.registry.SetString(NetworkScenario::Tcpip6Key(adapter), L"NameServer", L"2001:db8::53");
    // NetbiosOptions 2 maps to "DISABLE"; the full mapping is tested below.
    pc.registry.SetDword(NetworkScenario::NetBTKey(adapter), L"NetbiosOptions", 2);
    pc.registry.SetMultiString(NetworkScenario::NetBTKey(adapter), L"NameServerList", {L"10.0.0.7", L"10.0.0.8"});

    Interface& iface = pc.Add(adapter);
    iface.LoadSystemConfiguration();

    EXPECT_TRUE(iface.GetEnabled());
    ASSERT_NE(nullptr, iface.GetIPv4());
    const IPSettings& v4 = *iface.GetIPv4();
    EXPECT_EQ(0, v4.dhcp);
    EXPECT_EQ(L"SUBNET", v4.connectivity);
    // Of the IPv4 rows, only .30 is manual with an infinite lifetime, and its prefix 16 is written
    // as the mask 255.255.0.0. IPv6 keeps the prefix length as text ("48") and drops the
    // well-known link-local row.
    EXPECT_EQ((std::vector<AddressEntry>{{L"192.168.5.30", L"255.255.0.0"}}), v4.addresses);
    EXPECT_EQ((std::vector<AddressEntry>{{L"192.168.5.1", L"", 10}}), v4.gateways);
    EXPECT_EQ((std::vector<AddressEntry>{AddressEntry(L"10.0.0.1"), AddressEntry(L"10.0.0.2")}), v4.dnsServers);
    ASSERT_NE(nullptr, iface.GetIPv6());
    const IPSettings& v6 = *iface.GetIPv6();
    EXPECT_EQ(0, v6.dhcp);
    EXPECT_EQ((std::vector<AddressEntry>{{L"2001:db8::5", L"48"}}), v6.addresses);
    EXPECT_EQ((std::vector<AddressEntry>{{L"2001:db8::1", L"", 256}}), v6.gateways);
    EXPECT_EQ((std::vector<AddressEntry>{AddressEntry(L"2001:db8::53")}), v6.dnsServers);
    EXPECT_EQ(L"corp.example", iface.GetDnsDomain());
    EXPECT_EQ(2, iface.GetDynamicDnsEnabled());
    EXPECT_EQ(1, iface.GetRegisterAdapterName());
    EXPECT_EQ(L"DISABLE", iface.GetTcpipNetbiosOption());
    EXPECT_EQ((std::vector<AddressEntry>{AddressEntry(L"10.0.0.7"), AddressEntry(L"10.0.0.8")}),
              iface.GetWinsServers());
    // A plain Ethernet adapter carries neither Wi-Fi nor mobile broadband settings.
    EXPECT_EQ(nullptr, iface.GetWiFi());
    EXPECT_EQ(nullptr, iface.GetMbn());
}

// A leased address sets dhcp to 1 but is not stored. Without adapter.ipv6 set, no IPv6 settings
// are read.
TEST_F(InterfaceLoadTest, DhcpAdapterWithPlainRegistryValues) {
    FakeAdapter& adapter = Ethernet();
    adapter.unicast = {{AF_INET, L"10.1.1.5", 24, IpPrefixOriginDhcp, 86400}};
    std::wstring tcpip = NetworkScenario::TcpipKey(adapter);
    pc.registry.SetString(tcpip, L"NameServer", L"");
    pc.registry.SetString(tcpip, L"Domain", L"same.example");
    pc.registry.SetString(tcpip, L"DhcpDomain", L"same.example");
    pc.registry.SetDword(tcpip, L"RegisterAdapterName", 5);

    Interface& iface = pc.Add(adapter);
    iface.LoadSystemConfiguration();

    ASSERT_NE(nullptr, iface.GetIPv4());
    EXPECT_EQ(1, iface.GetIPv4()->dhcp);
    EXPECT_TRUE(iface.GetIPv4()->addresses.empty());
    EXPECT_EQ(nullptr, iface.GetIPv6());
    // An empty value is one empty server, as the system writes it back.
    EXPECT_EQ((std::vector<AddressEntry>{AddressEntry(L"")}), iface.GetIPv4()->dnsServers);
    // Domain equal to DhcpDomain reads as no configured domain.
    EXPECT_EQ(L"", iface.GetDnsDomain());
    // No RegistrationEnabled value reads as 1.
    EXPECT_EQ(1, iface.GetDynamicDnsEnabled());
    // A RegisterAdapterName of 5 reads back as 0, not as true or 5.
    EXPECT_EQ(0, iface.GetRegisterAdapterName());
}

// The same Interface is reloaded for each value, so each load must overwrite the previous option.
// Out-of-range 7 maps like 1, to "ENABLE".
TEST_F(InterfaceLoadTest, NetbiosOptionsMapping) {
    FakeAdapter& adapter = Ethernet();
    const std::pair<DWORD, const wchar_t*> cases[] = {
        {0, L"ENABLE_VIA_DHCP"}, {1, L"ENABLE"}, {2, L"DISABLE"}, {7, L"ENABLE"}};
    Interface& iface = pc.Add(adapter);
    for (const auto& [value, expected] : cases) {
        pc.registry.SetDword(NetworkScenario::NetBTKey(adapter), L"NetbiosOptions", value);
        iface.LoadSystemConfiguration();
        EXPECT_EQ(expected, iface.GetTcpipNetbiosOption()) << value;
    }
}

// An empty NetBT key leaves NetBIOS at "ENABLE" with no WINS servers, and the IPv4 settings are
// still read.
TEST_F(InterfaceLoadTest, NetBTKeyWithoutValuesKeepsDefaults) {
    FakeAdapter& adapter = Ethernet();
    pc.registry.CreateKey(NetworkScenario::NetBTKey(adapter));
    Interface& iface = pc.Add(adapter);
    iface.LoadSystemConfiguration();
    EXPECT_EQ(L"ENABLE", iface.GetTcpipNetbiosOption());
    EXPECT_TRUE(iface.GetWinsServers().empty());
    EXPECT_NE(nullptr, iface.GetIPv4());
}

// Loading replaces the earlier SetEnabled(true) with the system's admin-down state and skips the
// address settings.
TEST_F(InterfaceLoadTest, DisabledAdapterReadsNothingElse) {
    FakeAdapter& adapter = Ethernet();
    adapter.admin = NET_IF_ADMIN_STATUS_DOWN;
    adapter.unicast = {{AF_INET, L"10.1.1.5", 24, IpPrefixOriginManual, 0xFFFFFFFF}};
    Interface& iface = pc.Add(adapter);
    iface.SetEnabled(true);
    iface.LoadSystemConfiguration();
    EXPECT_FALSE(iface.GetEnabled());
    EXPECT_EQ(nullptr, iface.GetIPv4());
}

// An IP-medium, wireless-WAN adapter gets only its mobile broadband settings; the manual address
// and NameServer value are not read.
TEST_F(InterfaceLoadTest, MobileBroadbandReadsOnlyItsProfile) {
    FakeAdapter& adapter = Ethernet();
    adapter.medium = NdisMediumIP;
    adapter.physical = NdisPhysicalMediumWirelessWan;
    adapter.unicast = {{AF_INET, L"10.1.1.5", 24, IpPrefixOriginManual, 0xFFFFFFFF}};
    pc.registry.SetString(NetworkScenario::TcpipKey(adapter), L"NameServer", L"10.0.0.1");
    Interface& iface = pc.Add(adapter);
    iface.LoadSystemConfiguration();
    EXPECT_TRUE(iface.GetEnabled());
    ASSERT_NE(nullptr, iface.GetMbn());
    EXPECT_EQ(nullptr, iface.GetIPv4());
    EXPECT_EQ(nullptr, iface.GetIPv6());
    EXPECT_TRUE(iface.GetWinsServers().empty());
}

// With no routes at all, the Worker gives no routing table, and loading is expected to leave
// gateways empty rather than fail.
TEST_F(InterfaceLoadTest, NoRoutesMeansNoGateways) {
    FakeAdapter& adapter = Ethernet();
    Interface& iface = pc.Add(adapter);
    iface.LoadSystemConfiguration();
    EXPECT_EQ(nullptr, pc.Worker().GetSystemRoutingTable(true));
    ASSERT_NE(nullptr, iface.GetIPv4());
    EXPECT_TRUE(iface.GetIPv4()->gateways.empty());
}

// The fake's default neighbour answers 00:1a:2b:3c:4d:5e, and the result is lower-case and
// colon-separated. The recorded request must carry the family, the parsed address (first byte 192)
// and a LUID equal to the fake adapter's index.
TEST(InterfaceResolveMacTest, AsksTheNeighbourOnTheAdapter) {
    NetworkScenario pc;
    FakeAdapter& adapter = pc.AddAdapter(0x300, L"Ethernet", 4);
    Interface iface(&pc.Worker(), pc.Worker().GetSystemInterfaces().at(0));

    EXPECT_EQ(L"00:1a:2b:3c:4d:5e", iface.ResolveMacAddress(AF_INET, L"192.168.1.1"));
    ASSERT_EQ(1u, pc.neighbors->asked.size());
    const MIB_IPNET_ROW2& row = pc.neighbors->asked[0];
    EXPECT_EQ(AF_INET, row.Address.si_family);
    EXPECT_EQ(192, reinterpret_cast<const BYTE*>(&row.Address.Ipv4.sin_addr)[0]);
    EXPECT_EQ(adapter.index, row.InterfaceLuid.Value);

    // Changing the fake's answer changes the text. The second request is recorded at asked[1] with
    // family AF_INET6.
    pc.neighbors->mac = {0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54};
    EXPECT_EQ(L"fe:dc:ba:98:76:54", iface.ResolveMacAddress(AF_INET6, L"fe80::1"));
    EXPECT_EQ(AF_INET6, pc.neighbors->asked[1].Address.si_family);
}

// A failing lookup returns the all-zero MAC text and logs one entry with the numeric result;
// ERROR_BAD_NET_NAME shows as 67. An address that does not parse throws instead.
TEST(InterfaceResolveMacTest, SilentNeighbourGivesZerosAndOneLogEntry) {
    NetworkScenario pc;
    pc.AddAdapter(0x301, L"Ethernet", 4);
    Interface iface(&pc.Worker(), pc.Worker().GetSystemInterfaces().at(0));
    pc.neighbors->result = ERROR_BAD_NET_NAME;
    test::ErrorLogTail log;

    EXPECT_EQ(L"00:00:00:00:00:00", iface.ResolveMacAddress(AF_INET, L"10.0.0.1"));
    EXPECT_EQ(log.Entries(),
              std::vector<std::wstring>{L"<Interface::ResolveMacAddress> ResolveIpNetEntry2 (lResult:67)"});

    EXPECT_THROW(iface.ResolveMacAddress(AF_INET, L"10.1"), RuntimeException);
}

// Index 44 matches no adapter in the scenario, so the call throws before any neighbour request is
// made.
TEST(InterfaceResolveMacTest, UnknownAdapterThrows) {
    NetworkScenario pc;
    pc.AddAdapter(0x302, L"Ethernet", 4);
    Interface stray(&pc.Worker(), InterfaceIdentity(L"Stray", Guid(test::MakeGuid(0x3ff)), 44));
    EXPECT_THROW(stray.ResolveMacAddress(AF_INET, L"10.0.0.1"), RuntimeException);
    EXPECT_TRUE(pc.neighbors->asked.empty());
}

}  // namespace
