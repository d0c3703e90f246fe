/*
 * Tests recognition, which compares the live network with each saved configuration and names the
 * best match. It also tests the current-configuration lookup. For each place, Save sets up the
 * fake PC as it was there, records it through UpdateAutoMapping and creates that configuration's
 * folder and file. SetCurrent then sets currentConfiguration, and Become switches the PC to the
 * live network. Recognize's answer is checked against the table and against an independent scorer
 * (ExpectedElements and ExpectedChoice). The MATCHING and PRIORITY marks left in the agent's
 * cached document are checked as well.
 */
#include <winsock2.h>
#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "NetworkFakes.h"
#include "NetworkPcFixture.h"
#include "TestFiles.h"
#include "TestPaths.h"
#include "core/config/AutoMappingDocument.h"
#include "core/network/NetworkInterfaceWorker.h"
#include "core/network/RasEntry.h"
#include "foundation/DOMDocument.h"
#include "foundation/TextFile.h"
#include "foundation/VelostraProfile.h"

using namespace velostra;
using namespace velostra::core;
using velostra::test::NetworkPc;

namespace {

constexpr unsigned long kEthernet = NetworkPc::kEthernet, kWiFi = NetworkPc::kWiFi, kCellular = NetworkPc::kCellular,
                        kSpare = NetworkPc::kSpare;
const unsigned long kAdapters[] = {kEthernet, kWiFi, kCellular, kSpare};
// The MAC recorded for a gateway that does not answer. It never counts as a match, even when saved
// and live both hold it.
const wchar_t kZeroMac[] = L"00:00:00:00:00:00";

// The default gateways of this PC's adapters; which of them answer, and with
// which MAC address, is what differs between places.
const std::map<unsigned long, std::vector<std::pair<int, std::wstring>>> kGateways = {
    {kEthernet, {{AF_INET, L"192.168.1.1"}, {AF_INET6, L"fe80::1"}}},
    {kWiFi, {{AF_INET, L"10.0.0.1"}}},
    {kSpare, {{AF_INET, L"172.16.0.1"}}},
};

struct DialEntry {
    std::wstring name;
    std::wstring type;
    // The same value goes to RasEntry::SetConnect and to PhoneBook; state 2 leaves the entry
    // without a device line.
    int state;  // 0 connected, 1 not connected, 2 no device
};

// The network as the PC sees it at one moment. Recorded, "off" adapters are
// the ones the configuration switches off; live, they are disabled.
struct Network {
    std::set<unsigned long> off;
    std::set<unsigned long> gone;  // live only: the adapter is not there
    std::string ssid;
    std::wstring profile;
    std::map<std::wstring, std::wstring> macs;  // neighbours that answer
    std::vector<DialEntry> dials;

