/*
 * Loads configuration files in the older formats 1.0 (no version attribute) and 1.1 over fake
 * system tables, and checks what the network section becomes. LegacyNetworkTest supplies two bound
 * Ethernet adapters, and placeholders such as @ETH0@ in the fixtures are replaced with adapter
 * GUID text before loading. The tests cover the values read, how empty entries from old files are
 * skipped when an adapter is restored through netsh and the registry, which missing containers
 * make a file invalid, and which adapters are read at all.
 */
#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "NetworkScenario.h"
// After the network headers: it brings windows.h, which must follow winsock2.h.
#include "ErrorLogTail.h"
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
    // Adapters are added and then bound in that order, so adapters[0] is "Ethernet" with index 12
    // and adapters[1] is "Ethernet 2" with index 7. Id(0) and Id(1) follow the same order.
    void SetUp() override {
        ConfigTest::SetUp();
        pc_.AddAdapter(0x500, L"Ethernet", 12);
        pc_.AddAdapter(0x501, L"Ethernet 2", 7);
        pc_.Bind(pc_.tables->adapters[0]);
        pc_.Bind(pc_.tables->adapters[1]);
    }

    // GUID text of one fake adapter, in the form the configuration files use, for filling the
    // @ETH0@ and @ETH1@ placeholders.
    std::wstring Id(size_t adapter) const { return NetworkScenario::GuidText(pc_.tables->adapters[adapter]); }

    // Fake PC shared by the fixture. Its services go to each Configuration, and the tests read its
    // tables, registry and command runner.
    NetworkScenario pc_;
};

TEST_F(LegacyNetworkTest, Version11ReadsIPv4AsWritten) {
    Configuration configuration(L"C:\\cfg\\", pc_.services);
    // Both placeholders get real adapter GUIDs, so only the fixture's other adapter is unknown to
    // this PC.
    configuration.Load(FixtureConfig(L"v11-network.xml", {{L"@ETH0@", Id(0)}, {L"@ETH1@", Id(1)}}));
    const core::NetworkInterfaceWorker* worker = configuration.GetNetworkInterfaceWorker();
    ASSERT_NE(worker, nullptr);
    // The adapter that is not on this PC is left out.
    ASSERT_EQ(worker->GetInterfaces().size(), 2u);

    const Interface& first = *worker->GetInterfaces()[0];
    EXPECT_EQ(first.GetId(), Id(0));
    EXPECT_TRUE(first.GetEnabled());
    // The first adapter gets no IPv6, Wi-Fi or broadband part from this 1.1 file; only IPv4 is
    // filled.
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
    // Each gateway keeps its written mask and metric. The second gateway has only a mask, and its
    // address and metric stay empty and 0.
    EXPECT_EQ(ipv4.gateways, (std::vector<AddressEntry>{{L"192.168.1.1", L"255.255.255.255", 10},
                                                        {L"", L"255.255.255.255", 0}}));
    EXPECT_EQ(ipv4.dnsServers, (std::vector<AddressEntry>{AddressEntry(L"192.168.1.2"), AddressEntry(L"")}));
    EXPECT_EQ(first.GetDnsDomain(), L"corp.example");
    // Dynamic DNS and adapter-name registration are read as plain integers, 2 and 1 for this
    // adapter.
    EXPECT_EQ(first.GetDynamicDnsEnabled(), 2);
    EXPECT_EQ(first.GetRegisterAdapterName(), 1);
    EXPECT_EQ(first.GetTcpipNetbiosOption(), L"DISABLE");
    EXPECT_EQ(first.GetWinsServers(), (std::vector<AddressEntry>{AddressEntry(L"192.168.1.3"), AddressEntry(L""),
                                                                 AddressEntry(L"192.168.1.4")}));

    // Without status the adapter is stored as disabled, its addresses unread.
    const Interface& second = *worker->GetInterfaces()[1];
    EXPECT_FALSE(second.GetEnabled());
    EXPECT_EQ(second.GetIPv4(), nullptr);

    // The single RAS entry keeps its phonebook as separate lines. The first line is the bracketed
    // section header, and the third is the phone number line.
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
    // The machine-wide search list keeps an empty suffix as written.
    EXPECT_EQ(worker->GetSearchList(), (std::vector<std::wstring>{L"corp.example", L""}));
    // No WinHTTP settings come from this fixture, so the buffer has size 0.
    EXPECT_EQ(worker->GetWinHttpSettings().GetSize(), 0u);
}

