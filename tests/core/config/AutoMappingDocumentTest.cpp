/*
 * Tests the document that stores, per configuration name, a snapshot of the network interfaces,
 * their gateways, wireless identity and dial-up entries in one XML file. A fake PC from the
 * network fixture supplies the routing table, neighbours, WLAN, mobile broadband and RAS data.
 * Each test calls UpdateAutoMapping, DeleteAutoMapping, Load or Save. It then reparses the file
 * from disk and compares its structure through Shape. SetUp and TearDown delete the file, so every
 * test starts without one.
 */
#include <winsock2.h>
#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include "NetworkPcFixture.h"
#include "core/config/AutoMappingDocument.h"
#include "core/network/NetworkInterfaceWorker.h"
#include "foundation/BString.h"
#include "foundation/DOMDocument.h"
#include "foundation/Exception.h"

using namespace velostra;
using namespace velostra::core;
using velostra::test::NetworkPc;

namespace {

// An element as "Name(a=1,b=2){children}", attributes in document order.
std::wstring Shape(const DOMElement& element) {
    // Recursive flattening used by every comparison. For example, <A x="1"><B/></A> gives
    // "A(x=1){B}". Text nodes are left out because only child elements are visited.
    std::wstring text = element.GetName();
    Microsoft::WRL::ComPtr<IXMLDOMNamedNodeMap> attributes;
    element.GetInterface()->get_attributes(attributes.GetAddressOf());
    long count = 0;
    attributes->get_length(&count);
    for (long i = 0; i < count; ++i) {
        Microsoft::WRL::ComPtr<IXMLDOMNode> attribute;
        attributes->get_item(i, attribute.GetAddressOf());
        BString name;
        BString value;
        attribute->get_nodeName(name.Put());
        attribute->get_text(value.Put());
        text += (i == 0 ? L"(" : L",") + name.ToString() + L"=" + value.ToString();
    }
    // Parentheses and braces appear only when there are attributes or children, so an empty
    // element is just its name.
    if (count > 0) {
        text += L")";
    }
    const std::vector<DOMElement> children = element.GetChildElements();
    if (!children.empty()) {
        text += L"{";
        for (const DOMElement& child : children) {
            text += Shape(child);
        }
        text += L"}";
    }
    return text;
}

// The file as another process reads it.
std::wstring FileShape() {
    // A fresh parser reads the file from disk, so anything an agent keeps in memory cannot affect
    // the result.
    velostra::DOMDocument document;
    document.Load(AutoMappingDocument::GetFilePath());
    return Shape(document.GetDocumentElement());
}

FILETIME WriteTime(const std::wstring& path) {
    // The structure starts zeroed, so if the call fails the write time reads as zero and the
    // comparison fails.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

void SetWriteTime(const std::wstring& path, ULONGLONG ticks) {
    // Only the attributes are opened for writing, so the file's bytes stay as they were.
    HANDLE file = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    // Inside this void helper, a failed ASSERT returns only from the helper, not from the test.
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    // FILETIME splits the 64-bit tick count into low and high halves. For example, 2^32 + 5 ticks
    // gives low 5 and high 1.
    FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    ::SetFileTime(file, nullptr, nullptr, &time);
    ::CloseHandle(file);
}

class AutoMappingDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = AutoMappingDocument::GetFilePath();
        ::DeleteFileW(path_.c_str());
    }
    void TearDown() override { ::DeleteFileW(path_.c_str()); }

    // Ethernet and Wi-Fi on, the cellular adapter on, the spare one off.
    NetworkInterfaceWorker& OfficeWorker() {
        // Ethernet, Wi-Fi and cellular are enabled; the spare adapter is added without SetEnabled,
        // and the expected file shows it with status=FALSE.
        NetworkInterfaceWorker& worker = pc.scenario.Worker();
        for (unsigned long number : {NetworkPc::kEthernet, NetworkPc::kWiFi, NetworkPc::kCellular}) {
            worker.AddInterface(NetworkPc::Id(number))->SetEnabled(true);
        }
        worker.AddInterface(NetworkPc::Id(NetworkPc::kSpare));
        return worker;
    }

    std::wstring path_;
    NetworkPc pc;
};