    // An adapter counts as on only if it is neither switched off nor missing.
    bool On(unsigned long adapter) const { return off.count(adapter) == 0 && gone.count(adapter) == 0; }
    std::wstring MacOf(const std::wstring& address) const {
        auto found = macs.find(address);
        // A gateway without an answering neighbour reads as the all-zero MAC.
        return found == macs.end() ? kZeroMac : found->second;
    }
};

struct Saved {
    std::wstring name;
    Network network;
    // When set, the configuration file is removed after saving, but its entry stays in the agent
    // file.
    bool fileDeleted = false;
};

struct Case {
    const char* title;
    std::vector<Saved> saved;
    Network live;
    // An empty name means no configuration is current.
    std::wstring current;  // written over what the last update recorded
    std::wstring expected;
};

// What the weights table and the scoring rules say, computed from the test's
// own description of the places instead of from agent.xml.
struct Expected {
    bool matching = false;
    int priority = 0;
    // Holds the recorded status of an interface, or whether a dial-up entry was connected when
    // saved.
    bool stored = false;
};

std::vector<Expected> ExpectedElements(const Network& saved, const Network& live) {
    // Yields one element per adapter in kAdapters order, then one per saved dial-up entry. This
    // matches the order of NetworkInterface's children in the file.
    std::vector<Expected> elements;
    for (unsigned long adapter : kAdapters) {
        Expected e;
        e.stored = saved.On(adapter);
        // A missing adapter, or one whose on/off state differs from the recording, stays unmatched
        // with priority 0.
        if (live.gone.count(adapter) != 0 || e.stored != live.On(adapter)) {
        } else if (!e.stored) {
            // Off both when saved and now is a negative match: matched, not stored, priority 0.
            e.matching = true;
        } else if (adapter == kCellular) {
            e.matching = !saved.profile.empty() && saved.profile == live.profile;
            e.priority = e.matching ? 1 : 0;
        } else {
            // A matching non-empty SSID gives Wi-Fi priority 4. The gateway loop below can raise
            // it to 5.
            if (adapter == kWiFi && !saved.ssid.empty() && saved.ssid == live.ssid) {
                e.matching = true;
                e.priority = 4;
            }
            auto gateways = kGateways.find(adapter);
            for (const auto& [family, address] : gateways->second) {
                const std::wstring now = live.MacOf(address);
                // A gateway matches only if it answers now with the same MAC it had when saved.
                // Such a match gives 6 for wired adapters and 5 for Wi-Fi.
                if (now != kZeroMac && now == saved.MacOf(address)) {
                    e.matching = true;
                    e.priority = adapter == kWiFi ? 5 : 6;
                }
            }
        }
        elements.push_back(e);
    }
    for (const DialEntry& dial : saved.dials) {
        Expected e;
        e.stored = dial.state == 0;
        for (const DialEntry& now : live.dials) {
            // A dial-up entry matches when the live phone book has the same name and type, has a
            // device, and is in the same connected state as recorded.
            if (now.name == dial.name && now.state != 2 && now.type == dial.type && (now.state == 0) == e.stored) {
                e.matching = true;
                e.priority = 2;
            }
        }
        elements.push_back(e);
    }
    return elements;
}

std::wstring ExpectedChoice(const Case& c) {
    // Starts from the current name, so when no place qualifies the result is empty.
    std::wstring best = c.current;
    std::tuple<unsigned, unsigned, unsigned> bestCounts{0, 0, 0};
    unsigned bestUnmatched = 0;
    for (const Saved& saved : c.saved) {
        if (saved.fileDeleted) {
            continue;
        }
        unsigned positive = 0, negative = 0, sum = 0, unmatched = 0;
        for (const Expected& e : ExpectedElements(saved.network, c.live)) {
            // Counts matches that were on or connected when saved (positive), matches that were
            // off (negative), the priorities of positive matches, and unmatched elements.
            unmatched += e.matching ? 0 : 1;
            positive += e.matching && e.stored ? 1 : 0;
            negative += e.matching && !e.stored ? 1 : 0;
            sum += e.matching && e.stored ? e.priority : 0;
        }
        const auto counts = std::make_tuple(positive, negative, sum);
        // Compares the tuples in order: positives, then negatives, then priority sum. On an exact
        // tie, the later place wins unless it has more unmatched elements. With bothAtOffice live,
        // Office scores (1, 2, 6) and Home scores (1, 2, 4), so Office wins.
        if (positive > 0 && (counts > bestCounts || (counts == bestCounts && unmatched <= bestUnmatched))) {
            best = saved.name;
            bestCounts = counts;
            bestUnmatched = unmatched;
        }
    }
    // Choosing the configuration that is already current means nothing to do, so the result is
    // empty.
    return best == c.current ? std::wstring() : best;
}

// Adding one keeps every handle non-null, including the one for index 0.
HRASCONN HandleOf(size_t index) { return reinterpret_cast<HRASCONN>(index + 1); }

// The phone book of the live network: one section per entry, with a device
// line unless the entry has none.
class PhoneBook : public test::NoDialRasService {
public:
    // The live dial-up entries, replaced by Become.
    std::vector<DialEntry> dials;