TEST_F(LegacyNetworkTest, Version10ReadsAdaptersAndTheFirstSearchList) {
    Configuration configuration(L"C:\\cfg\\", pc_.services);
    // The second adapter is named by its interface index 7 instead of a GUID, and it is still
    // matched to the adapter with that index.
    configuration.Load(FixtureConfig(L"v10-network.xml", {{L"@ETH0@", Id(0)}, {L"@ETH1_INDEX@", L"7"}}));
    const core::NetworkInterfaceWorker* worker = configuration.GetNetworkInterfaceWorker();
    ASSERT_NE(worker, nullptr);
    ASSERT_EQ(worker->GetInterfaces().size(), 2u);

    const Interface& first = *worker->GetInterfaces()[0];
    EXPECT_TRUE(first.GetEnabled());  // 1.0 has no status: always enabled
    ASSERT_NE(first.GetIPv4(), nullptr);
    EXPECT_EQ(first.GetIPv6(), nullptr);
    EXPECT_EQ(first.GetIPv4()->connectivity, L"SUBNET");
    // Empty values are kept as written.
    EXPECT_EQ(first.GetIPv4()->addresses, (std::vector<AddressEntry>{{L"192.168.1.10", L"255.255.255.0", 0},
                                                                     {L"192.168.1.11", L"", 0}}));
    // Entries keep file order: the empty gateway comes first, and the gateway with metric 5 comes
    // second.
    EXPECT_EQ(first.GetIPv4()->gateways, (std::vector<AddressEntry>{{L"", L"255.255.255.255", 0},
                                                                    {L"192.168.1.1", L"255.255.255.255", 5}}));
    EXPECT_EQ(first.GetIPv4()->dnsServers,
              (std::vector<AddressEntry>{AddressEntry(L""), AddressEntry(L"192.168.1.2")}));
    EXPECT_EQ(first.GetDnsDomain(), L"a.example");
    EXPECT_EQ(first.GetTcpipNetbiosOption(), L"ENABLE");
    EXPECT_EQ(first.GetWinsServers(), (std::vector<AddressEntry>{AddressEntry(L""), AddressEntry(L"192.168.1.3")}));

    // "7" is the interface index of the second adapter.
    const Interface& second = *worker->GetInterfaces()[1];
    EXPECT_EQ(second.GetId(), Id(1));
    ASSERT_NE(second.GetIPv4(), nullptr);
    // The second adapter uses DHCP and has no static addresses.
    EXPECT_EQ(second.GetIPv4()->dhcp, 1);
    EXPECT_TRUE(second.GetIPv4()->addresses.empty());
    EXPECT_EQ(second.GetDnsDomain(), L"b.example");

    // The first adapter with suffixes supplies the machine-wide list.
    EXPECT_EQ(worker->GetSearchList(), (std::vector<std::wstring>{L"a.example", L"b.example"}));
    EXPECT_TRUE(worker->GetEnableDns());
    EXPECT_FALSE(worker->GetEnableLmHosts());
    EXPECT_TRUE(worker->GetRasEntries().empty());
}

