/*
 * Tests the 1.2 network section reader ReadNetworkInterfaceSection12 and the writer
 * WriteNetworkInterfaceSection on a fake NetworkPc, both through Configuration Load and Save and
 * directly on a DOM document. Describe flattens a worker into one text, so a saved worker and its
 * reloaded copy can be compared in a single EXPECT_EQ; Texts turns address lists into
 * ip/mask/metric strings. ReadSection wraps a section in a version 1.2 root and reads it, and
 * Adapter builds an enabled Interface element for one PC adapter. FillWorker builds a worker
 * holding every kind of value for the save-and-load test.
 */
#include <winsock2.h>
#include <gtest/gtest.h>

#include <comdef.h>

#include <sstream>

#include "NetworkPcFixture.h"
#include "TestPaths.h"
#include "core/config/Configuration.h"
#include "core/config/NetworkInterfaceSection.h"
#include "core/network/ConnectMode.h"
#include "core/network/MbnAdapter.h"
#include "core/network/NetworkInterfaceWorker.h"
#include "core/network/WiFiAdapter.h"
#include "foundation/DOMDocument.h"
#include "foundation/Exception.h"
#include "foundation/VelostraProfile.h"

using namespace velostra;
using namespace velostra::core;
using velostra::test::NetworkPc;