// Shorthand for the fixture's adapter identifiers used in the expected strings.
std::wstring Id(unsigned long number) { return NetworkPc::Id(number); }

TEST_F(AutoMappingDocumentTest, FirstUpdateCreatesTheFileWithTheLiveNetwork) {
    // Rows are interface index, family and address, then an optional prefix length and a lasting
    // flag. Only lasting rows with no prefix end up as gateways. Index 12 rows appear under
    // Ethernet, 13 under Wi-Fi, and 15 under no adapter.
    pc.tables->rows = {
        {12, AF_INET, L"192.168.1.1"},
        {12, AF_INET, L"192.168.1.3", 0, FALSE},  // not lasting: never recorded
        {12, AF_INET6, L"fe80::1"},
        {12, AF_INET, L"192.168.1.4", 24},  // not a default route
        {13, AF_INET, L"10.0.0.1"},
        {12, AF_INET, L"192.168.1.2"},  // does not answer
        {15, AF_INET, L"172.16.0.1"},   // adapter switched off in the configuration
    };
    pc.neighbors->macs = {{L"192.168.1.1", {0x00, 0x11, 0x22, 0xaa, 0xbb, 0xcc}},
                          {L"fe80::1", {0x02, 0x00, 0x5e, 0x10, 0x00, 0x01}},
                          {L"10.0.0.1", {0xde, 0xad, 0xbe, 0xef, 0x00, 0x01}}};
    pc.wlan->ssids = {{Id(NetworkPc::kWiFi), "Home"}};
    pc.mbn->profiles = {{Id(NetworkPc::kCellular), L"Carrier"}};
    NetworkInterfaceWorker& worker = OfficeWorker();
    // SetConnect(0) is written as connect=TRUE and SetConnect(1) as connect=FALSE. The entries
    // follow the interfaces in the order they were assigned.
    RasEntry vpn(L"Office VPN", L"USER", worker.GetServices().ras);
    vpn.SetConnect(0);
    RasEntry modem(L"Modem", L"SYSTEM", worker.GetServices().ras);
    modem.SetConnect(1);
    worker.GetRasEntries() = {vpn, modem};

    AutoMappingDocument agent;
    agent.UpdateAutoMapping(L"Office", &worker);

    // Cellular has no routes, yet both family elements are still written.
    const std::wstring noGateways = L"IPv4{DefaultGateway}IPv6{DefaultGateway}";
    EXPECT_EQ(L"VelostraAgent(version=1.0){AutoMapping(currentConfiguration=Office){"
              L"Configuration(name=Office){NetworkInterface{"
              L"Interface(id=" + Id(NetworkPc::kEthernet) + L",status=TRUE){"
              L"IPv4{DefaultGateway{Gateway(ipAddress=192.168.1.1,macAddress=00:11:22:aa:bb:cc)"
              L"Gateway(ipAddress=192.168.1.2,macAddress=00:00:00:00:00:00)}}"
              L"IPv6{DefaultGateway{Gateway(ipAddress=fe80::1,macAddress=02:00:5e:10:00:01)}}}"
              L"Interface(id=" + Id(NetworkPc::kWiFi) + L",status=TRUE){WiFi(ssid=Home)"
              L"IPv4{DefaultGateway{Gateway(ipAddress=10.0.0.1,macAddress=de:ad:be:ef:00:01)}}IPv6{DefaultGateway}}"
              L"Interface(id=" + Id(NetworkPc::kCellular) + L",status=TRUE){Mbn(profile=Carrier)" + noGateways + L"}"
              L"Interface(id=" + Id(NetworkPc::kSpare) + L",status=FALSE)"
              L"RasEntry(name=Office VPN,type=USER,connect=TRUE)RasEntry(name=Modem,type=SYSTEM,connect=FALSE)"
              L"}}}}",
              FileShape());
}

