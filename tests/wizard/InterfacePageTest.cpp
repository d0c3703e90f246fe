// The interface page without its window over a PC whose tables, Wi-Fi,
// mobile-broadband and dial-up services are fakes: what it lists and shows,
// which lines it ticks, and what the capture then keeps. And one real Wine
// adapter, listed once it is bound.
#include <winsock2.h>
#include <gtest/gtest.h>

#include <windows.h>
#include <ras.h>

#include "NetworkFakes.h"
#include "NetworkPcFixture.h"
#include "TestFiles.h"
#include "TestPaths.h"
#include "WizardTestSupport.h"
#include "core/config/Configuration.h"
#include "core/network/Interface.h"
#include "core/network/NetworkInterfaceWorker.h"
#include "core/network/NetworkTables.h"
#include "foundation/Guid.h"
#include "wizard/CWizardSession.h"
#include "wizard/CWizardThread.h"
#include "wizard/InterfacePageModel.h"

using namespace velostra;
using namespace velostra::ui::wizard;
using namespace velostra::test;

namespace {

// An arbitrary non-null handle naming the fake VPN connection; the fakes only pass it along.
HRASCONN const kVpnConnection = reinterpret_cast<HRASCONN>(0x4711);

// Two phone-book entries: a connected VPN and a modem entry without a device.
class PhoneBook : public NoDialRasService {
public:
    // The phone book is written to disk so its Device lines exist for whatever reads the path:
    // Office VPN has one, Old modem has none.
    explicit PhoneBook(std::wstring path) : path_(std::move(path)) {
        WriteBytes(path_, "[Office VPN]\r\nDevice=WAN Miniport (IKEv2)\r\n\r\n[Old modem]\r\nPhoneNumber=123\r\n");
    }
    DWORD EnumEntries(std::vector<EntryInfo>& entries) override {
        entries = {{L"Office VPN", path_, false}, {L"Old modem", path_, false}};
        return 0;
    }
    DWORD EnumConnections(std::vector<ConnectionInfo>& connections) override {
        // Only Office VPN is connected, which is why it starts ticked and Old modem does not.
        connections = {{kVpnConnection, L"Office VPN", path_}};
        return 0;
    }
    // Every connection answers Connected, whatever the handle.
    DWORD GetConnectState(HRASCONN, RASCONNSTATE& state) override {
        state = RASCS_Connected;
        return 0;
    }

private:
    std::wstring path_;
};

// The radio of one named adapter is off; every other one is on.
class OneRadioOff : public core::RadioSwitch {
public:
    explicit OneRadioOff(std::wstring name) : name_(std::move(name)) {}
    bool IsAvailable() override { return true; }
    HRESULT GetState(const std::wstring& name, State& state) override {
        state = name == name_ ? Off : On;
        return S_OK;
    }
    // Switching radios is not expected in these tests, so it answers E_NOTIMPL.
    HRESULT SetState(const std::wstring&, State) override { return E_NOTIMPL; }

private:
    std::wstring name_;
};

class InterfacePageTest : public WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        program_ = std::make_unique<WizardProgram>(L"wizard-interfaces");
        const struct {
            unsigned long number;
            const wchar_t* alias;
            NDIS_PHYSICAL_MEDIUM medium;
            NET_IF_MEDIA_CONNECT_STATE media;
            bool filter;
        } adapters[] = {
            {0xE1, L"Ethernet", NdisPhysicalMedium802_3, MediaConnectStateConnected, false},
            {0xE2, L"Spare", NdisPhysicalMedium802_3, MediaConnectStateDisconnected, false},
            {0xE3, L"Wi-Fi", NdisPhysicalMediumNative802_11, MediaConnectStateConnected, false},
            {0xE4, L"Wi-Fi 2", NdisPhysicalMediumNative802_11, MediaConnectStateDisconnected, false},
            {0xE5, L"Cellular", NdisPhysicalMediumWirelessWan, MediaConnectStateConnected, false},
            {0xE6, L"Filter", NdisPhysicalMedium802_3, MediaConnectStateConnected, true},
        };
        // Interface indexes start at 30 and rise by one per adapter. index is already incremented
        // when the address is built, so Ethernet (index 30) gets 192.168.7.31.
        NET_IFINDEX index = 30;
        for (const auto& a : adapters) {
            FakeAdapter& adapter = scenario_.AddAdapter(a.number, a.alias, index++);
            adapter.physical = a.medium;
            adapter.media = a.media;
            adapter.filter = a.filter;
            // Only the filter adapter is not hardware, which keeps it off the page's list.
            adapter.hardware = !a.filter;
            adapter.unicast = {{AF_INET, L"192.168.7." + std::to_wstring(index), 24, IpPrefixOriginDhcp}};
            scenario_.Bind(adapter);
        }
        scenario_.tables->adapters[1].unicast = {{AF_INET, L"10.0.0.5", 8, IpPrefixOriginManual}};
        // Wi-Fi is joined to Cafe, and Wi-Fi 2 has an empty SSID.
        wlan_->ssids = {{Id(0xE3), "Cafe"}, {Id(0xE4), ""}};
        mbn_->profiles = {{Id(0xE5), L"Carrier"}};
        scenario_.services.wlan = wlan_;
        // Wi-Fi 2's radio is off, which Details reports as its connection state.
        scenario_.services.radio = std::make_shared<OneRadioOff>(L"Wi-Fi 2");
        scenario_.services.mbn = mbn_;
        scenario_.services.ras = std::make_shared<PhoneBook>(program_->Folder() + L"\\rasphone.pbk");

