// The network-interface item as a whole, over a PC described by the test
// (recorded netsh runs, fake system tables) and a stand-in Network List
// Manager that records which adapters it was asked about.
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <ocidl.h>
#include <raserror.h>

#include "tests/core/network/NetworkScenario.h"
#include "EngineTestSupport.h"
#include "TestPaths.h"
#include "WithoutDispatch.h"
#include "core/network/MbnAdapter.h"
#include "core/network/RasEntry.h"
#include "core/network/WiFiAdapter.h"
#include "engine/ConnectivityService.h"
#include "engine/NetworkInterfaceWorkerAdapter.h"
#include "foundation/DOMDocument.h"
#include "foundation/RegistryKey.h"
#include "foundation/StringUtil.h"
#include "platform/com/ComObject.h"

namespace velostra {
namespace {

using Microsoft::WRL::ComPtr;
using Rows = std::vector<std::pair<std::wstring, std::wstring>>;

// Both keys live under HKEY_LOCAL_MACHINE, as the expected error text in the global-step test
// shows.
const wchar_t kTcpipParameters[] = L"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters";
const wchar_t kNetBTParameters[] = L"SYSTEM\\CurrentControlSet\\Services\\NetBT\\Parameters";

// Every connection is known and already on the Internet; the adapters asked
// about are noted.
class AskedService : public ui::ConnectivityService {
public:
    // The list is shared so that the test can still read it after the item has destroyed its
    // service.
    explicit AskedService(std::shared_ptr<std::vector<std::wstring>> asked) : asked_(std::move(asked)) {}
    HRESULT FindConnection(const core::Interface& networkInterface, GUID& connectionId) override {
        asked_->push_back(networkInterface.GetName());
        // Each connection id comes from the running count of questions. The first adapter asked
        // about gets a GUID whose first field is 1, the second gets 2, so ids stay distinct.
        connectionId = GUID{static_cast<unsigned long>(asked_->size())};
        return S_OK;
    }
    HRESULT GetConnectivity(const GUID&, NLM_CONNECTIVITY& connectivity) override {
        // Internet is reported at once, so a stored "INTERNET" target is met without any wait or
        // subscription.
        connectivity = NLM_CONNECTIVITY_IPV4_INTERNET;
        return S_OK;
    }
    HRESULT Subscribe(INetworkConnectionEvents*) override { return S_OK; }
    void Unsubscribe() override {}

private:
    std::shared_ptr<std::vector<std::wstring>> asked_;
};

// The item's global part writes these; the scratch puts them back.
void KeepGlobalSettings(test::RegistryScratch& registry) {
    // The value read now is the one the scratch restores after the test. The NetBT values are kept
    // only when that key exists on this machine.
    registry.SetString(kTcpipParameters, L"SearchList",
                       test::RegistryScratch::ReadString(kTcpipParameters, L"SearchList"));
    if (test::RegistryScratch::KeyExists(kNetBTParameters)) {
        for (const wchar_t* name : {L"EnableDns", L"EnableLMHosts", L"EnableProxy"}) {
            registry.SetDword(kNetBTParameters, name, test::RegistryScratch::ReadDword(kNetBTParameters, name));
        }
        registry.SetString(kNetBTParameters, L"ScopeId", test::RegistryScratch::ReadString(kNetBTParameters, L"ScopeId"));
    }
}

size_t FirstLineNaming(const std::vector<std::wstring>& lines, const std::wstring& adapter) {
    // Quoting the name keeps "LAN" from matching inside "Office LAN" or "Old LAN".
    const std::wstring quoted = L"\"" + adapter + L"\"";
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(quoted) != std::wstring::npos) {
            return i;
        }
    }
    // Returning the line count when the name is absent makes a missing adapter compare as later
    // than any present one. That is why the presence of "Office LAN" is asserted separately.
    return lines.size();
}

