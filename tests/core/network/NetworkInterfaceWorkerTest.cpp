/*
 * Tests NetworkInterfaceWorker as built by a NetworkScenario: how it lists system adapters, finds
 * one by index or GUID text, refreshes an interface's status and counts its reads of each table.
 * They also cover how it reads and writes the global NetBT, Tcpip and WinHTTP registry values.
 * Each test describes adapters and registry values first and only then asks for the worker, which
 * the scenario makes on first use. The read counters on the fake tables and on the phone book show
 * which calls reuse earlier reads.
 */
#include <gtest/gtest.h>

#include "NetworkScenario.h"
#include "foundation/Exception.h"

using namespace velostra;
using namespace velostra::core;
using velostra::test::FakeAdapter;
using velostra::test::NetworkScenario;
using velostra::test::RegistryScratch;

namespace {

// These are the registry keys the global settings live under; tests fill and read them through
// RegistryScratch.
const wchar_t kNetBTParameters[] = L"SYSTEM\\CurrentControlSet\\Services\\NetBT\\Parameters";
const wchar_t kTcpipParameters[] = L"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters";
const wchar_t kConnections[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";

TEST(NetworkInterfaceWorkerTest, ListsTheSystemAdaptersInTableOrder) {
    NetworkScenario pc;
    // Table order follows the AddAdapter calls, and the indices are chosen so they do not match
    // that order.
    pc.AddAdapter(0x400, L"Ethernet", 12);
    pc.AddAdapter(0x401, L"Wi-Fi", 5);
    const auto& identities = pc.Worker().GetSystemInterfaces();
    ASSERT_EQ(2u, identities.size());
    EXPECT_EQ(L"Ethernet", identities[0].GetName());
    EXPECT_EQ(12, identities[0].GetIndex());
    EXPECT_EQ(L"Wi-Fi", identities[1].GetName());
    EXPECT_EQ(Guid(test::MakeGuid(0x401)).ToString(), identities[1].GetId());
    EXPECT_TRUE(pc.Worker().RequireAdministrator());
}

TEST(NetworkInterfaceWorkerTest, AddInterfaceByGuidOrIndex) {
    NetworkScenario pc;
    // Only ethernet is bound; unbound is in the tables but not in the Tcpip linkage.
    FakeAdapter& ethernet = pc.AddAdapter(0x410, L"Ethernet", 12);
    FakeAdapter& unbound = pc.AddAdapter(0x411, L"Unbound", 13);
    pc.Bind(ethernet);
    std::wstring guidText = NetworkScenario::GuidText(ethernet);
    std::wstring lowerCase = guidText;
    for (wchar_t& c : lowerCase) {
        c = static_cast<wchar_t>(towlower(c));
    }

    // Each case gives an id and whether AddInterface should find the bound adapter.
    struct Case {
        std::wstring id;
        bool found;
    } cases[] = {
        {L"12", true},
        {guidText, true},
        {L"99999", false},  // five characters: taken as a GUID text
        {L"77", false},
        {L"", false},
        {lowerCase, false},
        {NetworkScenario::GuidText(unbound), false},
        {L"13", false},
    };
    NetworkInterfaceWorker& worker = pc.Worker();
    size_t added = 0;
    // "12" matches by index and the exact GUID text matches. Lower-case GUID text, an unknown
    // index, empty text and both forms of the unbound adapter do not, so GUID text is compared
    // with its case.
    for (const Case& c : cases) {
        Interface* iface = worker.AddInterface(c.id);
        EXPECT_EQ(c.found, iface != nullptr) << std::string(c.id.begin(), c.id.end());
        if (iface != nullptr) {
            ++added;
            EXPECT_EQ(guidText, iface->GetId());
            EXPECT_EQ(L"Ethernet", iface->GetName());
            EXPECT_EQ(iface, worker.GetInterfaces().back().get());
        }
    }
    // Both hits name the same adapter and both are kept, so adding an adapter twice gives two
    // entries and added is 2.
    EXPECT_EQ(added, worker.GetInterfaces().size());
}

TEST(NetworkInterfaceWorkerTest, StatusRefreshesOnlyTheInterfaceTable) {
    NetworkScenario pc;
    FakeAdapter& ethernet = pc.AddAdapter(0x420, L"Ethernet", 12);
    pc.Bind(ethernet);
    Interface& iface = pc.Add(ethernet);
    // The counts are taken after Add, so the checks below see only the reads that GetStatus
    // causes.
    int tableReads = pc.tables->interfaceTableReads;
    int listReads = pc.tables->adapterListReads;

    pc.tables->adapters[0].admin = NET_IF_ADMIN_STATUS_DOWN;
    // GetStatus rereads the interface table, where it sees the disabled admin status, but it does
    // not reread the adapter list.
    EXPECT_EQ(InterfaceStatus_Disabled, iface.GetStatus());
    EXPECT_EQ(tableReads + 1, pc.tables->interfaceTableReads);
    EXPECT_EQ(listReads, pc.tables->adapterListReads);

    pc.tables->adapters[0].listed = false;  // only a fresh adapter list shows this
    EXPECT_EQ(InterfaceStatus_Disabled, iface.GetStatus());
    // Rereading the system addresses picks up the missing list entry, and only then does the
    // status become NotPresent.
    pc.Worker().GetSystemAddresses(false);
    EXPECT_EQ(InterfaceStatus_NotPresent, iface.GetStatus());
}

// A configuration load makes the worker and adds every stored adapter: the
// tables read once serve them all, the row's own index is taken as it is, and
// the phone book is listed only when something asks for this PC's entries.
TEST(NetworkInterfaceWorkerTest, OneReadOfTheTablesServesEveryAdapter) {
    NetworkScenario pc;
    const NET_IFINDEX indexes[] = {12, 5, 40};
    for (int i = 0; i < 3; ++i) {
        // The indices 12, 5 and 40 are not in table order, which shows that each identity keeps
        // its own row's index.
        pc.Bind(pc.AddAdapter(0x430 + i, L"Adapter " + std::to_wstring(i), indexes[i]));
    }
    pc.tables->adapters[1].admin = NET_IF_ADMIN_STATUS_DOWN;  // disabled is present too
    pc.tables->adapters[2].listed = false;                   // no addresses: not present

    NetworkInterfaceWorker& worker = pc.Worker();
    ASSERT_EQ(3u, worker.GetSystemInterfaces().size());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(static_cast<int>(indexes[i]), worker.GetSystemInterfaces()[i].GetIndex());
    }
    EXPECT_NE(nullptr, worker.AddInterface(NetworkScenario::GuidText(pc.tables->adapters[0])));
    EXPECT_NE(nullptr, worker.AddInterface(NetworkScenario::GuidText(pc.tables->adapters[1])));
    // The unlisted adapter is bound, yet it is not found.
    EXPECT_EQ(nullptr, worker.AddInterface(NetworkScenario::GuidText(pc.tables->adapters[2])));
    // "5" finds adapter 1 by its index and adds a second interface for that adapter.
    EXPECT_NE(nullptr, worker.AddInterface(L"5"));
    // All four adds share one read of each table and need no GUID-to-LUID conversion.
    EXPECT_EQ(1, pc.tables->interfaceTableReads);
    EXPECT_EQ(1, pc.tables->adapterListReads);
    EXPECT_EQ(0, pc.tables->conversions);
    EXPECT_EQ(0, pc.ras->listings);

    worker.GetSystemRasEntries();
    worker.GetSystemRasEntries();
    // The second call reuses the first listing.
    EXPECT_EQ(1, pc.ras->listings);
    // Asked for on its own, an adapter's status is still the system's current one.
    EXPECT_EQ(InterfaceStatus_Disabled, worker.GetInterfaces()[1]->GetStatus());
    // Asking for that status is the second read of the interface table.
    EXPECT_EQ(2, pc.tables->interfaceTableReads);
}

// The fixture gives each test its own scenario and its registry scratch.
class GlobalSettingsTest : public ::testing::Test {
protected:
    NetworkScenario pc;
    RegistryScratch& registry = pc.registry;
};

TEST_F(GlobalSettingsTest, ReadsAndWritesNetbiosAndSearchList) {
    registry.SetDword(kNetBTParameters, L"EnableDns", 1);
    registry.SetDword(kNetBTParameters, L"EnableLMHosts", 0);
    registry.SetDword(kNetBTParameters, L"EnableProxy", 1);
    registry.SetString(kNetBTParameters, L"ScopeId", L"scope.example");
    registry.SetString(kTcpipParameters, L"SearchList", L"a.example,b.example");
    // Five bytes, which the worker keeps whole, as checked below.
    registry.SetBinary(kConnections, L"WinHttpSettings", {0x18, 0, 0, 0, 1});

    NetworkInterfaceWorker& worker = pc.Worker();
    worker.OnGetSystemConfiguration();
    worker.OnGetSystemConfiguration();  // reading again gives the same, not twice as much
    EXPECT_TRUE(worker.GetEnableDns());
    EXPECT_FALSE(worker.GetEnableLmHosts());
    EXPECT_TRUE(worker.GetEnableProxy());
    EXPECT_EQ(L"scope.example", worker.GetScopeId());
    // The comma-separated value is split into two suffixes.
    EXPECT_EQ((std::vector<std::wstring>{L"a.example", L"b.example"}), worker.GetSearchList());
    EXPECT_EQ(5u, worker.GetWinHttpSettings().GetSize());

    worker.SetEnableDns(false);
    worker.SetEnableLmHosts(true);
    worker.SetScopeId(L"");
    // Values that were not changed are written back as they were read: EnableProxy stays 1 and the
    // search list is joined again with commas.
    worker.OnSetSystemConfiguration();
    EXPECT_EQ(0u, RegistryScratch::ReadDword(kNetBTParameters, L"EnableDns"));
    EXPECT_EQ(1u, RegistryScratch::ReadDword(kNetBTParameters, L"EnableLMHosts"));
    EXPECT_EQ(1u, RegistryScratch::ReadDword(kNetBTParameters, L"EnableProxy"));
    // An empty scope id is written as an empty string, not deleted.
    EXPECT_EQ(L"", RegistryScratch::ReadString(kNetBTParameters, L"ScopeId"));
    EXPECT_EQ(L"a.example,b.example", RegistryScratch::ReadString(kTcpipParameters, L"SearchList"));

    // A suffix list the system no longer has is not kept from the last read.
    registry.DeleteValue(kTcpipParameters, L"SearchList");
    worker.OnGetSystemConfiguration();
    // When read again after the value was deleted, the list comes back empty.
    EXPECT_TRUE(worker.GetSearchList().empty());
}

TEST_F(GlobalSettingsTest, SearchListJoining) {
    // Each pair is a search list and the registry text it should be written as. An empty first
    // suffix is dropped, an empty list gives empty text, and an empty suffix in the middle is kept
    // as two commas.
    const std::pair<std::vector<std::wstring>, const wchar_t*> cases[] = {
        {{L"", L"corp.example"}, L"corp.example"},
        {{}, L""},
        {{L"a.example", L"", L"b.example"}, L"a.example,,b.example"},
    };
    // The earlier value shows that each write replaces it.
    registry.SetString(kTcpipParameters, L"SearchList", L"before");
    for (const auto& [list, expected] : cases) {
        // GetSearchList returns the worker's own list, so assigning to it sets what the next write
        // stores.
        pc.Worker().GetSearchList() = list;
        pc.Worker().OnSetSystemConfiguration();
        EXPECT_EQ(expected, RegistryScratch::ReadString(kTcpipParameters, L"SearchList"));
    }
}

TEST_F(GlobalSettingsTest, MissingNetBTKeyKeepsDefaultsAndIsSkipped) {
    ASSERT_FALSE(RegistryScratch::KeyExists(kNetBTParameters)) << "the test prefix has no NetBT parameters";
    NetworkInterfaceWorker& worker = pc.Worker();
    worker.OnGetSystemConfiguration();
    // With no key the defaults stay: DNS and proxy off, LMHOSTS on and an empty scope.
    EXPECT_FALSE(worker.GetEnableDns());
    EXPECT_TRUE(worker.GetEnableLmHosts());
    EXPECT_FALSE(worker.GetEnableProxy());
    EXPECT_EQ(L"", worker.GetScopeId());
    registry.SetString(kTcpipParameters, L"SearchList", L"kept.example");
    worker.OnSetSystemConfiguration();
    // The write skips the NetBT values instead of creating the key.
    EXPECT_FALSE(RegistryScratch::KeyExists(kNetBTParameters));
}

TEST_F(GlobalSettingsTest, EmptyWinHttpSettingsLeaveTheValueAlone) {
    registry.SetBinary(kConnections, L"WinHttpSettings", {1, 2, 3});
    registry.SetString(kTcpipParameters, L"SearchList", L"");
    NetworkInterfaceWorker& worker = pc.Worker();
    // The worker has read nothing yet, so its WinHTTP settings are empty and the three stored
    // bytes are left alone.
    worker.OnSetSystemConfiguration();
    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_TRUE(RegistryScratch::ReadValue(kConnections, L"WinHttpSettings", type, data));
    EXPECT_EQ((std::vector<BYTE>{1, 2, 3}), data);

    const BYTE stored[] = {9, 8};
    // A non-empty buffer replaces the stored value.
    worker.SetWinHttpSettings(ByteBuffer(2, stored));
    worker.OnSetSystemConfiguration();
    ASSERT_TRUE(RegistryScratch::ReadValue(kConnections, L"WinHttpSettings", type, data));
    EXPECT_EQ((std::vector<BYTE>{9, 8}), data);
}

}  // namespace