        // The job, the session and the model all use the same fake services, so the capture later
        // reads the same PC the page showed.
        job_ = std::make_unique<CWizardThread>(scenario_.services);
        session_ = std::make_unique<CWizardSession>(job_.get());
        model_ = std::make_unique<InterfacePageModel>(scenario_.services);
        model_->Load();
    }

    // Things are torn down in reverse order of creation: the model and the session go before the
    // job the session points at, and the program goes last.
    void TearDown() override {
        model_.reset();
        session_.reset();
        job_.reset();
        program_.reset();
    }

    // The id string the fakes give the adapter of that number, used to look up choices and saved
    // interfaces.
    static std::wstring Id(unsigned long number) { return Guid(MakeGuid(number)).ToString(); }

    std::vector<std::wstring> Ticks() const {
        std::vector<std::wstring> ticks;
        for (const InterfaceLine& line : model_->GetLines()) {
            ticks.push_back(line.text + (line.ticked ? L":x" : L":-") + (line.restore ? L"R" : L"I"));
        }
        return ticks;
    }

    std::unique_ptr<WizardProgram> program_;
    NetworkScenario scenario_;
    std::shared_ptr<FakeWlan> wlan_ = std::make_shared<FakeWlan>();
    std::shared_ptr<FakeMbnService> mbn_ = std::make_shared<FakeMbnService>();
    std::unique_ptr<CWizardThread> job_;
    std::unique_ptr<CWizardSession> session_;
    std::unique_ptr<InterfacePageModel> model_;
};

TEST_F(InterfacePageTest, ListsAdaptersThenDialUpEntriesTickedWhenConnected) {
    session_->SetForward(true);
    // Entered forward, the page answers 0 and builds its lines from the PC: connected adapters and
    // the connected dial-up entry are ticked.
    EXPECT_EQ(0, model_->OnSetActive(*session_));
    // The filter adapter is never listed; wireless ones start as Restore.
    EXPECT_EQ((std::vector<std::wstring>{L"Ethernet:xI", L"Spare:-I", L"Wi-Fi:xR", L"Wi-Fi 2:-R", L"Cellular:xR",
                                         L"Office VPN:xR", L"Old modem:-R"}),
              Ticks());

    // Come back to by Back: the user's ticks stay.
    model_->Toggle(0);
    session_->SetForward(false);
    // Entered through Back, it answers 2 and keeps the lines as left, so Ethernet stays unticked
    // after Toggle(0).
    EXPECT_EQ(2, model_->OnSetActive(*session_));
    EXPECT_FALSE(model_->GetLines()[0].ticked);
}