// Old files kept empty gateways, servers and masks. Each such entry is left
// out of the restore with a log line of its own; everything else of the
// adapter is applied, and the WINS servers after an empty one are kept.
TEST_F(LegacyNetworkTest, EmptyEntriesAreSkippedAndTheRestOfTheAdapterIsRestored) {
    // One legacy format per case: the expected netsh command lines, the registry values after the
    // restore, and the skip lines the log must hold. Skip lines number entries by their position
    // in the file, starting at 1.
    struct Case {
        const char* what;
        const wchar_t* fixture;
        std::map<std::wstring, std::wstring> replacements;
        std::vector<std::wstring> netsh;
        const wchar_t* domain;
        DWORD netbiosOptions;
        std::vector<std::wstring> wins;
        std::vector<std::wstring> skipped;
    } cases[] = {
        {"1.1", L"v11-network.xml", {{L"@ETH0@", Id(0)}, {L"@ETH1@", Id(1)}},
         {L"interface set interface  admin=\"ENABLED\" name=\"Ethernet\"",
          L"interface ipv4 set address  address=\"192.168.1.10\" gateway=\"none\" mask=\"255.255.255.0\" "
          L"name=\"Ethernet\" source=\"static\"",
          L"interface ipv4 add route  interface=\"Ethernet\" metric=\"10\" nexthop=\"192.168.1.1\" "
          L"prefix=\"0.0.0.0/0\" publish=\"yes\"",
          L"interface ipv4 set dnsservers  address=\"192.168.1.2\" name=\"Ethernet\" source=\"static\" "
          L"validate=\"no\""},
         L"corp.example", 2, {L"192.168.1.3", L"192.168.1.4"},
         {L"Ethernet: IPv4 address 2 [192.168.1.11] has no subnet mask and is skipped.",
          L"Ethernet: IPv4 gateway 2 has no address and is skipped.",
          L"Ethernet: IPv4 DNS server 2 has no address and is skipped.",
          L"Ethernet: WINS server 2 has no address and is skipped."}},
        {"1.0", L"v10-network.xml", {{L"@ETH0@", Id(0)}, {L"@ETH1_INDEX@", L"7"}},
         {L"interface set interface  admin=\"ENABLED\" name=\"Ethernet\"",
          L"interface ipv4 set address  address=\"192.168.1.10\" gateway=\"none\" mask=\"255.255.255.0\" "
          L"name=\"Ethernet\" source=\"static\"",
          L"interface ipv4 add route  interface=\"Ethernet\" metric=\"5\" nexthop=\"192.168.1.1\" "
          L"prefix=\"0.0.0.0/0\" publish=\"yes\"",
          L"interface ipv4 set dnsservers  address=\"192.168.1.2\" name=\"Ethernet\" source=\"static\" "
          L"validate=\"no\""},
         L"a.example", 1, {L"192.168.1.3"},
         {L"Ethernet: IPv4 address 2 [192.168.1.11] has no subnet mask and is skipped.",
          L"Ethernet: IPv4 gateway 1 has no address and is skipped.",
          L"Ethernet: IPv4 DNS server 1 has no address and is skipped.",
          L"Ethernet: WINS server 1 has no address and is skipped."}},
    };
    // Only the first adapter is restored. It is marked as down, so the restore must send the admin
    // ENABLED command, which is the first expected netsh line.
    FakeAdapter& ethernet = pc_.tables->adapters[0];
    ethernet.admin = NET_IF_ADMIN_STATUS_DOWN;
    // Registry keys of this adapter's TCP/IP and NetBT settings, which the restore writes and the
    // test reads back.
    const std::wstring tcpip = NetworkScenario::TcpipKey(ethernet);
    const std::wstring netbt = NetworkScenario::NetBTKey(ethernet);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no recorded commands and with stale registry values (old domain,
        // options 0, one WINS server). That way each expected value can only have come from this
        // restore.
        pc_.runner->commandLines.clear();
        pc_.registry.SetString(tcpip, L"Domain", L"old.example");
        pc_.registry.SetDword(netbt, L"NetbiosOptions", 0);
        pc_.registry.SetMultiString(netbt, L"NameServerList", {L"10.9.9.9"});
        Configuration configuration(L"C:\\cfg\\", pc_.services);
        configuration.Load(FixtureConfig(c.fixture, c.replacements));
        Interface& adapter = *configuration.GetNetworkInterfaceWorker()->GetInterfaces()[0];
        ErrorLogTail log;

        adapter.SaveSystemConfiguration();

        // Only the non-empty entries reach netsh. For 1.1, the second address, gateway and DNS
        // server are dropped. For 1.0, the empty first gateway and first DNS server are dropped,
        // and the gateway sent is the one with metric 5.
        EXPECT_EQ(pc_.runner->NetshArguments(), c.netsh);
        EXPECT_EQ(RegistryScratch::ReadString(tcpip, L"Domain"), c.domain);
        EXPECT_EQ(RegistryScratch::ReadDword(netbt, L"NetbiosOptions"), c.netbiosOptions);
        // WINS servers after an empty one are still written. 1.1 gives .3 and .4, and 1.0 gives
        // only .3 after its empty first entry.
        EXPECT_EQ(RegistryScratch::ReadMultiString(netbt, L"NameServerList"), c.wins);
        std::vector<std::wstring> skipped;
        // Keeps only log entries that contain "skipped", so other restore messages do not affect
        // the comparison.
        for (const std::wstring& entry : log.Entries()) {
            if (entry.find(L"skipped") != std::wstring::npos) {
                skipped.push_back(entry);
            }
        }
        std::vector<std::wstring> expected;
        for (const std::wstring& line : c.skipped) {
            // Each expected line gets the method tag that the log puts in front of every entry.
            expected.push_back(L"<Interface::SaveSystemConfiguration> " + line);
        }
        // On a mismatch, the whole new log text is printed for diagnosis.
        EXPECT_EQ(skipped, expected) << log.NewText();
    }
}

