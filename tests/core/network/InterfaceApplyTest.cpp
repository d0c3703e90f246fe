/*
 * Checks how Interface::SaveSystemConfiguration applies stored settings. The NetworkScenario
 * records each netsh command line instead of running it, and holds scratch registry keys. Each
 * test binds a FakeAdapter, builds an Interface for it, stores settings, saves, and then compares
 * the recorded netsh arguments in order, or the registry values. exitCodeFor lets a test make
 * chosen commands fail. It decides how many route deletions run, and whether the failure path logs
 * the command or throws. Other tests check that invalid stored values and missing adapters stop
 * the save before any command runs.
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
using velostra::test::FakeUnicast;
using velostra::test::NetworkScenario;
using velostra::test::RegistryScratch;
using Lines = std::vector<std::wstring>;

namespace {

class InterfaceApplyTest : public ::testing::Test {
protected:
    // Adds adapter 0x500 with alias "Ethernet" and interface index 12 to the test's pc and binds
    // it. The alias is the name that the netsh lines quote.
    FakeAdapter& Ethernet() {
        FakeAdapter& adapter = pc.AddAdapter(0x500, L"Ethernet", 12);
        pc.Bind(adapter);
        return adapter;
    }

    // Enables the chosen family, sets dhcp = 1 on its settings, and returns them so a test can add
    // DNS servers. v6 selects IPv6 instead of IPv4.
    static IPSettings& Dhcp(Interface& iface, bool v6 = false) {
        v6 ? iface.EnableIPv6(true) : iface.EnableIPv4(true);
        IPSettings& settings = v6 ? *iface.GetIPv6() : *iface.GetIPv4();
        settings.dhcp = 1;
        return settings;
    }

    NetworkScenario pc;
};

TEST_F(InterfaceApplyTest, EnablingAndDisabling) {
    struct Case {
        const char* what;
        bool stored;
        NET_IF_ADMIN_STATUS admin;
        Lines expected;
    } cases[] = {
        {"stored disabled, already disabled", false, NET_IF_ADMIN_STATUS_DOWN, {}},
        {"stored disabled, adapter up", false, NET_IF_ADMIN_STATUS_UP,
         {L"interface set interface  admin=\"DISABLED\" name=\"Ethernet\""}},
        {"stored enabled, adapter disabled", true, NET_IF_ADMIN_STATUS_DOWN,
         {L"interface set interface  admin=\"ENABLED\" name=\"Ethernet\"",
          L"interface ipv4 set address  gateway=\"none\" name=\"Ethernet\" source=\"dhcp\"",
          L"interface ipv4 set dnsservers  name=\"Ethernet\" source=\"dhcp\" validate=\"no\""}},
    };
    // Each case uses its own scenario, so recorded lines do not pile up across cases.
    for (const Case& c : cases) {
        // The cases show that a disabled interface gets at most the disable command and no address
        // or DNS commands. An enabled one gets the enable command first, then its IPv4 DHCP
        // settings; no IPv6 lines appear because IPv6 is not enabled.
        SCOPED_TRACE(c.what);
        NetworkScenario scenario;
        FakeAdapter& adapter = scenario.AddAdapter(0x501, L"Ethernet", 3);
        adapter.admin = c.admin;
        scenario.Bind(adapter);
        Interface& iface = scenario.Add(adapter);
        iface.SetEnabled(c.stored);
        Dhcp(iface);
        iface.SaveSystemConfiguration();
        EXPECT_EQ(c.expected, scenario.runner->NetshArguments());
    }
}

// The first address uses "set address" with source=static and gateway=none, and later addresses
// use "add address". Each gateway becomes a default route with its own metric. DNS servers follow
// the same set-then-add pattern. In every expected line the keys appear in alphabetical order,
// after two spaces.
TEST_F(InterfaceApplyTest, StaticIPv4WithGatewaysAndDnsServers) {
    Interface& iface = pc.Add(Ethernet());
    iface.SetEnabled(true);
    iface.EnableIPv4(true);
    IPSettings& v4 = *iface.GetIPv4();
    v4.addresses = {{L"192.168.1.10", L"255.255.255.0"}, {L"192.168.1.11", L"255.255.0.0"}};
    v4.gateways = {{L"192.168.1.1", L"", 10}, {L"192.168.1.2", L"", 20}};
    v4.dnsServers = {AddressEntry(L"10.0.0.1"), AddressEntry(L"10.0.0.2")};
    iface.SaveSystemConfiguration();
    EXPECT_EQ((Lines{
                  L"interface ipv4 set address  address=\"192.168.1.10\" gateway=\"none\" mask=\"255.255.255.0\" "
                  L"name=\"Ethernet\" source=\"static\"",
                  L"interface ipv4 add address  address=\"192.168.1.11\" mask=\"255.255.0.0\" name=\"Ethernet\"",
                  L"interface ipv4 add route  interface=\"Ethernet\" metric=\"10\" nexthop=\"192.168.1.1\" "
                  L"prefix=\"0.0.0.0/0\" publish=\"yes\"",
                  L"interface ipv4 add route  interface=\"Ethernet\" metric=\"20\" nexthop=\"192.168.1.2\" "
                  L"prefix=\"0.0.0.0/0\" publish=\"yes\"",
                  L"interface ipv4 set dnsservers  address=\"10.0.0.1\" name=\"Ethernet\" source=\"static\" "
                  L"validate=\"no\"",
                  L"interface ipv4 add dnsservers  address=\"10.0.0.2\" name=\"Ethernet\" validate=\"no\"",
              }),
              pc.runner->NetshArguments());
    // Every command must run with the scenario's tool timeout.
    for (DWORD timeout : pc.runner->timeouts) {
        EXPECT_EQ(pc.services.toolTimeoutMs, timeout);
    }
}

TEST_F(InterfaceApplyTest, IPv6ReplacesAddressesAndDefaultRoutes) {
    FakeAdapter& adapter = Ethernet();
    adapter.ipv6 = true;
    adapter.unicast = {{AF_INET6, L"fe80::99", 64, IpPrefixOriginWellKnown, 0xFFFFFFFF},
                       {AF_INET, L"10.0.0.5", 24, IpPrefixOriginDhcp, 600},
                       {AF_INET6, L"2001:db8::77", 64, IpPrefixOriginDhcp, 600}};
    Interface& iface = pc.Add(adapter);
    iface.SetEnabled(true);
    iface.EnableIPv6(true);
    IPSettings& v6 = *iface.GetIPv6();
    v6.addresses = {{L"2001:db8::10", L"64"}};
    v6.gateways = {{L"2001:db8::1", L"", 256}};
    v6.dnsServers = {AddressEntry(L"2001:db8::53")};
    // Three default routes to remove: the fourth deletion finds none.
    int deletions = 0;
    pc.runner->exitCodeFor = [&](const std::wstring& line) -> DWORD {
        // The && short-circuit increments the counter only for route deletions. The first three
        // succeed and the fourth returns 1, which ends the deletion loop after four lines.
        return line.find(L"ipv6 delete route") != std::wstring::npos && ++deletions > 3 ? 1 : 0;
    };
    iface.SaveSystemConfiguration();
    const std::wstring deleteRoute = L"interface ipv6 delete route  interface=\"Ethernet\" prefix=\"::0/0\"";
    EXPECT_EQ((Lines{
                  L"interface ipv6 delete address  address=\"fe80::99\" interface=\"Ethernet\"",
                  L"interface ipv6 delete address  address=\"2001:db8::77\" interface=\"Ethernet\"",
                  L"interface ipv6 add address  address=\"2001:db8::10/64\" interface=\"Ethernet\"",
                  deleteRoute, deleteRoute, deleteRoute, deleteRoute,
                  L"interface ipv6 add route  interface=\"Ethernet\" metric=\"256\" nexthop=\"2001:db8::1\" "
                  L"prefix=\"::0/0\"",
                  L"interface ipv6 set dnsservers  address=\"2001:db8::53\" name=\"Ethernet\" source=\"static\" "
                  L"validate=\"no\"",
              }),
              pc.runner->NetshArguments());
}

// With every deletion succeeding, the runner's default, the deletion loop stops after exactly 11
// runs.
TEST_F(InterfaceApplyTest, RouteDeletionStopsAfterElevenRuns) {
    Interface& iface = pc.Add(Ethernet());
    iface.SetEnabled(true);
    Dhcp(iface, true);
    iface.SaveSystemConfiguration();
    Lines lines = pc.runner->NetshArguments();
    EXPECT_EQ(11, std::count(lines.begin(), lines.end(),
                             L"interface ipv6 delete route  interface=\"Ethernet\" prefix=\"::0/0\""));
}

// When readWindowsVersion reports 6.0, DNS commands take the positional "dnsserver" form with a
// trailing space, while address and route commands keep the keyed form. DHCP DNS becomes "... dhcp
// ".
TEST_F(InterfaceApplyTest, Windows60DnsForms) {
    pc.services.readWindowsVersion = [](DWORD& major, DWORD& minor) {
        major = 6;
        minor = 0;
    };
    FakeAdapter& adapter = Ethernet();
    FakeAdapter& second = pc.AddAdapter(0x502, L"Local Area Connection 2", 14);
    pc.Bind(second);
    Interface& withServers = pc.Add(adapter);
    withServers.SetEnabled(true);
    Dhcp(withServers).dnsServers = {AddressEntry(L"10.0.0.1"), AddressEntry(L"10.0.0.2")};
    Dhcp(withServers, true).dnsServers = {AddressEntry(L"2001:db8::53")};
    // Every route deletion fails at once, so each interface shows a single deletion line.
    pc.runner->exitCodeFor = [](const std::wstring& line) -> DWORD {
        return line.find(L"delete route") != std::wstring::npos ? 1 : 0;
    };
    withServers.SaveSystemConfiguration();
    Interface& withoutServers = pc.Add(second);
    withoutServers.SetEnabled(true);
    Dhcp(withoutServers);
    Dhcp(withoutServers, true);
    withoutServers.SaveSystemConfiguration();

    EXPECT_EQ((Lines{
                  L"interface ipv4 set address  gateway=\"none\" name=\"Ethernet\" source=\"dhcp\"",
                  L"interface ipv4 set dnsserver \"Ethernet\" static 10.0.0.1 ",
                  L"interface ipv4 add dnsserver \"Ethernet\" 10.0.0.2 ",
                  L"interface ipv6 delete route  interface=\"Ethernet\" prefix=\"::0/0\"",
                  L"interface ipv6 set dnsserver \"Ethernet\" static 2001:db8::53 ",
                  L"interface ipv4 set address  gateway=\"none\" name=\"Local Area Connection 2\" source=\"dhcp\"",
                  L"interface ipv4 set dnsserver \"Local Area Connection 2\" dhcp ",
                  L"interface ipv6 delete route  interface=\"Local Area Connection 2\" prefix=\"::0/0\"",
                  L"interface ipv6 set dnsserver \"Local Area Connection 2\" dhcp ",
              }),
              pc.runner->NetshArguments());
}

// Writes go to the adapter's Tcpip and NetBT keys. Each value is seeded first, so the test can
// tell a value that was written from one left alone.
TEST_F(InterfaceApplyTest, WritesDnsSuffixRegistrationNetbiosAndWins) {
    FakeAdapter& adapter = Ethernet();
    std::wstring tcpip = NetworkScenario::TcpipKey(adapter);
    std::wstring netbt = NetworkScenario::NetBTKey(adapter);
    pc.registry.SetString(tcpip, L"Domain", L"old.example");
    pc.registry.SetDword(tcpip, L"RegisterAdapterName", 7);
    pc.registry.SetDword(netbt, L"NetbiosOptions", 2);
    Interface& iface = pc.Add(adapter);
    iface.SetEnabled(true);
    IPSettings& v4 = Dhcp(iface);
    iface.SetDnsDomain(L"new.example");
    iface.SetDynamicDnsEnabled(2);
    iface.SetRegisterAdapterName(0);  // not read: left as it is
    iface.SetTcpipNetbiosOption(L"ENABLE_VIA_DHCP");
    iface.GetWinsServers() = {AddressEntry(L"10.0.0.7"), AddressEntry(L"10.0.0.8")};
    iface.SaveSystemConfiguration();

    EXPECT_EQ(L"new.example", RegistryScratch::ReadString(tcpip, L"Domain"));
    // A stored SetDynamicDnsEnabled(2) is expected to appear as RegistrationEnabled 0.
    EXPECT_EQ(0u, RegistryScratch::ReadDword(tcpip, L"RegistrationEnabled"));
    EXPECT_EQ(7u, RegistryScratch::ReadDword(tcpip, L"RegisterAdapterName"));
    // On a DHCP adapter, ENABLE_VIA_DHCP is written as 0, and WINS servers are written as a
    // multi-string in the order given.
    EXPECT_EQ(0u, RegistryScratch::ReadDword(netbt, L"NetbiosOptions"));
    EXPECT_EQ((Lines{L"10.0.0.7", L"10.0.0.8"}), RegistryScratch::ReadMultiString(netbt, L"NameServerList"));

    // The same option on a static adapter means enabled; no WINS servers
    // writes an empty list.
    v4.dhcp = 0;
    v4.addresses = {{L"10.0.0.50", L"255.0.0.0"}};
    iface.GetWinsServers().clear();
    iface.SetRegisterAdapterName(1);
    iface.SaveSystemConfiguration();
    EXPECT_EQ(1u, RegistryScratch::ReadDword(netbt, L"NetbiosOptions"));
    EXPECT_EQ(Lines{}, RegistryScratch::ReadMultiString(netbt, L"NameServerList"));
    // Once set to 1, RegisterAdapterName is written, unlike the 0 before.
    EXPECT_EQ(1u, RegistryScratch::ReadDword(tcpip, L"RegisterAdapterName"));

    // ENABLE and DISABLE map to 1 and 2 whatever the address source.
    const std::pair<const wchar_t*, DWORD> options[] = {{L"ENABLE", 1}, {L"DISABLE", 2}};
    for (const auto& [option, value] : options) {
        iface.SetTcpipNetbiosOption(option);
        iface.SaveSystemConfiguration();
        EXPECT_EQ(value, RegistryScratch::ReadDword(netbt, L"NetbiosOptions"));
    }
}

// Each case stores a value that would add an argument, leave stray text, or fail validation. The
// adapter starts down and is stored enabled, so the enable command would be the first to run. The
// empty command list shows that every value is checked before anything runs.
TEST_F(InterfaceApplyTest, StoredValuesCannotChangeACommand) {
    struct Case {
        const char* what;
        std::function<void(Interface&)> store;
    } cases[] = {
        {"address with a second argument",
         [](Interface& i) { i.GetIPv4()->addresses = {{L"10.0.0.1\" admin=\"DISABLED", L"255.0.0.0"}}; }},
        {"address with trailing text", [](Interface& i) { i.GetIPv4()->addresses = {{L"10.0.0.1 x", L"255.0.0.0"}}; }},
        {"mask that is not an address",
         [](Interface& i) { i.GetIPv4()->addresses = {{L"10.0.0.1", L"255.0.0.0\" x=\""}}; }},
        {"gateway of the wrong family", [](Interface& i) { i.GetIPv4()->gateways = {{L"fe80::1", L"", 1}}; }},
        {"DNS server that is a word", [](Interface& i) { i.GetIPv4()->dnsServers = {AddressEntry(L"dhcp")}; }},
        {"IPv6 prefix with text", [](Interface& i) {
             i.EnableIPv6(true);
             i.GetIPv6()->addresses = {{L"2001:db8::1", L"64 x"}};
         }},
        {"IPv6 prefix out of range", [](Interface& i) {
             i.EnableIPv6(true);
             i.GetIPv6()->addresses = {{L"2001:db8::1", L"129"}};
         }},
        {"IPv6 DNS server with a quote", [](Interface& i) {
             i.EnableIPv6(true);
             i.GetIPv6()->dnsServers = {AddressEntry(L"::1\"")};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NetworkScenario scenario;
        FakeAdapter& adapter = scenario.AddAdapter(0x510, L"Ethernet", 3);
        adapter.admin = NET_IF_ADMIN_STATUS_DOWN;
        scenario.Bind(adapter);
        Interface& iface = scenario.Add(adapter);
        iface.SetEnabled(true);
        iface.EnableIPv4(true);
        c.store(iface);
        EXPECT_THROW(iface.SaveSystemConfiguration(), InvalidFormatException);
        EXPECT_TRUE(scenario.runner->commandLines.empty()) << "no command may run, not even the enable step";
    }
}

// An alias containing a quote cannot be quoted, and it is refused even on the disable path. A
// value ending in a backslash is refused too, because that backslash would sit just before the
// closing quote.
TEST_F(InterfaceApplyTest, UnquotableAdapterNameIsRefused) {
    FakeAdapter& adapter = pc.AddAdapter(0x520, L"Odd\" admin=\"DISABLED", 3);
    pc.Bind(adapter);
    Interface& iface = pc.Add(adapter);
    iface.SetEnabled(false);
    EXPECT_THROW(iface.SaveSystemConfiguration(), InvalidFormatException);
    EXPECT_TRUE(pc.runner->commandLines.empty());
    EXPECT_THROW(iface.ExecuteNetShell(L"set interface", {{L"name", L"a\\"}}, false), InvalidFormatException);
}

// The adapter disappears from the tables after the Interface was made. The save reports it by
// alias and runs no command.
TEST_F(InterfaceApplyTest, AbsentAdapterChangesNothing) {
    FakeAdapter& adapter = Ethernet();
    Interface& iface = pc.Add(adapter);
    iface.SetEnabled(true);
    Dhcp(iface);
    pc.tables->adapters.clear();
    try {
        iface.SaveSystemConfiguration();
        FAIL() << "no exception";
    } catch (const NotFoundException& e) {
        EXPECT_EQ(L"Ethernet", e.GetTarget());
    }
    EXPECT_TRUE(pc.runner->commandLines.empty());
}

// The failing "set address" does not stop the sequence: DNS still runs, which makes two command
// lines. The log is opened before the save, so NewText holds only what this save wrote: the
// command, its exit code and the captured output.
TEST_F(InterfaceApplyTest, FailingCommandIsLoggedWithItsOutputAndTheSequenceGoesOn) {
    Interface& iface = pc.Add(Ethernet());
    iface.SetEnabled(true);
    Dhcp(iface);
    pc.runner->output = "The filename, directory name, or volume label syntax is incorrect.";
    pc.runner->exitCodeFor = [](const std::wstring& line) -> DWORD {
        return line.find(L"set address") != std::wstring::npos ? 1 : 0;
    };
    test::ErrorLogTail log;
    iface.SaveSystemConfiguration();
    EXPECT_EQ(2u, pc.runner->commandLines.size());
    std::wstring added = log.NewText();
    EXPECT_NE(std::wstring::npos, added.find(L"<Interface::ExecuteSystemUtility> \"")) << added;
    EXPECT_NE(std::wstring::npos, added.find(L"netsh.exe\" interface ipv4 set address  gateway=\"none\" "
                                             L"name=\"Ethernet\" source=\"dhcp\" [ExitCode:1]"))
        << added;
    EXPECT_NE(std::wstring::npos, added.find(L"volume label syntax is incorrect.")) << added;
    EXPECT_EQ(std::wstring::npos, added.find(L"set dnsservers")) << "a command that succeeds is not logged";

    try {
        // With true as the last argument, a failure is thrown as a RuntimeException that quotes
        // the command, instead of being logged.
        iface.ExecuteNetShell(L"ipv4 set address", {{L"name", L"Ethernet"}}, true);
        FAIL() << "no exception";
    } catch (const RuntimeException& e) {
        EXPECT_NE(std::wstring::npos,
                  e.GetMessageText().find(L"Interface::ExecuteNetShell: [0x")) << e.GetMessageText();
        EXPECT_NE(std::wstring::npos,
                  e.GetMessageText().find(L"ExecuteSystemUtility('netsh', interface ipv4 set address  "
                                          L"name=\"Ethernet\") [ExitCode:1]]"))
            << e.GetMessageText();
    }
}

// Answers every Mobile Broadband request with "not registered", and counts them.
class UnregisteredMbn : public MbnObjectFactory {
public:
    int requests = 0;
    // Clears *object and counts each call, so a test can see how many instances were requested.
    HRESULT CreateInstance(REFCLSID, REFIID, void** object) override {
        ++requests;
        *object = nullptr;
        return REGDB_E_CLASSNOTREG;
    }
};

// The adapter is physically wireless WAN and starts down. Saving runs only the enable command,
// makes one MBN request, and then throws because the service is not registered. No address or DNS
// command runs, and NetbiosOptions keeps its seeded 2.
TEST_F(InterfaceApplyTest, MobileBroadbandGetsOnlyTheEnableStepAndItsAdapter) {
    auto mbn = std::make_shared<UnregisteredMbn>();
    pc.services.mbn = mbn;
    FakeAdapter& adapter = Ethernet();
    adapter.admin = NET_IF_ADMIN_STATUS_DOWN;
    adapter.medium = NdisMediumIP;
    adapter.physical = NdisPhysicalMediumWirelessWan;
    std::wstring netbt = NetworkScenario::NetBTKey(adapter);
    pc.registry.SetDword(netbt, L"NetbiosOptions", 2);
    Interface& iface = pc.Add(adapter);
    iface.SetEnabled(true);
    Dhcp(iface);
    iface.EnableMbn(true);
    EXPECT_THROW(iface.SaveSystemConfiguration(), RuntimeException);  // the service is not there
    EXPECT_EQ(1, mbn->requests);
    EXPECT_EQ((Lines{L"interface set interface  admin=\"ENABLED\" name=\"Ethernet\""}), pc.runner->NetshArguments());
    EXPECT_EQ(2u, RegistryScratch::ReadDword(netbt, L"NetbiosOptions"));
}

}  // namespace