namespace {

std::vector<std::wstring> Texts(const std::vector<AddressEntry>& entries) {
    std::vector<std::wstring> texts;
    for (const AddressEntry& entry : entries) {
        texts.push_back(entry.ipAddress + L"/" + entry.subnetMask + L"/" + std::to_wstring(entry.metric));
    }
    return texts;
}

// Everything the section stores, as one text, to compare two workers.
std::wstring Describe(const NetworkInterfaceWorker& worker) {
    // Writes one line per adapter in worker order, then the RAS entries, the NetBT values, the
    // search list and the WinHTTP size.
    std::wostringstream out;
    auto list = [&out](const wchar_t* name, const std::vector<AddressEntry>& entries) {
        out << L" " << name << L"[";
        for (const std::wstring& text : Texts(entries)) {
            out << text << L";";
        }
        out << L"]";
    };
    // A missing family writes nothing at all, so a null family and a present but empty one print
    // differently.
    auto family = [&](const wchar_t* name, const IPSettings* settings) {
        if (settings == nullptr) {
            return;
        }
        out << L" " << name << L"(" << settings->connectivity << L" dhcp=" << settings->dhcp;
        list(L"addresses", settings->addresses);
        list(L"gateways", settings->gateways);
        list(L"dns", settings->dnsServers);
        out << L")";
    };
    for (const auto& adapter : worker.GetInterfaces()) {
        // The enabled flag prints as 0 or 1, since boolalpha is never set on the stream.
        out << adapter->GetId() << L" enabled=" << adapter->GetEnabled() << L" domain=" << adapter->GetDnsDomain()
            << L" netbios=" << adapter->GetTcpipNetbiosOption() << L" ddns=" << adapter->GetDynamicDnsEnabled() << L","
            << adapter->GetRegisterAdapterName();
        list(L"wins", adapter->GetWinsServers());
        if (const WiFiAdapter* wifi = adapter->GetWiFi()) {
            out << L" wifi(" << wifi->GetSsid() << L"," << wifi->GetConnect() << L"," << wifi->GetPowerOn() << L")";
        }
        if (const MbnAdapter* mbn = adapter->GetMbn()) {
            out << L" mbn(" << mbn->GetProfile() << L"," << mbn->GetConnect() << L"," << mbn->GetProfileXml() << L")";
        }
        family(L"v4", adapter->GetIPv4());
        family(L"v6", adapter->GetIPv6());
        out << L"\n";
    }
    // Each RAS entry is compared through its whole phonebook text, not line by line.
    for (const RasEntry& entry : worker.GetRasEntries()) {
        out << L"ras " << entry.GetName() << L"," << entry.GetType() << L"," << entry.GetConnect() << L","
            << entry.GetPhoneBookText() << L"\n";
    }
    // The three NetBT flags print run together as digits, for example 101.
    out << L"netbt " << worker.GetEnableDns() << worker.GetEnableLmHosts() << worker.GetEnableProxy() << L","
        << worker.GetScopeId() << L"\nsuffixes";
    for (const std::wstring& suffix : worker.GetSearchList()) {
        out << L" '" << suffix << L"'";
    }
    // Only the size of the WinHTTP buffer goes into the text, not its bytes.
    out << L"\nwinhttp " << worker.GetWinHttpSettings().GetSize();
    return out.str();
}

// The section of a document text, read over the test PC.
std::unique_ptr<NetworkInterfaceWorker> ReadSection(NetworkPc& pc, const std::wstring& section) {
    velostra::DOMDocument document;
    // The 1.2 root makes the text look like a whole file of that version, and the reader gets the
    // NetworkInterface element found under it.
    document.LoadXML(L"<Velostra version='1.2'>" + section + L"</Velostra>");
    return ReadNetworkInterfaceSection12(document.SelectSingleNode(L"//Velostra/NetworkInterface"), pc.services);
}

// An enabled Interface element for one PC adapter, identified by its GUID text, with the given
// child XML inside.
std::wstring Adapter(unsigned long number, const std::wstring& content) {
    return L"<Interface id='" + NetworkPc::Id(number) + L"' status='TRUE'>" + content + L"</Interface>";
}

// Each test gets a fresh NetworkPc, whose services are passed to every reader and Configuration.
class NetworkInterfaceSectionTest : public ::testing::Test {
protected:
    NetworkPc pc;
};

TEST_F(NetworkInterfaceSectionTest, LoadsAHandWrittenFileByEveryReadingRule) {
    Configuration configuration(test::ScratchDir(L"config-network-full"), pc.services);
    // The hand-written fixture contains adapters meant to be dropped, so only the four known
    // adapters remain, in file order.
    configuration.Load(test::FixturePath(L"config-network\\full.xml"));
    const NetworkInterfaceWorker* worker = configuration.GetNetworkInterfaceWorker();
    ASSERT_NE(nullptr, worker);

    // Lower-case GUIDs, unknown adapters and empty ids are left out; "14" is
    // the index of the cellular adapter.
    const auto& adapters = worker->GetInterfaces();
    ASSERT_EQ(4u, adapters.size());
    EXPECT_EQ(NetworkPc::Id(NetworkPc::kEthernet), adapters[0]->GetId());
    EXPECT_EQ(NetworkPc::Id(NetworkPc::kWiFi), adapters[1]->GetId());
    EXPECT_EQ(NetworkPc::Id(NetworkPc::kCellular), adapters[2]->GetId());
    EXPECT_EQ(NetworkPc::Id(NetworkPc::kSpare), adapters[3]->GetId());

    const Interface& ethernet = *adapters[0];
    EXPECT_TRUE(ethernet.GetEnabled());
    ASSERT_NE(nullptr, ethernet.GetIPv4());
    const IPSettings& v4 = *ethernet.GetIPv4();
    EXPECT_EQ(L"INTERNET", v4.connectivity);
    EXPECT_EQ(0, v4.dhcp) << "Static after DHCP makes the family static";
    EXPECT_EQ(std::vector<std::wstring>{L"192.168.10.5/255.255.255.0/0"}, Texts(v4.addresses));
    EXPECT_EQ((std::vector<std::wstring>{L"192.168.10.1/255.255.255.255/25", L"192.168.10.254/255.255.255.255/0"}),
              Texts(v4.gateways));
    // DNS and WINS servers carry no mask, so their texts have an empty middle part.
    EXPECT_EQ(std::vector<std::wstring>{L"192.168.10.2//0"}, Texts(v4.dnsServers));
    EXPECT_EQ(std::vector<std::wstring>{L"192.168.10.3//0"}, Texts(ethernet.GetWinsServers()));
    EXPECT_EQ(L"DISABLE", ethernet.GetTcpipNetbiosOption());
    // IPv4 is read after IPv6, so its adapter-wide values win.
    EXPECT_EQ(L"v4.example", ethernet.GetDnsDomain());
    EXPECT_EQ(2, ethernet.GetDynamicDnsEnabled());
    EXPECT_EQ(1, ethernet.GetRegisterAdapterName());
    ASSERT_NE(nullptr, ethernet.GetIPv6());
    const IPSettings& v6 = *ethernet.GetIPv6();
    EXPECT_EQ(L"LOCALNET", v6.connectivity);
    EXPECT_EQ(1, v6.dhcp);
    EXPECT_EQ(std::vector<std::wstring>{L"fd00::5/64/0"}, Texts(v6.addresses));
    EXPECT_EQ(std::vector<std::wstring>{L"fe80::1/128/7"}, Texts(v6.gateways));
    EXPECT_EQ(std::vector<std::wstring>{L"fd00::53//0"}, Texts(v6.dnsServers));
    EXPECT_EQ(nullptr, ethernet.GetWiFi());

    const Interface& wifi = *adapters[1];
    ASSERT_NE(nullptr, wifi.GetWiFi());
    EXPECT_EQ(L"Cafe & Co", wifi.GetWiFi()->GetSsid());
    // With no connect attribute, the Wi-Fi part reads as disconnect. Only an empty connect value
    // means leave unchanged (see the next test).
    EXPECT_EQ(ConnectMode_Disconnect, wifi.GetWiFi()->GetConnect()) << "no connect attribute";
    EXPECT_TRUE(wifi.GetWiFi()->GetPowerOn()) << "no powerOn attribute";
    ASSERT_NE(nullptr, wifi.GetIPv4());
    // With no connectivity given, the family keeps an empty connectivity text.
    EXPECT_EQ(L"", wifi.GetIPv4()->connectivity);
    EXPECT_EQ(0, wifi.GetIPv4()->dhcp);
    EXPECT_EQ(nullptr, wifi.GetIPv6());
    EXPECT_EQ(0, wifi.GetDynamicDnsEnabled());

    const Interface& cellular = *adapters[2];
    ASSERT_NE(nullptr, cellular.GetMbn());
    EXPECT_EQ(L"Carrier", cellular.GetMbn()->GetProfile());
    EXPECT_EQ(ConnectMode_Connect, cellular.GetMbn()->GetConnect());
    // The broadband profile XML is kept as one text, exactly as written in the file.
    EXPECT_EQ(L"<MBNProfile><Name>Carrier</Name></MBNProfile>", cellular.GetMbn()->GetProfileXml());
    EXPECT_EQ(nullptr, cellular.GetIPv4());
    EXPECT_EQ(nullptr, cellular.GetIPv6());

    const Interface& spare = *adapters[3];
    EXPECT_FALSE(spare.GetEnabled());
    EXPECT_EQ(nullptr, spare.GetWiFi()) << "a disabled adapter reads nothing else";
    EXPECT_EQ(nullptr, spare.GetIPv4());

    ASSERT_EQ(2u, worker->GetRasEntries().size());
    const RasEntry& vpn = worker->GetRasEntries()[0];
    EXPECT_EQ(L"Office VPN", vpn.GetName());
    EXPECT_EQ(L"USER", vpn.GetType());
    EXPECT_EQ(0, vpn.GetConnect());
    EXPECT_EQ((std::vector<std::wstring>{L"[Office VPN]", L"MEDIA=rastapi", L"Device=WAN Miniport (IKEv2)"}),
              vpn.GetPhoneBookLines());
    // The second RAS entry is a system entry with connect 1.
    EXPECT_EQ(1, worker->GetRasEntries()[1].GetConnect());
    EXPECT_EQ(L"SYSTEM", worker->GetRasEntries()[1].GetType());

    EXPECT_TRUE(worker->GetEnableDns());
    EXPECT_FALSE(worker->GetEnableLmHosts());
    EXPECT_TRUE(worker->GetEnableProxy());
    EXPECT_EQ(L"scope", worker->GetScopeId());
    // The search list keeps an empty suffix as written.
    EXPECT_EQ((std::vector<std::wstring>{L"corp.example", L""}), worker->GetSearchList());
    // Bytes expected from the fixture's WinHTTP settings, compared as one whole buffer.
    const unsigned char bytes[] = {0x0a, 0xff, 0x10};
    EXPECT_EQ(ByteBuffer(3, bytes), worker->GetWinHttpSettings());
}

// The Wi-Fi and broadband parts read connect the same way. 'TRUE' in any case connects, other text
// such as 'yes' disconnects, a missing attribute disconnects, and an empty value leaves the state
// unchanged. For powerOn, a missing or empty value and 'TRUE' mean on, while other text such as
// '1' means off.
TEST_F(NetworkInterfaceSectionTest, WirelessConnectAndPowerAttributes) {
    struct Case {
        const wchar_t* attributes;
        int connect;
        bool powerOn;
    } cases[] = {
        {L"", ConnectMode_Disconnect, true},
        {L" connect='TRUE' powerOn='FALSE'", ConnectMode_Connect, false},
        {L" connect='true' powerOn=''", ConnectMode_Connect, true},
        {L" connect='FALSE' powerOn='TRUE'", ConnectMode_Disconnect, true},
        {L" connect='yes' powerOn='1'", ConnectMode_Disconnect, false},
        {L" connect=''", ConnectMode_LeaveUnchanged, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        auto worker = ReadSection(
            pc, L"<NetworkInterface>" +
                    Adapter(NetworkPc::kWiFi, std::wstring(L"<WiFi ssid='Home'") + c.attributes + L"/>") +
                    Adapter(NetworkPc::kCellular, std::wstring(L"<Mbn profile='P'") + c.attributes + L"/>") +
                    L"</NetworkInterface>");
        // Both adapters belong to the PC, so both are kept, in document order.
        ASSERT_EQ(2u, worker->GetInterfaces().size());
        const WiFiAdapter* wifi = worker->GetInterfaces()[0]->GetWiFi();
        ASSERT_NE(nullptr, wifi);
        EXPECT_EQ(c.connect, wifi->GetConnect());
        EXPECT_EQ(c.powerOn, wifi->GetPowerOn());
        const MbnAdapter* mbn = worker->GetInterfaces()[1]->GetMbn();
        ASSERT_NE(nullptr, mbn);
        EXPECT_EQ(c.connect, mbn->GetConnect());
    }
}

// Every case must throw InvalidFormatException whose message names the loader method and the
// missing element or bad value. A COM error instead, or a load that returns, counts as a failure.
TEST_F(NetworkInterfaceSectionTest, MalformedSectionsAreInvalidConfigurations) {
    // An empty DefaultGateway satisfies the gateway rule, so the DNS and WINS cases fail only on
    // their own missing child.
    const std::wstring gateway = L"<DefaultGateway/>";
    struct Case {
        const wchar_t* name;
        std::wstring section;
        const wchar_t* named;  // what the message points at
    } cases[] = {
        {L"IPv4 without DefaultGateway", Adapter(NetworkPc::kEthernet, L"<IPv4><DHCP/></IPv4>"), L"<DefaultGateway>"},
        {L"IPv6 without DefaultGateway", Adapter(NetworkPc::kEthernet, L"<IPv6><DHCP/></IPv6>"), L"<DefaultGateway>"},
        {L"DNS without DNSServer", Adapter(NetworkPc::kEthernet, L"<IPv4>" + gateway + L"<DNS domain='x'/></IPv4>"),
         L"<DNSServer>"},
        {L"WINS without WINSServer",
         Adapter(NetworkPc::kEthernet, L"<IPv4>" + gateway + L"<WINS tcpipNetbiosOption='ENABLE'/></IPv4>"),
         L"<WINSServer>"},
        {L"NameResolver without DomainSuffix", L"<NameResolver/>", L"<DomainSuffix>"},
        {L"metric that is not a number",
         Adapter(NetworkPc::kEthernet,
                 L"<IPv4><DefaultGateway><Gateway ipAddress='10.0.0.1' metric='fast'/></DefaultGateway></IPv4>"),
         L"fast"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ReadSection(pc, L"<NetworkInterface>" + c.section + L"</NetworkInterface>");
            ADD_FAILURE() << "loaded";
        } catch (const InvalidFormatException& e) {
            // The message must carry the tag of the 1.2 loader's network method.
            EXPECT_NE(std::wstring::npos, e.GetMessageText().find(L"ConfigurationLoader_12::LoadNetworkInterface"));
            EXPECT_NE(std::wstring::npos, e.GetMessageText().find(c.named)) << e.GetMessageText();
        } catch (const _com_error& e) {
            ADD_FAILURE() << "COM error " << std::hex << e.Error();
        }
    }
    // Present parents only: an adapter without DNS, WINS or families is fine.
    EXPECT_NO_THROW(ReadSection(pc, L"<NetworkInterface>" + Adapter(NetworkPc::kEthernet, L"") +
                                        L"</NetworkInterface>"));
    // A WinHTTP settings value like '0azz' is expected to throw RuntimeException.
    EXPECT_THROW(ReadSection(pc, L"<NetworkInterface><WinHTTP settings='0azz'/></NetworkInterface>"),
                 RuntimeException);
}

// The broken fixture must fail to load without its secret text showing up in the exception message
// or the error log. The configuration afterwards holds no worker and no path.
TEST_F(NetworkInterfaceSectionTest, BrokenFileFailsToLoadWithoutShowingTheProfileSecret) {
    const std::string logBefore = test::ReadErrorLog();
    Configuration configuration(test::ScratchDir(L"config-network-broken"), pc.services);
    try {
        configuration.Load(test::FixturePath(L"config-network\\missing-default-gateway.xml"));
        FAIL() << "loaded";
    } catch (const InvalidFormatException& e) {
        EXPECT_EQ(std::wstring::npos, e.GetMessageText().find(L"pa55-Secret")) << e.GetMessageText();
    }
    EXPECT_EQ(nullptr, configuration.GetNetworkInterfaceWorker());
    // A failed load leaves the configuration's path empty.
    EXPECT_TRUE(configuration.GetPath().empty());
    const std::string logAfter = test::ReadErrorLog();
    EXPECT_EQ(std::string::npos, logAfter.find("pa55-Secret"));
}

// A configuration as the wizard builds one: every kind of value, and the
// wireless parts in every connect mode.
void FillWorker(NetworkInterfaceWorker& worker) {
    // Ethernet with both families, two entries in each IPv4 list, and dynamic DNS 1 with
    // adapter-name registration 2.
    Interface& ethernet = *worker.AddInterface(NetworkPc::Id(NetworkPc::kEthernet));
    ethernet.SetEnabled(true);
    ethernet.EnableIPv4(true);
    ethernet.EnableIPv6(true);
    IPSettings& v4 = *ethernet.GetIPv4();
    v4.connectivity = L"INTERNET";
    v4.addresses = {{L"10.1.0.5", L"255.255.0.0"}, {L"10.1.0.6", L"255.255.255.0"}};
    v4.gateways = {{L"10.1.0.1", L"255.255.255.255", 10}, {L"10.1.0.2", L"255.255.255.255", 20}};
    v4.dnsServers = {AddressEntry(L"10.1.0.53"), AddressEntry(L"10.1.0.54")};
    IPSettings& v6 = *ethernet.GetIPv6();
    v6.connectivity = L"LOCALNET";
    v6.dhcp = 1;
    v6.addresses = {{L"fd00::5", L"64"}};
    v6.gateways = {{L"fe80::1", L"128", 3}};
    ethernet.SetDnsDomain(L"office.example");
    ethernet.SetTcpipNetbiosOption(L"ENABLE_VIA_DHCP");
    ethernet.GetWinsServers() = {AddressEntry(L"10.1.0.7")};
    ethernet.SetDynamicDnsEnabled(1);
    ethernet.SetRegisterAdapterName(2);

    Interface& wifi = *worker.AddInterface(NetworkPc::Id(NetworkPc::kWiFi));
    wifi.SetEnabled(true);
    wifi.EnableWiFi(true);
    // The SSID contains XML special characters, so the round trip checks that they are escaped and
    // restored.
    wifi.GetWiFi()->SetSsid(L"Guest <5G> & 'friends'");
    wifi.GetWiFi()->SetPowerOn(false);
    wifi.EnableIPv4(true);
    wifi.GetIPv4()->dhcp = 1;
    // The broadband part is also enabled on the Wi-Fi adapter, but the file keeps only the Wi-Fi
    // part.
    wifi.EnableMbn(true);  // kept out of the file: Wi-Fi wins

    Interface& cellular = *worker.AddInterface(NetworkPc::Id(NetworkPc::kCellular));
    cellular.SetEnabled(true);
    cellular.EnableMbn(true);
    cellular.GetMbn()->SetProfile(L"Carrier");
    // The profile XML has its own namespace and an escaped ampersand, and it must come back as
    // exactly the same text.
    cellular.GetMbn()->SetProfileXml(L"<MBNProfile xmlns='x'><Name>Carrier &amp; Co</Name></MBNProfile>");
    cellular.GetMbn()->SetConnect(ConnectMode_Connect);

    worker.AddInterface(NetworkPc::Id(NetworkPc::kSpare));  // disabled

    // A RAS entry built with the worker's RAS service, then copied into the worker's list.
    RasEntry vpn(L"Office VPN", L"USER", worker.GetServices().ras);
    // Lines survive, empty ones included; white space around the text does not.
    vpn.SetPhoneBookEntry(L"[Office VPN]\nMEDIA=rastapi\n\nDevice=x");
    vpn.SetConnect(0);
    worker.GetRasEntries().push_back(vpn);
    worker.SetEnableDns(true);
    worker.SetEnableLmHosts(false);
    worker.SetScopeId(L"scope");
    // A search list with an empty suffix in the middle, which the reader keeps.
    worker.GetSearchList() = {L"a.example", L"", L"b.example"};
    // WinHTTP bytes stored as they are, with only the buffer size compared through Describe.
    const unsigned char bytes[] = {0x18, 0, 0, 0, 0xff};
    worker.SetWinHttpSettings(ByteBuffer(5, bytes));
}

TEST_F(NetworkInterfaceSectionTest, SavedConfigurationLoadsBackWithEveryValue) {
    const std::wstring folder = test::ScratchDir(L"config-network-roundtrip");
    const std::wstring path = folder + L"\\config.xml";
    Configuration saved(folder, pc.services);
    saved.SetName(L"Round trip");
    saved.EnableNetworkInterfaceWorker(true);
    FillWorker(*saved.GetNetworkInterfaceWorker());
    // Save writes the file at path, and the second Configuration loads it back from the same
    // folder.
    saved.Save(path);

    Configuration loaded(folder, pc.services);
    loaded.Load(path);
    ASSERT_NE(nullptr, loaded.GetNetworkInterfaceWorker());
    const NetworkInterfaceWorker& worker = *loaded.GetNetworkInterfaceWorker();

    // The file holds only what it can: the Wi-Fi adapter's broadband part is
    // dropped, and tri-states of which one is unset come back unset.
    Interface& wifi = *saved.GetNetworkInterfaceWorker()->GetInterfaces()[1];
    // Clears the broadband part on the saved side only, so that both descriptions cover just what
    // the file can hold.
    wifi.EnableMbn(false);
    EXPECT_EQ(Describe(*saved.GetNetworkInterfaceWorker()), Describe(worker));

    // A Wi-Fi adapter whose state was never read stays "leave unchanged"
    // instead of becoming a disconnect on restore.
    EXPECT_EQ(ConnectMode_LeaveUnchanged, worker.GetInterfaces()[1]->GetWiFi()->GetConnect());
    EXPECT_EQ(nullptr, worker.GetInterfaces()[1]->GetMbn());
    // The cellular adapter's explicit connect survives the round trip, unlike the Wi-Fi state that
    // was never set.
    EXPECT_EQ(ConnectMode_Connect, worker.GetInterfaces()[2]->GetMbn()->GetConnect());
    EXPECT_EQ(L"<MBNProfile xmlns='x'><Name>Carrier &amp; Co</Name></MBNProfile>",
              worker.GetInterfaces()[2]->GetMbn()->GetProfileXml());
}

TEST_F(NetworkInterfaceSectionTest, WriterLeavesOutWhatItHasNoValueFor) {
    NetworkInterfaceWorker worker(pc.services);
    Interface& ethernet = *worker.AddInterface(NetworkPc::Id(NetworkPc::kEthernet));
    ethernet.SetEnabled(true);
    ethernet.EnableIPv4(true);
    ethernet.GetIPv4()->dhcp = 1;
    ethernet.GetIPv4()->addresses = {{L"10.0.0.9", L"255.0.0.0"}};
    ethernet.SetDynamicDnsEnabled(0);
    ethernet.SetRegisterAdapterName(1);
    Interface& cellular = *worker.AddInterface(NetworkPc::Id(NetworkPc::kCellular));
    cellular.SetEnabled(true);
    cellular.EnableMbn(true);
    cellular.GetMbn()->SetConnect(ConnectMode_Disconnect);

    velostra::DOMDocument document;
    DOMElement root = document.CreateElement(L"Velostra");
    document.SetDocumentElement(root);
    root.AppendChild(WriteNetworkInterfaceSection(document, worker));

    // With dhcp set to 1, the IPv4 DHCP element is written with no children, so the static address
    // is dropped.
    EXPECT_TRUE(document.SelectSingleNode(L"//IPv4/DHCP/*").IsNull()) << "IPv4 DHCP keeps no addresses";
    // With dynamic DNS at 0, no DynamicDNS element is written. Its registration value of 1 is
    // therefore lost and reads back as 0 below.
    EXPECT_TRUE(document.SelectSingleNode(L"//DynamicDNS").IsNull());
    // An empty WinHTTP buffer writes no element, and it reads back as empty.
    EXPECT_TRUE(document.SelectSingleNode(L"//WinHTTP").IsNull());
    // Disconnect is written as connect='FALSE', which the reader turns back into disconnect.
    EXPECT_EQ(L"FALSE", document.SelectSingleNode(L"//Mbn").GetAttribute(L"connect"));
    // Containers are written even when empty, in the reader's order.
    std::wstring order;
    // Collects the IPv4 child names in document order, each followed by a space.
    for (const DOMElement& child : document.SelectSingleNode(L"//Interface/IPv4").GetChildElements()) {
        order += child.GetName() + L" ";
    }
    EXPECT_EQ(L"DHCP DefaultGateway DNS WINS ", order);
    EXPECT_FALSE(document.SelectSingleNode(L"//DNS/DNSServer").IsNull());
    EXPECT_FALSE(document.SelectSingleNode(L"//WINS/WINSServer").IsNull());
    EXPECT_FALSE(document.SelectSingleNode(L"//NameResolver/DomainSuffix").IsNull());
    std::wstring sections;
    for (const DOMElement& child : document.SelectSingleNode(L"//NetworkInterface").GetChildElements()) {
        sections += child.GetName() + L" ";
    }
    // Interfaces come first, then NetBT and NameResolver. WinHTTP is left out because the buffer
    // is empty.
    EXPECT_EQ(L"Interface Interface NetBT NameResolver ", sections);

    // Reads the written section back, to show what the omitted elements turn into.
    auto reread = ReadNetworkInterfaceSection12(document.SelectSingleNode(L"//NetworkInterface"), pc.services);
    EXPECT_EQ(0, reread->GetInterfaces()[0]->GetDynamicDnsEnabled());
    EXPECT_EQ(0, reread->GetInterfaces()[0]->GetRegisterAdapterName());
    EXPECT_TRUE(reread->GetWinHttpSettings().IsEmpty());
    EXPECT_EQ(ConnectMode_Disconnect, reread->GetInterfaces()[1]->GetMbn()->GetConnect());
}

}  // namespace