// Each case lacks one container the reader requires, or has a gateway metric that is not a number.
// Loading must throw InvalidFormatException and leave the configuration without a network worker.
TEST_F(LegacyNetworkTest, MissingRequiredContainersMakeTheFileInvalid) {
    struct Case {
        const char* what;
        std::wstring xml;
    };
    // Opening text down to the inside of an Interface element. The 1.0 form has no version and no
    // status. The 1.1 form says status='TRUE', because a disabled 1.1 adapter would not be read at
    // all (see the next test).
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
        // A failed load leaves no partly built worker behind.
        EXPECT_EQ(configuration.GetNetworkInterfaceWorker(), nullptr);
    }
}

TEST_F(LegacyNetworkTest, ADisabledOrUnknownAdapterNeedsNoContainers) {
    // Nothing of a disabled 1.1 adapter or of an adapter not on this PC is read.
    Configuration configuration(L"C:\\cfg\\", pc_.services);
    // Three adapters: Id(0) disabled and holding an empty WINS element that would be invalid if
    // read, a 9-character GUID prefix that matches no adapter, and an empty id.
    configuration.Load(WriteConfig(L"config-legacy-lenient",
                                   L"<Velostra version='1.1'><NetworkInterface>"
                                   L"<Interface id='" + Id(0) + L"' status='FALSE'><WINS/></Interface>"
                                   L"<Interface id='" + Id(0).substr(0, 9) + L"' status='TRUE'/>"
                                   L"<Interface id='' status='TRUE'/>"
                                   L"</NetworkInterface></Velostra>"));
    ASSERT_NE(configuration.GetNetworkInterfaceWorker(), nullptr);
    // Only the known but disabled adapter is kept, with enabled left false.
    ASSERT_EQ(configuration.GetNetworkInterfaceWorker()->GetInterfaces().size(), 1u);
    EXPECT_FALSE(configuration.GetNetworkInterfaceWorker()->GetInterfaces()[0]->GetEnabled());
}

}  // namespace
}  // namespace velostra::test