    // Rewrites the phone book file on every enumeration. An entry in state 2 is written without a
    // device line, and only SYSTEM entries are flagged as such.
    DWORD EnumEntries(std::vector<EntryInfo>& entries) override {
        std::wstring text;
        entries.clear();
        for (const DialEntry& dial : dials) {
            entries.push_back({dial.name, Path(), dial.type == L"SYSTEM"});
            text += L"[" + dial.name + L"]\n" + (dial.state == 2 ? L"" : L"Device=modem\n");
        }
        TextFile file(Path());
        file.Open(TextFile::ModeWrite, TextFile::DispositionCreate, L"UTF-8");
        file.Write(text);
        file.Close();
        return ERROR_SUCCESS;
    }
    // Lists only connected entries (state 0), each with the handle derived from its index.
    DWORD EnumConnections(std::vector<ConnectionInfo>& connections) override {
        connections.clear();
        for (size_t i = 0; i < dials.size(); ++i) {
            if (dials[i].state == 0) {
                connections.push_back({HandleOf(i), dials[i].name, Path()});
            }
        }
        return ERROR_SUCCESS;
    }
    // Every listed connection is reported as connected.
    DWORD GetConnectState(HRASCONN, RASCONNSTATE& state) override {
        state = RASCS_Connected;
        return ERROR_SUCCESS;
    }