TEST_F(InterfacePageTest, DetailsShowEachLinesState) {
    const struct {
        size_t line;
        const wchar_t* status;
        const wchar_t* connection;
        int choice;
        bool choiceEnabled;
        const wchar_t* ipv4;
        const wchar_t* ipv4Action;
    } rows[] = {
        {0, L"Enabled", L"Connected", 1, false, L"Automatically", L"Restore"},
        {1, L"Enabled", L"Disconnected", 1, false, L"10.0.0.5", L"Restore"},
        {2, L"Enabled", L"Connected (Cafe)", 0, true, L"Automatically", L"Restore"},
        {3, L"Enabled", L"Off", 0, true, L"Automatically", L"Restore"},
        // A mobile-broadband adapter's addresses are not its settings to keep.
        {4, L"Enabled", L"Connected (Carrier)", 0, true, L"Disabled", L"Ignore"},
        {5, L"Enabled", L"Connected", 0, false, L"", L""},
        {6, L"Disabled", L"", -1, false, L"", L""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        const InterfaceDetails details = model_->Details(row.line);
        EXPECT_EQ(model_->GetLines()[row.line].text, details.name);
        EXPECT_EQ(L"Restore", details.adapterAction);
        EXPECT_EQ(row.status, details.adapterStatus);
        EXPECT_EQ(row.connection, details.connection);
        EXPECT_EQ(row.choice, details.connectionChoice);
        EXPECT_EQ(row.choiceEnabled, details.connectionChoiceEnabled);
        EXPECT_EQ(row.ipv4, details.ipv4);
        EXPECT_EQ(row.ipv4Action, details.ipv4Action);
        // Only the adapter lines (0 to 4) have IPv6 rows to check.
        if (row.line < 5) {
            EXPECT_EQ(L"Disabled", details.ipv6);  // no IPv6 on these adapters
            EXPECT_EQ(L"Ignore", details.ipv6Action);
        }
    }
    // Turning restore off for Wi-Fi 2 moves its connection choice from 0 to 1.
    model_->SetRestore(3, false);
    EXPECT_EQ(1, model_->Details(3).connectionChoice);
    model_->SetRestore(5, false);  // a dial-up entry takes no choice
    EXPECT_TRUE(model_->GetLines()[5].restore);
}

TEST_F(InterfacePageTest, AReplacedConfigurationUnticksWhatItDidNotHoldAndKeepsItsWirelessChoice) {
    // Stands for a configuration left by an earlier capture, holding only Wi-Fi and Cellular.
    core::Configuration saved(GetTempFolderPath(), scenario_.services);
    saved.EnableNetworkInterfaceWorker(true);
    saved.GetNetworkInterfaceWorker()->AddInterface(Id(0xE3));  // Wi-Fi, without its Wi-Fi part
    saved.GetNetworkInterfaceWorker()->AddInterface(Id(0xE5));
    ASSERT_EQ(2u, saved.GetNetworkInterfaceWorker()->GetInterfaces().size());
    // Only Cellular loads its system state, so it carries its mobile-broadband part and Wi-Fi does
    // not. This is why Wi-Fi comes back as :xI and Cellular as :xR.
    saved.GetNetworkInterfaceWorker()->GetInterfaces()[1]->LoadSystemConfiguration();  // Cellular with its part
    session_->SetPreviousConfiguration(&saved);
    session_->SetForward(true);
    // With a previous configuration even a forward entry answers 2, and the lines it did not hold
    // are unticked.
    EXPECT_EQ(2, model_->OnSetActive(*session_));
    EXPECT_EQ((std::vector<std::wstring>{L"Ethernet:-I", L"Spare:-I", L"Wi-Fi:xI", L"Wi-Fi 2:-R", L"Cellular:xR",
                                         L"Office VPN:-R", L"Old modem:-R"}),
              Ticks());
}

TEST_F(InterfacePageTest, TheChoicesDecideWhatTheCaptureKeeps) {
    session_->SetForward(true);
    model_->OnSetActive(*session_);
    model_->Toggle(3);               // Wi-Fi 2 ticked...
    model_->SetRestore(3, false);    // ...without its Wi-Fi state
    model_->Toggle(1);               // Spare ticked
    // StoreChoices writes the lines into the session as choices keyed by adapter id, with the
    // ticked dial-up entries as selected names.
    model_->StoreChoices(*session_);

    const InterfaceChoice* ethernet = session_->FindInterfaceChoice(Id(0xE1));
    ASSERT_NE(nullptr, ethernet);
    EXPECT_TRUE(ethernet->checked);
    // Ethernet is not wireless, so neither Wi-Fi nor mobile-broadband state is kept for it.
    EXPECT_FALSE(ethernet->keepWiFi);
    EXPECT_FALSE(ethernet->keepMbn);
    const InterfaceChoice* wifi2 = session_->FindInterfaceChoice(Id(0xE4));
    ASSERT_NE(nullptr, wifi2);
    EXPECT_TRUE(wifi2->checked);
    EXPECT_FALSE(wifi2->keepWiFi);
    const InterfaceChoice* cellular = session_->FindInterfaceChoice(Id(0xE5));
    ASSERT_NE(nullptr, cellular);
    EXPECT_TRUE(cellular->keepMbn);
    EXPECT_FALSE(cellular->keepWiFi);
    // The filter adapter never had a line, so it has no choice.
    EXPECT_EQ(nullptr, session_->FindInterfaceChoice(Id(0xE6)));
    EXPECT_TRUE(session_->IsRasEntrySelected(L"Office VPN"));
    EXPECT_FALSE(session_->IsRasEntrySelected(L"Old modem"));

    // The capture, reading the same PC again, keeps exactly that.
    session_->SetName(L"Interfaces");
    session_->SetItemSelected(NetworkInterface, true);
    job_->SetDestinationFolder(program_->ConfigRoot() + L"Interfaces");
    ProgressRecorder progress;
    ASSERT_EQ(0, job_->SaveConfig(SaveConfigParam{session_.get(), &progress}));
    // The desktop shortcut made by the capture is removed so it does not outlive the test.
    DeleteFileW((DesktopFolder() + L"\\Interfaces.lnk").c_str());

    core::Configuration loaded(program_->ConfigRoot() + L"Interfaces", scenario_.services);
    loaded.Load(program_->ConfigRoot() + L"Interfaces\\config.xml");
    const core::NetworkInterfaceWorker* worker = loaded.GetNetworkInterfaceWorker();
    ASSERT_NE(nullptr, worker);
    std::vector<std::wstring> kept;
    for (const auto& adapter : worker->GetInterfaces()) {
        kept.push_back(adapter->GetName() + (adapter->GetWiFi() ? L"+wifi" : L"") + (adapter->GetMbn() ? L"+mbn" : L""));
    }
    // Order follows the adapters. Wi-Fi keeps its Wi-Fi part because its restore stayed on, and
    // Wi-Fi 2 loses it through SetRestore(3, false).
    EXPECT_EQ((std::vector<std::wstring>{L"Ethernet", L"Spare", L"Wi-Fi+wifi", L"Wi-Fi 2", L"Cellular+mbn"}), kept);
    ASSERT_EQ(1u, worker->GetRasEntries().size());
    EXPECT_EQ(L"Office VPN", worker->GetRasEntries()[0].GetName());
}

// ------------------------------------------------------------ Wine's own

class RealAdapterTest : public WizardTest {};

TEST_F(RealAdapterTest, AWineAdapterIsListedOnceBound) {
    WizardProgram program(L"wizard-real-adapter");
    // Wine's adapters, as the system tables give them.
    const std::shared_ptr<core::NetworkTables> system = core::NetworkTables::System();
    const std::shared_ptr<const MIB_IF_TABLE2> table = system->ReadInterfaceTable();
    ASSERT_NE(nullptr, table);
    std::wstring ethernet;
    std::wstring alias;
    // If there are several hardware Ethernet rows, the last one found is the one the page must
    // list.
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        const MIB_IF_ROW2& row = table->Table[i];
        if (row.Type == IF_TYPE_ETHERNET_CSMACD && row.InterfaceAndOperStatusFlags.HardwareInterface) {
            ethernet = Guid(row.InterfaceGuid).ToString();
            alias = row.Alias;
        }
    }
    if (ethernet.empty()) {
        GTEST_SKIP() << "this machine gives Wine no Ethernet adapter";
    }
    // Each call builds a new model over the real services, so it sees the registry as it is at
    // that moment.
    auto listed = [&] {
        InterfacePageModel model{core::NetworkServices()};
        model.Load();
        for (const InterfaceLine& line : model.GetLines()) {
            if (line.networkInterface != nullptr && line.networkInterface->GetId() == ethernet) {
                return true;
            }
        }
        return false;
    };
    RegistryScratch registry;
    // With no Bind value no adapter is bound; appending this adapter's device path then binds it.
    registry.DeleteValue(kTcpipLinkage, L"Bind");
    EXPECT_FALSE(listed()) << "an unbound adapter is not one of this PC's interfaces";
    registry.AppendMultiString(kTcpipLinkage, L"Bind", L"\\Device\\" + ethernet);
    // The alias is narrowed one character at a time, only for the failure message.
    EXPECT_TRUE(listed()) << std::string(alias.begin(), alias.end());
}

}  // namespace