TEST(NetworkInterfaceItem, AdaptersToBeOffGoFirstAndOnlyThoseToBeOnAreWaitedFor) {
    struct Case {
        const char* what;
        bool disablingFails;
        // The item returns 1 when every adapter was applied and 0 when any failed.
        int result;
    } cases[] = {
        {"every adapter applied", false, 1},
        {"the adapter to be off is gone; the other is still applied and waited for", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::NetworkScenario pc;
        KeepGlobalSettings(pc.registry);
        test::FakeAdapter& office = pc.AddAdapter(0x701, L"Office LAN", 21);
        pc.Bind(office);
        test::FakeAdapter& old = pc.AddAdapter(0x702, L"Old LAN", 22);
        pc.Bind(old);
        core::Interface& on = pc.Add(office);
        on.SetEnabled(true);
        on.EnableIPv4(true);
        on.GetIPv4()->dhcp = 1;
        on.GetIPv4()->connectivity = L"INTERNET";
        core::Interface& off = pc.Add(old);
        off.SetEnabled(false);
        if (c.disablingFails) {
            // Unplugged after the configuration was loaded.
            pc.tables->adapters.erase(std::find_if(pc.tables->adapters.begin(), pc.tables->adapters.end(),
                                                   [](const test::FakeAdapter& a) { return a.alias == L"Old LAN"; }));
        }
        auto asked = std::make_shared<std::vector<std::wstring>>();
        ui::NetworkInterfaceWorkerAdapter item(&pc.Worker(),
                                               [asked] { return std::make_unique<AskedService>(asked); });
        // A 20-second limit; AskedService reports Internet at once, so no wait actually runs.
        item.SetConnectivityTimeout(20000);

        EXPECT_EQ(item.SetSystemConfiguration(), c.result);

        const std::vector<std::wstring> lines = pc.runner->NetshArguments();
        ASSERT_LT(FirstLineNaming(lines, L"Office LAN"), lines.size());
        // When "Old LAN" is gone it gets no netsh lines at all, so the order is checked only in
        // the first case.
        if (!c.disablingFails) {
            EXPECT_LT(FirstLineNaming(lines, L"Old LAN"), FirstLineNaming(lines, L"Office LAN"));
        }
        // The adapter to be off is never asked about. The one to be on is asked about exactly
        // once, even when the other fails.
        EXPECT_EQ(*asked, std::vector<std::wstring>{L"Office LAN"});
        const std::wstring report = item.GetReport()->GetRoot().GetXml();
        // The report keeps the adapters' order, off-adapter first, in both cases.
        EXPECT_LT(report.find(L"name=\"Old LAN\""), report.find(L"name=\"Office LAN\""));
        const bool oldFailed = report.find(L"<Entity name=\"Old LAN\" reportType=\"error\">") != std::wstring::npos &&
                               report.find(L"value=\"Not found [Old LAN].\"") != std::wstring::npos;
        // On a mismatch the whole report is printed; the wide-to-narrow copy is enough for this
        // ASCII text.
        EXPECT_EQ(oldFailed, c.disablingFails) << std::string(report.begin(), report.end());
        EXPECT_NE(report.find(L"<Entity name=\"Office LAN\" reportType=\"information\""), std::wstring::npos);
    }
}

// An element's rows as XML text, in order, each value whole.
std::wstring RowsXml(const Rows& rows) {
    // Names and values are escaped the same way the report writes attributes, so multi-line values
    // compare as one attribute.
    std::wstring xml;
    for (const auto& [name, value] : rows) {
        xml += L"<Attribute name=\"" + DOMDocument::EscapeAttributeValue(name) + L"\" value=\"" +
               DOMDocument::EscapeAttributeValue(value) + L"\"/>";
    }
    return xml;
}

std::wstring EntityXml(const std::wstring& name, const wchar_t* reportType, const Rows& rows) {
    // Both this expectation and EntityOf go through CanonicalXml, so they compare in the same
    // form.
    return test::CanonicalXml(L"<Entity name=\"" + DOMDocument::EscapeAttributeValue(name) + L"\" reportType=\"" +
                              reportType + L"\">" + RowsXml(rows) + L"</Entity>");
}

std::wstring EntityOf(const ui::WorkerAdapter& item, const std::wstring& name) {
    for (const DOMElement& child : item.GetReport()->GetRoot().GetChildElements()) {
        if (child.GetName() == L"Entity" && child.GetAttribute(L"name") == name) {
            return test::CanonicalXml(child);
        }
    }
    // A missing entity yields a readable marker instead of an empty string, so the failure message
    // names it.
    return L"(no entity " + name + L")";
}

// Every connection is known and already where it was captured: the item
// never waits.
ui::ConnectivityServiceFactory ReachedAtOnce() {
    // Each service the factory makes shares one list, which nothing reads here.
    auto asked = std::make_shared<std::vector<std::wstring>>();
    return [asked] { return std::make_unique<AskedService>(asked); };
}

// The rows an adapter that is on gets after its status rows, for a DHCP
// adapter with NetBIOS from the DHCP server.
Rows DhcpRows(const std::wstring& status) {
    // The first Status row carries the case's connection status. The second is the adapter's own
    // enabled state.
    return {{L"Status", status},
            {L"Status", L"Enabled"},
            {L"Name", L"LAN"},
            {L"IP address", L"Automatically"},
            {L"Default Gateway", L""},
            {L"DNS server", L"Automatically"},
            {L"DNS suffix for this connection", L"corp.example"},
            {L"DNS suffixes", L"corp.example\nlab.example\n"},
            {L"WINS addresses", L""},
            {L"NetBIOS over TCP/IP", L"from the DHCP server"}};
}

TEST(NetworkInterfaceItem, EachAdapterIsReportedWithTheRowsOfItsSettings) {
    struct Case {
        const char* what;
        std::function<void(core::Interface&)> store;
        Rows rows;
    } cases[] = {
        {"DHCP without DNS servers", [](core::Interface&) {}, DhcpRows(L"Enabled")},
        {"static addresses, gateways and DNS servers",
         [](core::Interface& i) {
             core::IPSettings& v4 = *i.GetIPv4();
             v4.dhcp = 0;
             v4.addresses = {{L"192.168.1.10", L"255.255.255.0"}, {L"192.168.1.11", L"255.255.0.0"}};
             v4.gateways = {{L"192.168.1.1", L"", 10}, {L"192.168.1.2", L"", 20}};
             v4.dnsServers = {core::AddressEntry(L"10.0.0.1"), core::AddressEntry(L"10.0.0.2")};
             i.GetWinsServers() = {core::AddressEntry(L"10.0.0.7"), core::AddressEntry(L"10.0.0.8")};
             i.SetTcpipNetbiosOption(L"DISABLE");
         },
         {{L"Status", L"Enabled"},
          {L"Status", L"Enabled"},
          {L"Name", L"LAN"},
          {L"IP address", L"192.168.1.10/255.255.255.0\n192.168.1.11/255.255.0.0\n"},
          {L"Default Gateway", L"192.168.1.1 (10)\n192.168.1.2 (20)\n"},
          {L"DNS server", L"10.0.0.1\n10.0.0.2\n"},
          {L"DNS suffix for this connection", L"corp.example"},
          {L"DNS suffixes", L"corp.example\nlab.example\n"},
          {L"WINS addresses", L"10.0.0.7\n10.0.0.8\n"},
          {L"NetBIOS over TCP/IP", L"Disable"}}},
        {"static without DNS servers has no DNS row",
         [](core::Interface& i) {
             i.GetIPv4()->dhcp = 0;
             i.GetIPv4()->addresses = {{L"10.1.0.5", L"255.255.0.0"}};
             i.SetTcpipNetbiosOption(L"ENABLE");
         },
         {{L"Status", L"Enabled"},
          {L"Status", L"Enabled"},
          {L"Name", L"LAN"},
          {L"IP address", L"10.1.0.5/255.255.0.0\n"},
          {L"Default Gateway", L""},
          {L"DNS suffix for this connection", L"corp.example"},
          {L"DNS suffixes", L"corp.example\nlab.example\n"},
          {L"WINS addresses", L""},
          {L"NetBIOS over TCP/IP", L"Enable"}}},
        {"no IPv4 settings: no address rows",
         [](core::Interface& i) {
             i.EnableIPv4(false);
             i.EnableIPv6(true);
             i.GetIPv6()->dhcp = 1;
             i.SetTcpipNetbiosOption(L"SOMETIMES");
         },
         {{L"Status", L"Enabled"},
          {L"Status", L"Enabled"},
          {L"Name", L"LAN"},
          {L"DNS suffix for this connection", L"corp.example"},
          {L"DNS suffixes", L"corp.example\nlab.example\n"},
          {L"WINS addresses", L""},
          {L"NetBIOS over TCP/IP", L"Unknown"}}},
        {"stored off", [](core::Interface& i) { i.SetEnabled(false); },
         {{L"Status", L"Disabled"}, {L"Status", L"Disabled"}, {L"Name", L"LAN"}}},
        {"Wi-Fi to connect",
         [](core::Interface& i) {
             i.EnableWiFi(true);
             i.GetWiFi()->SetConnect(core::ConnectMode_Connect);
         },
         DhcpRows(L"Enabled (Connected)")},
        {"Wi-Fi on, not to connect",
         [](core::Interface& i) {
             i.EnableWiFi(true);
             // 1 means "do not connect", as opposed to core::ConnectMode_Connect. The status then
             // depends on the radio power.
             i.GetWiFi()->SetConnect(1);
             i.GetWiFi()->SetPowerOn(true);
         },
         DhcpRows(L"Enabled (Disconnected)")},
        {"Wi-Fi radio off",
         [](core::Interface& i) {
             i.EnableWiFi(true);
             i.GetWiFi()->SetConnect(1);
             i.GetWiFi()->SetPowerOn(false);
         },
         DhcpRows(L"Enabled (Off)")},
        {"mobile broadband to connect",
         [](core::Interface& i) {
             i.EnableMbn(true);
             i.GetMbn()->SetConnect(core::ConnectMode_Connect);
         },
         DhcpRows(L"Enabled (Connected)")},
        {"mobile broadband not to connect",
         [](core::Interface& i) {
             i.EnableMbn(true);
             i.GetMbn()->SetConnect(1);
         },
         DhcpRows(L"Enabled (Disconnected)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::NetworkScenario pc;
        KeepGlobalSettings(pc.registry);
        // An Ethernet adapter in the tables: the wireless parts are stored
        // and reported, not applied.
        test::FakeAdapter& lan = pc.AddAdapter(0x710, L"LAN", 31);
        pc.Bind(lan);
        core::Interface& stored = pc.Add(lan);
        stored.SetEnabled(true);
        stored.EnableIPv4(true);
        stored.GetIPv4()->dhcp = 1;
        stored.GetIPv4()->connectivity = L"INTERNET";
        stored.SetDnsDomain(L"corp.example");
        stored.SetTcpipNetbiosOption(L"ENABLE_VIA_DHCP");
        // The global search list is what the "DNS suffixes" row shows.
        pc.Worker().GetSearchList() = {L"corp.example", L"lab.example"};
        // The case's changes run after the shared defaults, so they override them.
        c.store(stored);
        ui::NetworkInterfaceWorkerAdapter item(&pc.Worker(), ReachedAtOnce());

        // Every case here applies cleanly; only the reported rows differ.
        EXPECT_EQ(item.SetSystemConfiguration(), 1);
        EXPECT_EQ(EntityOf(item, L"LAN"), EntityXml(L"LAN", L"information", c.rows));
    }
}

// ScriptedRas hands this handle out and ignores it in GetConnectState and HangUp, so its value
// only has to be non-null.
HRASCONN const kLiveConnection = reinterpret_cast<HRASCONN>(0x5150);

// A phone book with one entry, connected or not, whose dial and hang-up
// answer as the test says and are noted.
class ScriptedRas : public test::NoDialRasService {
public:
    // These fields are set by each case before the entry is restored. calls records dial, dialog
    // and hang-up in order.
    bool connected = false;
    BOOL passwordSaved = TRUE;
    DWORD dialResult = ERROR_SUCCESS;
    std::wstring phoneBook;
    std::vector<std::wstring> calls;

    DWORD EnumEntries(std::vector<EntryInfo>& entries) override {
        // No entries are listed; the entry is seen only as a live connection when connected is
        // true.
        entries.clear();
        return ERROR_SUCCESS;
    }
    DWORD EnumConnections(std::vector<ConnectionInfo>& connections) override {
        connections.clear();
        if (connected) {
            // The connection names the same phone book path as the stored entry.
            connections.push_back({kLiveConnection, L"Office VPN", phoneBook});
        }
        return ERROR_SUCCESS;
    }
    DWORD GetConnectState(HRASCONN, RASCONNSTATE& state) override {
        state = RASCS_Connected;
        return ERROR_SUCCESS;
    }
    DWORD GetEntryDialParams(const std::wstring&, RASDIALPARAMSW&, BOOL& saved) override {
        // The case with no saved password goes to the dial dialog instead of a direct dial.
        saved = passwordSaved;
        return ERROR_SUCCESS;
    }
    DWORD GetEapUserIdentity(const std::wstring&, const std::wstring&, EapIdentity&) override {
        return ERROR_INVALID_FUNCTION_FOR_ENTRY;
    }
    DWORD Dial(const std::wstring&, const RASDIALPARAMSW&, const EapIdentity*) override {
        calls.push_back(L"dial");
        return dialResult;
    }
    BOOL DialDialog(const std::wstring&, const std::wstring&, HWND, DWORD& error) override {
        calls.push_back(L"dialog");
        // FALSE with ERROR_SUCCESS is the cancelled case, not a failure code.
        error = ERROR_SUCCESS;  // the user cancelled
        return FALSE;
    }
    DWORD HangUp(HRASCONN) override {
        calls.push_back(L"hang-up");
        return ERROR_SUCCESS;
    }
};

TEST(NetworkInterfaceItem, EachDialUpEntryIsReportedByWhatItsRestoreDid) {
    struct Case {
        const char* what;
        // Each case sets the stored connect choice (0 to connect, 1 not to), whether the entry is
        // live, and the saved-password and dial results. It also gives the RAS calls expected, the
        // item's result, and the entity's report type and rows.
        int storedConnect;  // 0 connect, 1 do not
        bool connected;
        BOOL passwordSaved;
        DWORD dialResult;
        std::vector<std::wstring> calls;
        int result;
        const wchar_t* reportType;
        Rows rows;
    } cases[] = {
        {"already connected", 0, true, TRUE, ERROR_SUCCESS, {}, 1, L"information", {{L"Status", L"Connected"}}},
        {"dialled", 0, false, TRUE, ERROR_SUCCESS, {L"dial"}, 1, L"information", {{L"Status", L"Connected"}}},
        {"hung up", 1, true, TRUE, ERROR_SUCCESS, {L"hang-up"}, 1, L"information", {{L"Status", L"Disconnected"}}},
        {"already disconnected", 1, false, TRUE, ERROR_SUCCESS, {}, 1, L"information",
         {{L"Status", L"Disconnected"}}},
        {"dial dialog cancelled", 0, false, FALSE, ERROR_SUCCESS, {L"dialog"}, 0, L"error",
         {{L"Status", L"Connected"}}},
        {"dial failed on the line", 0, false, TRUE, 678, {L"dial"}, 0, L"error",
         {{L"Error", L"Unexpected error occurred."}}},
    };
    // All cases share one phone book path under the test's scratch folder.
    const std::wstring phoneBook = test::ScratchDir(L"network-item-ras") + L"\\rasphone.pbk";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::NetworkScenario pc;
        KeepGlobalSettings(pc.registry);
        auto ras = std::make_shared<ScriptedRas>();
        ras->connected = c.connected;
        ras->passwordSaved = c.passwordSaved;
        ras->dialResult = c.dialResult;
        ras->phoneBook = phoneBook;
        core::RasEntry entry(L"Office VPN", L"USER", phoneBook, ras);
        entry.SetPhoneBookEntry(L"Device=WAN Miniport (IKEv2)\nPhoneNumber=vpn.example");
        entry.SetConnect(c.storedConnect);
        pc.Worker().GetRasEntries().push_back(entry);
        ui::NetworkInterfaceWorkerAdapter item(&pc.Worker(), ReachedAtOnce());

        EXPECT_EQ(item.SetSystemConfiguration(), c.result);
        // The exact call sequence is checked: an entry already in the wanted state makes no RAS
        // call at all.
        EXPECT_EQ(ras->calls, c.calls);
        EXPECT_EQ(EntityOf(item, L"Office VPN"), EntityXml(L"Office VPN", c.reportType, c.rows));
    }
}

// A failure of the item's global step ends the item with one row on the
// report itself: no adapter or dial-up entry is touched after it.
TEST(NetworkInterfaceItem, AGlobalStepThatFailsIsReportedOnTheItem) {
    struct Case {
        const char* what;
        // A pointer to the scratch method that breaks the key. DenyChanges yields the
        // Administrators message; HideKey yields the generic one.
        void (test::RegistryScratch::*breakKey)(const std::wstring&);
        std::wstring error;
    } cases[] = {
        {"access refused", &test::RegistryScratch::DenyChanges,
         L"Denied access to [HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters].\n"
         L"This operation is granted only with Administrators."},
        {"any other failure", &test::RegistryScratch::HideKey, L"Unexpected error occurred."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::NetworkScenario pc;
        KeepGlobalSettings(pc.registry);
        test::FakeAdapter& lan = pc.AddAdapter(0x720, L"LAN", 32);
        // The adapter is down while stored enabled, so it would need changing if the item reached
        // it.
        lan.admin = NET_IF_ADMIN_STATUS_DOWN;
        pc.Bind(lan);
        core::Interface& stored = pc.Add(lan);
        stored.SetEnabled(true);
        stored.EnableIPv4(true);
        stored.GetIPv4()->dhcp = 1;
        ui::NetworkInterfaceWorkerAdapter item(&pc.Worker(), ReachedAtOnce());
        (pc.registry.*c.breakKey)(kTcpipParameters);
        test::ErrorLogTail log;

        EXPECT_EQ(item.SetSystemConfiguration(), 0);

        EXPECT_EQ(test::CanonicalXml(item.GetReport()->GetRoot()),
                  test::ExpectedReport(12545, 12546, L"error", RowsXml({{L"Error", c.error}})));
        // No netsh command ran at all.
        EXPECT_TRUE(pc.runner->commandLines.empty());
        // The failure is also written to the error log under the item's method name.
        EXPECT_TRUE(log.Contains(L"<NetworkInterfaceWorkerAdapter::OnSetSystemConfiguration>")) << log.NewText();
    }
}

// The stand-in Network List Manager's objects note where each was made and
// where, and in which apartment, its last reference went.
class ComLedger {
public:
    struct Life {
        std::wstring kind;
        DWORD madeOn = 0;
        DWORD releasedOn = 0;
        // APTTYPE_CURRENT stays when nothing was recorded or the releasing thread had no
        // apartment.
        APTTYPE apartment = APTTYPE_CURRENT;
        bool released = false;
    };

    // The returned index stays valid because lives_ only grows.
    size_t Made(const wchar_t* kind) {
        std::lock_guard<std::mutex> guard(lock_);
        lives_.push_back({kind, ::GetCurrentThreadId()});
        return lives_.size() - 1;
    }
    void Released(size_t index) {
        // The apartment is queried before taking the lock. A failure (no COM on this thread)
        // leaves APTTYPE_CURRENT, which the MTA check rejects.
        APTTYPE apartment = APTTYPE_CURRENT;
        APTTYPEQUALIFIER qualifier{};
        if (FAILED(::CoGetApartmentType(&apartment, &qualifier))) {
            apartment = APTTYPE_CURRENT;  // no apartment at all
        }
        std::lock_guard<std::mutex> guard(lock_);
        Life& life = lives_[index];
        life.releasedOn = ::GetCurrentThreadId();
        life.apartment = apartment;
        life.released = true;
    }
    // Returns a copy taken under the lock, so the test reads a stable snapshot.
    std::vector<Life> Lives() {
        std::lock_guard<std::mutex> guard(lock_);
        return lives_;
    }
    // Each call is noted with the calling thread, so the test can check where advise and unadvise
    // ran.
    void Note(const std::wstring& call) {
        std::lock_guard<std::mutex> guard(lock_);
        calls_.push_back({call, ::GetCurrentThreadId()});
    }
    std::vector<std::pair<std::wstring, DWORD>> Calls() {
        std::lock_guard<std::mutex> guard(lock_);
        return calls_;
    }

private:
    std::mutex lock_;
    std::vector<Life> lives_;
    std::vector<std::pair<std::wstring, DWORD>> calls_;
};

// Notes one stand-in object's life in the ledger: made with it, released
// with its last reference.
class Recorded {
public:
    // ledger_ is declared before index_, so it is already initialised when Made is called on it.
    // Reordering those members would call Made through an empty pointer.
    Recorded(std::shared_ptr<ComLedger> ledger, const wchar_t* kind)
        : ledger_(std::move(ledger)), index_(ledger_->Made(kind)) {}
    // Runs when the object's last reference goes, noting the thread and apartment of that release.
    ~Recorded() { ledger_->Released(index_); }
    // Copying is removed so that each object stands for exactly one ledger entry.
    Recorded(const Recorded&) = delete;
    Recorded& operator=(const Recorded&) = delete;

protected:
    std::shared_ptr<ComLedger> ledger_;

private:
    size_t index_;
};

class StandInConnection : public test::WithoutDispatch<INetworkConnection>, public Recorded {
public:
    StandInConnection(std::shared_ptr<ComLedger> ledger, const GUID& adapter)
        : Recorded(std::move(ledger), L"connection"), adapter_(adapter) {}
    void* FindInterface(REFIID iid) noexcept { return com::CastTo<INetworkConnection, IDispatch>(this, iid); }

    STDMETHODIMP GetNetwork(INetwork**) override { return E_NOTIMPL; }
    STDMETHODIMP get_IsConnectedToInternet(VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP get_IsConnected(VARIANT_BOOL*) override { return E_NOTIMPL; }
    // Not yet where it was captured: the watcher subscribes.
    STDMETHODIMP GetConnectivity(NLM_CONNECTIVITY* connectivity) override {
        *connectivity = NLM_CONNECTIVITY_IPV4_SUBNET;
        return S_OK;
    }
    STDMETHODIMP GetConnectionId(GUID* id) override {
        *id = GUID{0xC0FFEE01};
        return S_OK;
    }
    // Gives back the GUID of the scenario's adapter, so this connection belongs to the adapter
    // being waited for.
    STDMETHODIMP GetAdapterId(GUID* id) override {
        *id = adapter_;
        return S_OK;
    }
    STDMETHODIMP GetDomainType(NLM_DOMAIN_TYPE*) override { return E_NOTIMPL; }

private:
    GUID adapter_;
};

class StandInConnections : public test::WithoutDispatch<IEnumNetworkConnections>, public Recorded {
public:
    StandInConnections(std::shared_ptr<ComLedger> ledger, const GUID& adapter)
        : Recorded(std::move(ledger), L"connection list"), adapter_(adapter) {}
    void* FindInterface(REFIID iid) noexcept { return com::CastTo<IEnumNetworkConnections, IDispatch>(this, iid); }

    STDMETHODIMP get__NewEnum(IEnumVARIANT**) override { return E_NOTIMPL; }
    // The count asked for is ignored. The first call gives one new connection, and every later
    // call gives S_FALSE with none, so enumeration stops after one.
    STDMETHODIMP Next(ULONG, INetworkConnection** connection, ULONG* fetched) override {
        *fetched = 0;
        if (given_) {
            return S_FALSE;
        }
        ComPtr<INetworkConnection> made;
        // Each connection made here is a new ledger entry of kind "connection".
        const HRESULT hr = com::ComObject<StandInConnection>::Create(made, ledger_, adapter_);
        if (FAILED(hr)) {
            return hr;
        }
        given_ = true;
        *connection = made.Detach();
        *fetched = 1;
        return S_OK;
    }
    STDMETHODIMP Skip(ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP Reset() override { return E_NOTIMPL; }
    STDMETHODIMP Clone(IEnumNetworkConnections**) override { return E_NOTIMPL; }

private:
    GUID adapter_;
    bool given_ = false;
};

// Holds the sink from Advise to Unadvise, as the system's does.
class StandInConnectionPoint : public IConnectionPoint, public Recorded {
public:
    explicit StandInConnectionPoint(std::shared_ptr<ComLedger> ledger)
        : Recorded(std::move(ledger), L"connection point") {}
    void* FindInterface(REFIID iid) noexcept { return com::CastTo<IConnectionPoint>(this, iid); }

    STDMETHODIMP GetConnectionInterface(IID*) override { return E_NOTIMPL; }
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer**) override { return E_NOTIMPL; }
    // The sink is held with a reference until Unadvise. The cookie is fixed at 7 and not checked
    // on Unadvise.
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override {
        ledger_->Note(L"advise");
        sink_ = sink;
        *cookie = 7;
        return S_OK;
    }
    STDMETHODIMP Unadvise(DWORD) override {
        ledger_->Note(L"unadvise");
        // Dropping the sink here keeps it from outliving the subscription.
        sink_.Reset();
        return S_OK;
    }
    STDMETHODIMP EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

private:
    ComPtr<IUnknown> sink_;
};

class StandInManager : public test::WithoutDispatch<INetworkListManager>,
                       public IConnectionPointContainer,
                       public Recorded {
public:
    StandInManager(std::shared_ptr<ComLedger> ledger, const GUID& adapter)
        : Recorded(std::move(ledger), L"manager"), adapter_(adapter) {}
    void* FindInterface(REFIID iid) noexcept {
        return com::CastTo<INetworkListManager, IConnectionPointContainer, IDispatch>(this, iid);
    }

    STDMETHODIMP GetNetworks(NLM_ENUM_NETWORK, IEnumNetworks**) override { return E_NOTIMPL; }
    STDMETHODIMP GetNetwork(GUID, INetwork**) override { return E_NOTIMPL; }
    // Each call makes a new enumerator. On failure, made is empty, so the out-parameter becomes
    // null.
    STDMETHODIMP GetNetworkConnections(IEnumNetworkConnections** connections) override {
        ComPtr<IEnumNetworkConnections> made;
        const HRESULT hr = com::ComObject<StandInConnections>::Create(made, ledger_, adapter_);
        *connections = made.Detach();
        return hr;
    }
    STDMETHODIMP GetNetworkConnection(GUID, INetworkConnection**) override { return E_NOTIMPL; }
    STDMETHODIMP IsConnectedToInternet(VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP IsConnected(VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP GetConnectivity(NLM_CONNECTIVITY*) override { return E_NOTIMPL; }
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    // The requested interface id is ignored; each call makes a new connection point.
    STDMETHODIMP FindConnectionPoint(REFIID, IConnectionPoint** point) override {
        ComPtr<IConnectionPoint> made;
        const HRESULT hr = com::ComObject<StandInConnectionPoint>::Create(made, ledger_);
        *point = made.Detach();
        return hr;
    }

private:
    GUID adapter_;
};

class StandInManagers : public core::NetworkListManagerFactory {
public:
    StandInManagers(std::shared_ptr<ComLedger> ledger, const GUID& adapter)
        : ledger_(std::move(ledger)), adapter_(adapter) {}
    // Each Create is a new manager and a new ledger entry; the wait is expected to make two.
    HRESULT Create(ComPtr<INetworkListManager>& manager) override {
        return com::ComObject<StandInManager>::Create(manager, ledger_, adapter_);
    }

private:
    std::shared_ptr<ComLedger> ledger_;
    GUID adapter_;
};

// Every COM object of the wait (the connection's manager, the connection,
// the subscription's manager and connection point) is made on the watcher's
// thread and let go there, inside its apartment, before the wait returns:
// none is left to the adapter records that outlive it.
TEST(NetworkInterfaceItem, TheWaitsComObjectsAreMadeAndReleasedOnTheWatcherThread) {
    // Only the wait runs here, not the item's restore, so no global registry settings are touched.
    test::NetworkScenario pc;
    test::FakeAdapter& lan = pc.AddAdapter(0x730, L"LAN", 33);
    pc.Bind(lan);
    auto ledger = std::make_shared<ComLedger>();
    pc.services.networkList = std::make_shared<StandInManagers>(ledger, lan.guid);
    core::Interface& stored = pc.Add(lan);
    stored.SetEnabled(true);
    stored.EnableIPv4(true);
    stored.GetIPv4()->connectivity = L"INTERNET";
    ui::NetworkInterfaceWorkerAdapter item(&pc.Worker());
    item.SetConnectivityTimeout(300);
    test::ErrorLogTail log;

    item.WaitForConnect({&stored});

    EXPECT_TRUE(log.Contains(L"Connectivity Check Timeout (300 msec)")) << log.NewText();
    const std::vector<ComLedger::Life> lives = ledger->Lives();
    std::multiset<std::wstring> kinds;
    for (const ComLedger::Life& life : lives) {
        kinds.insert(life.kind);
    }
    EXPECT_EQ(kinds, (std::multiset<std::wstring>{L"manager", L"manager", L"connection list", L"connection",
                                                   L"connection point"}));
    ASSERT_FALSE(lives.empty());
    // The first object's creating thread is taken as the watcher's. It must differ from the test's
    // thread, and every other object must match it.
    const DWORD watcher = lives.front().madeOn;
    EXPECT_NE(watcher, ::GetCurrentThreadId());
    for (const ComLedger::Life& life : lives) {
        SCOPED_TRACE(std::string(life.kind.begin(), life.kind.end()));
        EXPECT_EQ(life.madeOn, watcher);
        EXPECT_TRUE(life.released) << "still held after the wait";
        EXPECT_EQ(life.releasedOn, watcher);
        // Each release happens inside the watcher's multithreaded apartment, not after the thread
        // has left COM.
        EXPECT_EQ(life.apartment, APTTYPE_MTA);
    }
    // Exactly one subscription, advised and then unadvised, both on the watcher thread.
    EXPECT_EQ(ledger->Calls(), (std::vector<std::pair<std::wstring, DWORD>>{{L"advise", watcher},
                                                                           {L"unadvise", watcher}}));
}

}  // namespace
}  // namespace velostra