// An empty SSID or mobile profile produces no WiFi or Mbn element. Each enabled interface still
// gets both families.
TEST_F(AutoMappingDocumentTest, DisconnectedWirelessAndNoRoutesStillRecordTheFamilies) {
    pc.wlan->ssids = {{Id(NetworkPc::kWiFi), ""}};
    pc.mbn->profiles = {{Id(NetworkPc::kCellular), L""}};
    NetworkInterfaceWorker& worker = OfficeWorker();
    AutoMappingDocument().UpdateAutoMapping(L"Cafe", &worker);

    const std::wstring families = L"{IPv4{DefaultGateway}IPv6{DefaultGateway}}";
    EXPECT_EQ(L"VelostraAgent(version=1.0){AutoMapping(currentConfiguration=Cafe){"
              L"Configuration(name=Cafe){NetworkInterface{"
              L"Interface(id=" + Id(NetworkPc::kEthernet) + L",status=TRUE)" + families +
              L"Interface(id=" + Id(NetworkPc::kWiFi) + L",status=TRUE)" + families +
              L"Interface(id=" + Id(NetworkPc::kCellular) + L",status=TRUE)" + families +
              L"Interface(id=" + Id(NetworkPc::kSpare) + L",status=FALSE)}}}}",
              FileShape());
}

// The scenario worker has no interfaces, so each entry holds only an empty NetworkInterface
// element.
TEST_F(AutoMappingDocumentTest, EntriesAreReplacedAndDeletedByExactName) {
    NetworkInterfaceWorker& worker = pc.scenario.Worker();
    const std::wstring quoted = L"It's \"home\"";
    AutoMappingDocument agent;
    agent.UpdateAutoMapping(quoted, &worker);
    // The names differ only in case, so this adds a second entry instead of replacing the first.
    agent.UpdateAutoMapping(L"it's \"home\"", &worker);
    agent.UpdateAutoMapping(quoted, &worker);
    // After the third update the replaced entry comes after the lowercase one, so replacing an
    // entry moves it to the end. The quotes survive XML escaping unchanged.
    const std::wstring entry = L"Configuration(name=" + quoted + L"){NetworkInterface}";
    EXPECT_EQ(L"VelostraAgent(version=1.0){AutoMapping(currentConfiguration=" + quoted +
                  L"){Configuration(name=it's \"home\"){NetworkInterface}" + entry + L"}}",
              FileShape());

    // Deleting the entry named as current also clears currentConfiguration to empty.
    AutoMappingDocument().DeleteAutoMapping(quoted);
    EXPECT_EQ(L"VelostraAgent(version=1.0){AutoMapping(currentConfiguration=){"
              L"Configuration(name=it's \"home\"){NetworkInterface}}}",
              FileShape());

    // Nothing to delete: the file is not written again.
    SetWriteTime(path_, 130000000000000000ULL);
    const std::string bytes = test::ReadBytes(path_);
    AutoMappingDocument().DeleteAutoMapping(L"Nobody");
    EXPECT_EQ(130000000000000000ULL, (static_cast<ULONGLONG>(WriteTime(path_).dwHighDateTime) << 32) |
                                         WriteTime(path_).dwLowDateTime);
    EXPECT_EQ(bytes, test::ReadBytes(path_));
}

TEST_F(AutoMappingDocumentTest, DeleteWithoutAFileCreatesNone) {
    AutoMappingDocument agent;
    agent.DeleteAutoMapping(L"Office");
    // Load returns nullptr when there is no file, and the delete did not create one.
    EXPECT_EQ(nullptr, agent.Load());
    EXPECT_FALSE(::PathFileExistsW(path_.c_str()));
}

TEST_F(AutoMappingDocumentTest, LoadParsesAgainOnlyWhenTheFileChanged) {
    NetworkInterfaceWorker& worker = pc.scenario.Worker();
    AutoMappingDocument().UpdateAutoMapping(L"First", &worker);
    // Both updates get forced, distinct write times, so the change is visible to a timestamp
    // comparison however quickly the writes follow each other.
    SetWriteTime(path_, 130000000000000000ULL);

    AutoMappingDocument agent;
    velostra::DOMDocument* document = agent.Load();
    ASSERT_NE(nullptr, document);
    document->GetDocumentElement().SetAttribute(L"scratch", L"kept in memory");
    // While the write time is unchanged, Load returns the same cached object, including in-memory
    // edits that were never saved.
    EXPECT_EQ(document, agent.Load());
    EXPECT_EQ(L"kept in memory", agent.Load()->GetDocumentElement().GetAttribute(L"scratch"));

    AutoMappingDocument().UpdateAutoMapping(L"Second", &worker);
    SetWriteTime(path_, 130000000000000001ULL);
    document = agent.Load();
    ASSERT_NE(nullptr, document);
    // The new write time makes Load parse again, so the unsaved edit is gone and the other
    // instance's update is visible.
    EXPECT_EQ(L"", document->GetDocumentElement().GetAttribute(L"scratch"));
    EXPECT_EQ(L"Second", document->SelectSingleNode(L"//AutoMapping").GetAttribute(L"currentConfiguration"));

    ::DeleteFileW(path_.c_str());
    // Once the file is deleted, Load returns nullptr instead of the stale cached copy.
    EXPECT_EQ(nullptr, agent.Load());
}

