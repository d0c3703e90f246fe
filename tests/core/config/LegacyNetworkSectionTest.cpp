#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "NetworkScenario.h"
#include "core/config/Configuration.h"
#include "core/network/Interface.h"
#include "core/network/NetworkInterfaceWorker.h"
#include "foundation/Exception.h"

namespace velostra::test {
namespace {

using core::AddressEntry;
using core::Configuration;
using core::Interface;

// Two bound Ethernet adapters of fake system tables: index 12 and 7.
class LegacyNetworkTest : public ConfigTest {
protected:
    void SetUp() override {
        ConfigTest::SetUp();
        pc_.AddAdapter(0x500, L"Ethernet", 12);
        pc_.AddAdapter(0x501, L"Ethernet 2", 7);
        pc_.Bind(pc_.tables->adapters[0]);
        pc_.Bind(pc_.tables->adapters[1]);
    }

    std::wstring Id(size_t adapter) const { return NetworkScenario::GuidText(pc_.tables->adapters[adapter]); }

    NetworkScenario pc_;
};

TEST_F(LegacyNetworkTest, Version11ReadsIPv4AsWritten) {
    Configuration configuration(L"C:\\cfg\\", pc_.services);
    configuration.Load(FixtureConfig(L"v11-network.xml", {{L"@ETH0@", Id(0)}, {L"@ETH1@", Id(1)}}));
    const core::NetworkInterfaceWorker* worker = configuration.GetNetworkInterfaceWorker();
    ASSERT_NE(worker, nullptr);
    // The adapter that is not on this PC is left out.
    ASSERT_EQ(worker->GetInterfaces().size(), 2u);

    const Interface& first = *worker->GetInterfaces()[0];
    EXPECT_EQ(first.GetId(), Id(0));
    EXPECT_TRUE(first.GetEnabled());
    EXPECT_EQ(first.GetIPv6(), nullptr);
    EXPECT_EQ(first.GetWiFi(), nullptr);
    EXPECT_EQ(first.GetMbn(), nullptr);
    ASSERT_NE(first.GetIPv4(), nullptr);
    const core::IPSettings& ipv4 = *first.GetIPv4();
    EXPECT_EQ(ipv4.connectivity, L"SUBNET");
    EXPECT_EQ(ipv4.dhcp, 0);
    // 1.1 keeps entries with empty values, which 1.2 would drop.
    EXPECT_EQ(ipv4.addresses, (std::vector<AddressEntry>{{L"192.168.1.10", L"255.255.255.0", 0},
                                                         {L"192.168.1.11", L"", 0}}));
    EXPECT_EQ(ipv4.gateways, (std::vector<AddressEntry>{{L"192.168.1.1", L"255.255.255.255", 10},
                                                        {L"", L"255.255.255.255", 0}}));
    EXPECT_EQ(ipv4.dnsServers, (std::vector<AddressEntry>{AddressEntry(L"192.168.1.2"), AddressEntry(L"")}));
    EXPECT_EQ(first.GetDnsDomain(), L"corp.example");
    EXPECT_EQ(first.GetDynamicDnsEnabled(), 2);
    EXPECT_EQ(first.GetRegisterAdapterName(), 1);
    EXPECT_EQ(first.GetTcpipNetbiosOption(), L"DISABLE");
    EXPECT_EQ(first.GetWinsServers(), std::vector<AddressEntry>{AddressEntry(L"192.168.1.3")});

    // Without status the adapter is stored as disabled, its addresses unread.
    const Interface& second = *worker->GetInterfaces()[1];
    EXPECT_FALSE(second.GetEnabled());
    EXPECT_EQ(second.GetIPv4(), nullptr);

    ASSERT_EQ(worker->GetRasEntries().size(), 1u);
    const core::RasEntry& entry = worker->GetRasEntries()[0];
    EXPECT_EQ(entry.GetName(), L"Office VPN");
    EXPECT_EQ(entry.GetType(), L"USER");
    EXPECT_EQ(entry.GetConnect(), 0);
    ASSERT_EQ(entry.GetPhoneBookLines().size(), 3u);
    EXPECT_EQ(entry.GetPhoneBookLines()[0], L"[Office VPN]");
    EXPECT_EQ(entry.GetPhoneBookLines()[2], L"PhoneNumber=vpn.example");

    EXPECT_TRUE(worker->GetEnableDns());
    EXPECT_FALSE(worker->GetEnableLmHosts());
    EXPECT_TRUE(worker->GetEnableProxy());
    EXPECT_EQ(worker->GetScopeId(), L"scope");
    EXPECT_EQ(worker->GetSearchList(), (std::vector<std::wstring>{L"corp.example", L""}));
    EXPECT_EQ(worker->GetWinHttpSettings().GetSize(), 0u);
}

TEST_F(LegacyNetworkTest, Version10ReadsAdaptersAndTheFirstSearchList) {
    Configuration configuration(L"C:\\cfg\\", pc_.services);
    configuration.Load(FixtureConfig(L"v10-network.xml", {{L"@ETH0@", Id(0)}, {L"@ETH1_INDEX@", L"7"}}));
    const core::NetworkInterfaceWorker* worker = configuration.GetNetworkInterfaceWorker();
    ASSERT_NE(worker, nullptr);
    ASSERT_EQ(worker->GetInterfaces().size(), 2u);

    const Interface& first = *worker->GetInterfaces()[0];
    EXPECT_TRUE(first.GetEnabled());  // 1.0 has no status: always enabled
    ASSERT_NE(first.GetIPv4(), nullptr);
    EXPECT_EQ(first.GetIPv6(), nullptr);
    EXPECT_EQ(first.GetIPv4()->connectivity, L"SUBNET");
    EXPECT_EQ(first.GetIPv4()->addresses,
              std::vector<AddressEntry>{AddressEntry(L"192.168.1.10", L"255.255.255.0", 0)});
    EXPECT_EQ(first.GetIPv4()->gateways,
              std::vector<AddressEntry>{AddressEntry(L"192.168.1.1", L"255.255.255.255", 5)});
    EXPECT_EQ(first.GetIPv4()->dnsServers, std::vector<AddressEntry>{AddressEntry(L"192.168.1.2")});
    EXPECT_EQ(first.GetDnsDomain(), L"a.example");
    EXPECT_EQ(first.GetTcpipNetbiosOption(), L"ENABLE");
    EXPECT_EQ(first.GetWinsServers(), std::vector<AddressEntry>{AddressEntry(L"192.168.1.3")});

    // "7" is the interface index of the second adapter.
    const Interface& second = *worker->GetInterfaces()[1];
    EXPECT_EQ(second.GetId(), Id(1));
    ASSERT_NE(second.GetIPv4(), nullptr);
    EXPECT_EQ(second.GetIPv4()->dhcp, 1);
    EXPECT_TRUE(second.GetIPv4()->addresses.empty());
    EXPECT_EQ(second.GetDnsDomain(), L"b.example");

    // The first adapter with suffixes supplies the machine-wide list.
    EXPECT_EQ(worker->GetSearchList(), (std::vector<std::wstring>{L"a.example", L"b.example"}));
    EXPECT_TRUE(worker->GetEnableDns());
    EXPECT_FALSE(worker->GetEnableLmHosts());
    EXPECT_TRUE(worker->GetRasEntries().empty());
}

TEST_F(LegacyNetworkTest, MissingRequiredContainersMakeTheFileInvalid) {
    struct Case {
        const char* what;
        std::wstring xml;
    };
    const std::wstring open10 = L"<Velostra><NetworkInterface><Interface id='" + Id(0) + L"'>";
    const std::wstring open11 = L"<Velostra version='1.1'><NetworkInterface><Interface id='" + Id(0) + L"' status='TRUE'>";
    const std::wstring close = L"</Interface></NetworkInterface></Velostra>";
    const Case cases[] = {
        {"1.0 Static without DefaultGateway", open10 + L"<Static/>" + close},
        {"1.0 DNS without DomainSuffix while no list is known", open10 + L"<DNS domain='d'/>" + close},
        {"1.0 gateway metric not a number",
         open10 + L"<Static><DefaultGateway><Gateway ipAddress='1.1.1.1' metric='low'/></DefaultGateway></Static>" + close},
        {"1.1 interface without DefaultGateway", open11 + close},
        {"1.1 DNS without DNSServer", open11 + L"<DefaultGateway/><DNS domain='d'/>" + close},
        {"1.1 WINS without WINSServer", open11 + L"<DefaultGateway/><WINS/>" + close},
        {"1.1 NameResolver without DomainSuffix",
         L"<Velostra version='1.1'><NetworkInterface><NameResolver/></NetworkInterface></Velostra>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Configuration configuration(L"C:\\cfg\\", pc_.services);
        EXPECT_THROW(configuration.Load(WriteConfig(L"config-legacy-network", c.xml)), InvalidFormatException);
        EXPECT_EQ(configuration.GetNetworkInterfaceWorker(), nullptr);
    }
}

TEST_F(LegacyNetworkTest, ADisabledOrUnknownAdapterNeedsNoContainers) {
    // Nothing of a disabled 1.1 adapter or of an adapter not on this PC is read.
    Configuration configuration(L"C:\\cfg\\", pc_.services);
    configuration.Load(WriteConfig(L"config-legacy-lenient",
                                   L"<Velostra version='1.1'><NetworkInterface>"
                                   L"<Interface id='" + Id(0) + L"' status='FALSE'><WINS/></Interface>"
                                   L"<Interface id='" + Id(0).substr(0, 9) + L"' status='TRUE'/>"
                                   L"<Interface id='' status='TRUE'/>"
                                   L"</NetworkInterface></Velostra>"));
    ASSERT_NE(configuration.GetNetworkInterfaceWorker(), nullptr);
    ASSERT_EQ(configuration.GetNetworkInterfaceWorker()->GetInterfaces().size(), 1u);
    EXPECT_FALSE(configuration.GetNetworkInterfaceWorker()->GetInterfaces()[0]->GetEnabled());
}

}  // namespace
}  // namespace velostra::test