    static std::wstring Path() {
        // Computed once per process and shared by saving and enumeration.
        static const std::wstring path = test::ScratchDir(L"agent-recognition-phonebook") + L"\\rasphone.pbk";
        return path;
    }
};

std::vector<UCHAR> MacBytes(const std::wstring& text) {
    std::vector<UCHAR> bytes;
    // Reads two hex digits every third character, so "0a:ff" gives {0x0a, 0xff}.
    for (size_t i = 0; i + 1 < text.size(); i += 3) {
        bytes.push_back(static_cast<UCHAR>(std::wcstoul(text.substr(i, 2).c_str(), nullptr, 16)));
    }
    return bytes;
}

class AutoMappingRecognitionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The phone book fake replaces the RAS service before any worker copies the services.
        pc.services.ras = phoneBook;
        for (const auto& [adapter, gateways] : kGateways) {
            for (const auto& [family, address] : gateways) {
                // Adds one route row per known gateway, on the interface index of that gateway's
                // adapter.
                pc.tables->rows.push_back({static_cast<NET_IFINDEX>(IndexOf(adapter)), family, address});
            }
        }
        // Clears anything an earlier run left behind.
        Forget();
    }
    void TearDown() override { Forget(); }

    // Ethernet is interface 12 and the following adapter numbers map to consecutive indexes, so
    // kEthernet + 3 is 15.
    static int IndexOf(unsigned long adapter) { return 12 + static_cast<int>(adapter - kEthernet); }

    void Forget() {
        ::DeleteFileW(AutoMappingDocument::GetFilePath().c_str());
        // Only the configuration files are removed; their folders stay for later cases.
        for (const std::wstring& name : made_) {
            ::DeleteFileW(VelostraProfile::GetConfigFilePath(name).c_str());
        }
    }

    // The PC as it is at that moment: adapters, Wi-Fi, cellular, neighbours, dial-up.
    void Become(const Network& network) {
        for (test::FakeAdapter& adapter : pc.tables->adapters) {
            // The fake adapter's GUID starts with the adapter number, which picks its off and gone
            // state.
            const unsigned long number = adapter.guid.Data1;
            adapter.admin = network.off.count(number) != 0 ? NET_IF_ADMIN_STATUS_DOWN : NET_IF_ADMIN_STATUS_UP;
            adapter.listed = network.gone.count(number) == 0;
        }
        pc.wlan->ssids = {{NetworkPc::Id(kWiFi), network.ssid}};
        pc.mbn->profiles = {{NetworkPc::Id(kCellular), network.profile}};
        pc.neighbors->macs.clear();
        for (const auto& [address, mac] : network.macs) {
            pc.neighbors->macs[address] = MacBytes(mac);
        }
        phoneBook->dials = network.dials;
    }

    // A capture at that place: every adapter is there, the configuration's
    // choice of on and off recorded, the live gateways and wireless read.
    void Save(const Saved& saved) {
        // During capture every adapter is up and present, so gateways and wireless can be read.
        // The configuration's on/off choice reaches the record through SetEnabled instead.
        Network present = saved.network;
        present.off.clear();
        Become(present);
        NetworkInterfaceWorker worker(pc.services);
        for (unsigned long adapter : kAdapters) {
            worker.AddInterface(NetworkPc::Id(adapter))->SetEnabled(saved.network.On(adapter));
        }
        for (const DialEntry& dial : saved.network.dials) {
            RasEntry entry(dial.name, dial.type, PhoneBook::Path(), phoneBook);
            entry.SetConnect(dial.state);
            worker.GetRasEntries().push_back(entry);
        }
        AutoMappingDocument().UpdateAutoMapping(saved.name, &worker);
        const std::wstring folder = VelostraProfile::GetConfigRootPath(saved.name);
        ::CreateDirectoryW(folder.c_str(), nullptr);
        // A minimal configuration file makes the place count as an existing configuration until
        // fileDeleted removes it.
        test::WriteBytes(VelostraProfile::GetConfigFilePath(saved.name), "<Velostra version='1.2'/>");
        made_.insert(saved.name);
        if (saved.fileDeleted) {
            ::DeleteFileW(VelostraProfile::GetConfigFilePath(saved.name).c_str());
        }
    }

    // Edits the file directly after all saves, because each UpdateAutoMapping sets
    // currentConfiguration to the name it saved.
    void SetCurrent(const std::wstring& name) {
        velostra::DOMDocument file;
        file.Load(AutoMappingDocument::GetFilePath());
        file.SelectSingleNode(L"//AutoMapping").SetAttribute(L"currentConfiguration", name);
        file.Save(AutoMappingDocument::GetFilePath());
    }

    // Every element's marks as the recognition left them in the cached copy.
    static std::vector<Expected> Marks(AutoMappingDocument& agent, const std::wstring& name) {
        std::vector<Expected> marks;
        // Reads the agent's cached copy, where Recognize leaves its MATCHING and PRIORITY marks.
        for (const DOMElement& entry : agent.Load()->GetDocumentElement().SelectNodes(L"AutoMapping/Configuration")) {
            if (entry.GetAttribute(L"name") != name) {
                continue;
            }
            for (const DOMElement& element : entry.SelectNodes(L"NetworkInterface/*")) {
                // The stored flag comes from status for Interface elements and from connect for
                // dial-up entries.
                marks.push_back({element.GetAttributeAsBoolean(L"MATCHING"), element.GetAttributeAsInteger(L"PRIORITY"),
                                 element.GetAttributeAsBoolean(element.GetName() == L"Interface" ? L"status" : L"connect")});
            }
        }
        return marks;
    }

    NetworkPc pc;
    // Shared with the services and with each saved RasEntry, so Become's change of dials reaches
    // both.
    std::shared_ptr<PhoneBook> phoneBook = std::make_shared<PhoneBook>();
    // Names of configurations whose files were written, kept so Forget can remove them in every
    // later case.
    std::set<std::wstring> made_;
};

std::wstring Describe(const std::vector<Expected>& elements) {
    std::wstring text;
    for (const Expected& e : elements) {
        // A matched, stored element with priority 6 prints as "M6+ ", and an unmatched, unstored
        // one as "-0o ".
        text += (e.matching ? L"M" : L"-") + std::to_wstring(e.priority) + (e.stored ? L"+ " : L"o ");
    }
    return text;
}

const std::map<std::wstring, std::wstring> kOfficeMacs = {{L"192.168.1.1", L"00:11:22:aa:bb:cc"},
                                                          {L"fe80::1", L"02:00:5e:10:00:01"}};