TEST_F(AutoMappingDocumentTest, FailedUpdatesLeaveTheFileAndLaterWritesWhole) {
    pc.wlan->ssids = {{Id(NetworkPc::kWiFi), "Home"}};
    NetworkInterfaceWorker& worker = OfficeWorker();
    AutoMappingDocument agent;
    agent.UpdateAutoMapping(L"Kept", &worker);
    const std::string kept = test::ReadBytes(path_);
    const std::wstring keptShape = FileShape();

    // The live network cannot be read: the entry is not half written, neither
    // now nor by the next successful write of the same object.
    pc.wlan->openResult = ERROR_SERVICE_NOT_ACTIVE;
    EXPECT_THROW(agent.UpdateAutoMapping(L"Broken", &worker), RuntimeException);
    EXPECT_EQ(kept, test::ReadBytes(path_));
    pc.wlan->openResult = ERROR_SUCCESS;
    pc.tables->failRoutingTable = true;
    // A routing-table failure also throws and leaves the file's bytes untouched.
    EXPECT_THROW(agent.UpdateAutoMapping(L"Kept", &worker), RuntimeException);
    EXPECT_EQ(kept, test::ReadBytes(path_));
    pc.tables->failRoutingTable = false;

    // The same object, after two failures, writes only complete entries. Neither "Broken" nor a
    // half-replaced "Kept" appears.
    agent.UpdateAutoMapping(L"Second", &worker);
    velostra::DOMDocument file;
    file.Load(path_);
    const DOMElement autoMapping = file.SelectSingleNode(L"//AutoMapping");
    EXPECT_EQ(L"Second", autoMapping.GetAttribute(L"currentConfiguration"));
    std::wstring names;
    for (const DOMElement& entry : autoMapping.GetChildElements()) {
        names += entry.GetAttribute(L"name") + L";";
    }
    EXPECT_EQ(L"Kept;Second;", names);
    // The surviving Kept entry has exactly the structure recorded by the first successful update.
    EXPECT_NE(std::wstring::npos, keptShape.find(Shape(autoMapping.GetChildElements().at(0))));
}

TEST_F(AutoMappingDocumentTest, UnreadableFilesAreReportedAndKept) {
    NetworkInterfaceWorker& worker = pc.scenario.Worker();
    // A truncated document, an empty file and a root without AutoMapping are each rejected.
    const std::string files[] = {"<VelostraAgent version='1.0'><AutoMapping>", "",
                                 "<VelostraAgent version='1.0'/>"};
    for (const std::string& content : files) {
        SCOPED_TRACE(content);
        test::WriteBytes(path_, content);
        AutoMappingDocument agent;
        // Update and delete both report the bad format and leave the bytes as they were.
        EXPECT_THROW(agent.UpdateAutoMapping(L"Office", &worker), InvalidFormatException);
        EXPECT_THROW(agent.DeleteAutoMapping(L"Office"), InvalidFormatException);
        EXPECT_EQ(content, test::ReadBytes(path_));
    }
    // A file that did not parse is never saved over.
    test::WriteBytes(path_, "not xml");
    AutoMappingDocument agent;
    EXPECT_THROW(agent.Load(), InvalidFormatException);
    // After a failed parse nothing is loaded, so Save reports NotFound instead of writing an empty
    // document.
    EXPECT_THROW(agent.Save(), NotFoundException);
    EXPECT_EQ("not xml", test::ReadBytes(path_));
}

}  // namespace