const std::map<std::wstring, std::wstring> kHomeMacs = {{L"10.0.0.1", L"de:ad:be:ef:00:01"}};
// Each set lists the adapters switched off, so kOnlyEthernet turns off Wi-Fi, cellular and the
// spare adapter.
const std::set<unsigned long> kOnlyEthernet = {kWiFi, kCellular, kSpare};
const std::set<unsigned long> kOnlyWiFi = {kEthernet, kCellular, kSpare};
const std::set<unsigned long> kOnlyCellular = {kEthernet, kWiFi, kSpare};
const std::set<unsigned long> kAllOff = {kEthernet, kWiFi, kCellular, kSpare};

TEST_F(AutoMappingRecognitionTest, ChoosesTheBestSavedPlaceAsThePartsWeightsSay) {
    // Network fields in order: off, gone, SSID, mobile profile, answering neighbours, dial-up
    // entries.
    const Network office{kOnlyEthernet, {}, "", L"", kOfficeMacs, {}};
    const Network home{kOnlyWiFi, {}, "Home", L"", {}, {}};
    const Network homeWithGateway{kOnlyWiFi, {}, "Home", L"", kHomeMacs, {}};
    const Network travel{kOnlyCellular, {}, "", L"Carrier", {}, {}};
    const Network vpn{kAllOff, {}, "", L"", {}, {{L"It's \"VPN\"", L"USER", 0}}};
    Network bothAtOffice = office;
    bothAtOffice.off = {kCellular, kSpare};
    bothAtOffice.ssid = "Home";
    Network officeUnplugged = office;
    officeUnplugged.macs.clear();
    Network otherSsidSameGateway = homeWithGateway;
    otherSsidSameGateway.ssid = "Neighbour";
    // Matched, the stored modem would count as a negative match and win.
    Network officeWithModem = office;
    officeWithModem.dials = {{L"Modem", L"SYSTEM", 1}};
    Network officeModemWithoutDevice = office;
    officeModemWithoutDevice.dials = {{L"Modem", L"SYSTEM", 2}};
    Network officeNewRouter = office;
    officeNewRouter.macs = {{L"192.168.1.1", L"00:11:22:aa:bb:dd"}};

    // Each case gives a title, the places saved in order, the live network, the current name, and
    // the expected choice.
    const Case cases[] = {
        {"office gateway (6) beats home Wi-Fi name (4)", {{L"Home", home}, {L"Office", office}}, bothAtOffice, L"",
         L"Office"},
        {"same order reversed", {{L"Office", office}, {L"Home", home}}, bothAtOffice, L"", L"Office"},
        {"Wi-Fi name alone", {{L"Home", home}, {L"Office", office}}, home, L"", L"Home"},
        {"another SSID, the stored gateway answers (5)", {{L"Home", homeWithGateway}}, otherSsidSameGateway, L"",
         L"Home"},
        {"mobile profile (1)", {{L"Travel", travel}, {L"Office", office}}, travel, L"", L"Travel"},
        {"dial-up entry with quotes (2)", {{L"Bob's place", vpn}}, vpn, L"", L"Bob's place"},
        {"a dial-up entry without device is left out", {{L"Office", office}, {L"Office+Modem", officeWithModem}},
         officeModemWithoutDevice, L"", L"Office"},
        {"complete tie: the later one wins", {{L"First", office}, {L"Second", office}}, office, L"", L"Second"},
        {"negative matches only: never chosen", {{L"Dark", {kAllOff, {}, "", L"", {}, {}}}}, {kAllOff}, L"", L""},
        {"the best is current: nothing to do", {{L"Home", home}, {L"Office", office}}, office, L"Office", L""},
        {"a current one whose file is gone counts as none", {{L"Office", office, true}, {L"Home", home}}, office,
         L"Office", L""},
        {"a deleted configuration is never chosen", {{L"Home", home}, {L"Office", office, true}}, bothAtOffice, L"",
         L"Home"},
        {"unanswered gateways match nothing, recorded zeros included", {{L"Unplugged", officeUnplugged}},
         officeUnplugged, L"", L""},
        {"a gateway with another MAC is another place", {{L"Office", office}}, officeNewRouter, L"", L""},
        {"an adapter gone from the PC matches nothing", {{L"Office", office}}, {kOnlyEthernet, {kEthernet}}, L"",
         L""},
        {"a current name that is not a folder name is no current one", {{L"Office", office}}, office, L"..\\Office",
         L"Office"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Every case starts without an agent file or configuration files, then saves its places in
        // the listed order.
        Forget();
        for (const Saved& saved : c.saved) {
            Save(saved);
        }
        SetCurrent(c.current);
        Become(c.live);

        AutoMappingDocument agent;
        // Three checks per case: the recognizer against the table, the test's own scorer against
        // the table, and each place's marks against the rules.
        EXPECT_EQ(c.expected, agent.Recognize(pc.services));
        EXPECT_EQ(ExpectedChoice(c), c.expected) << "the test's own scorer disagrees with the table";
        for (const Saved& saved : c.saved) {
            EXPECT_EQ(Describe(ExpectedElements(saved.network, c.live)), Describe(Marks(agent, saved.name)))
                << std::wstring(saved.name);
        }
    }
}

TEST_F(AutoMappingRecognitionTest, MarksOfAnEarlierRunDoNotOutliveTheAdapter) {
    const Network office{kOnlyEthernet, {}, "", L"", kOfficeMacs, {}};
    const Network home{kOnlyWiFi, {}, "Home", L"", {}, {}};
    Save({L"Office", office});
    Save({L"Home", home});
    SetCurrent(L"");

    AutoMappingDocument agent;
    Network both = office;
    both.off = {kCellular, kSpare};
    both.ssid = "Home";
    Become(both);
    // The first run leaves Office's Ethernet match in this agent's cached document.
    EXPECT_EQ(L"Office", agent.Recognize(pc.services));

    // The Ethernet adapter is unplugged for good; the cached copy still holds
    // the Office entry's match from the first run.
    Network wifiOnly = home;
    wifiOnly.gone = {kEthernet};
    wifiOnly.off = {kCellular, kSpare};
    Become(wifiOnly);
    // With Ethernet gone, Office has no positive match left, and Home wins on its SSID. Marks from
    // the first run must not count.
    EXPECT_EQ(L"Home", agent.Recognize(pc.services));
}

TEST_F(AutoMappingRecognitionTest, NoFileOrNoSavedPlaceReadsNothingFromTheSystem) {
    AutoMappingDocument agent;
    EXPECT_EQ(L"", agent.Recognize(pc.services));
    EXPECT_EQ(L"", agent.GetCurrentConfiguration());
    // Without a file, recognition returns before the interface table is read.
    EXPECT_EQ(0, pc.tables->interfaceTableReads);

    // The only saved place has lost its configuration file, so there is nothing to choose.
    Save({L"Office", {kOnlyEthernet, {}, "", L"", kOfficeMacs, {}}, true});
    EXPECT_EQ(L"", agent.Recognize(pc.services));
    EXPECT_EQ(L"", agent.GetCurrentConfiguration());
}

TEST_F(AutoMappingRecognitionTest, CurrentConfigurationNeedsItsFileAndAPlainName) {
    Save({L"Office", {kOnlyEthernet, {}, "", L"", kOfficeMacs, {}}});
    AutoMappingDocument agent;
    const struct {
        std::wstring current;
        std::wstring expected;
    } cases[] = {{L"Office", L"Office"}, {L"", L""}, {L"Nowhere", L""}, {L"..\\Office", L""}, {L"Office.", L""}};
    for (const auto& c : cases) {
        SetCurrent(c.current);
        EXPECT_EQ(c.expected, agent.GetCurrentConfiguration()) << c.current;
    }
}

}  // namespace
