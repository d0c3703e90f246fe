// The connectivity wait of the network-interface item: which connectivity an
// adapter waits for, when it counts as reached, and every way the wait ends,
// driven by a stand-in Network List Manager that calls back from threads of
// its own (under Wine the real one never sends an event).
#include <winsock2.h>
#include <windows.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wrl/client.h>

#include "ErrorLogTail.h"
#include "core/network/Interface.h"
#include "core/network/NetworkInterfaceWorker.h"
#include "engine/ConnectivityWaitEntry.h"
#include "engine/NetworkInterfaceWorkerAdapter.h"
#include "engine/SystemConnectivityService.h"
#include "foundation/ComApartmentGuard.h"
#include "foundation/Exception.h"
#include "foundation/StringUtil.h"
#include "foundation/UniqueHandle.h"

namespace velostra {
namespace {

using Microsoft::WRL::ComPtr;
using ui::ConnectivityService;
using ui::ConnectivityWaitEntry;
using ui::NetworkInterfaceWorkerAdapter;

// The NLM connectivity flags as plain 32-bit values, so they can be combined with | and compared
// in the tables.
constexpr std::uint32_t V4Subnet = NLM_CONNECTIVITY_IPV4_SUBNET;
constexpr std::uint32_t V4Local = NLM_CONNECTIVITY_IPV4_LOCALNETWORK;
constexpr std::uint32_t V4Internet = NLM_CONNECTIVITY_IPV4_INTERNET;
constexpr std::uint32_t V6Subnet = NLM_CONNECTIVITY_IPV6_SUBNET;
constexpr std::uint32_t V6Internet = NLM_CONNECTIVITY_IPV6_INTERNET;

// Orders GUIDs by their raw bytes; std::map needs only some strict weak order to key connections
// by GUID.
struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
};

// Gives a distinct GUID for each n by setting Data1 only; all other fields stay zero.
GUID ConnectionId(int n) {
    GUID id{};
    id.Data1 = 0xC0DE0000u + static_cast<unsigned long>(n);
    return id;
}

// The state of the stand-in Network List Manager; it outlives the service
// object each wait makes, so a test can look at it afterwards.
struct FakeNetworkList {
    // Guards every member below, since the sink is called back from threads other than the wait's.
    std::mutex lock;
    // An adapter missing from this map makes FindConnection return S_FALSE.
    std::map<std::wstring, GUID> connectionOf;  // adapter name -> connection
    // Read with operator[], so an id that was never set reads as 0.
    std::map<GUID, std::uint32_t, GuidLess> connectivity;
    // Takes effect while the subscription is being made, without an event:
    // a change that falls between reading and subscribing.
    std::map<GUID, std::uint32_t, GuidLess> changeWhileSubscribing;
    // A failing value is returned by Subscribe without storing the sink, after
    // changeWhileSubscribing has already been applied.
    HRESULT subscribeResult = S_OK;
    bool findThrows = false;
    ComPtr<INetworkConnectionEvents> sink;  // kept after Unsubscribe: a call in flight
    // Recorded so a test can check that subscribe and unsubscribe run on the same thread, and that
    // it is not the test's own thread.
    DWORD subscribeThread = 0;
    DWORD unsubscribeThread = 0;
    // Counts calls of the service factory, which is one per wait that gets as far as needing the
    // network.
    int services = 0;
    int unsubscribes = 0;
    // Manual-reset event, created unset and set after every GetConnectivity. A thread that fires
    // events waits on it, so its change comes after the first reading.
    UniqueKernelHandle checked{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};

    // Calls the sink from a thread of its own, as the real service does.
    HRESULT Fire(const GUID& id, std::uint32_t value) {
        // The sink is copied under the lock and called outside it, so the lock is not held during
        // the callback.
        ComPtr<INetworkConnectionEvents> target;
        {
            std::lock_guard<std::mutex> guard(lock);
            target = sink;
        }
        // Stays E_UNEXPECTED when no sink was ever stored.
        HRESULT hr = E_UNEXPECTED;
        std::thread caller([&] {
            if (target) {
                hr = target->NetworkConnectionConnectivityChanged(id, static_cast<NLM_CONNECTIVITY>(value));
            }
        });
        // Joined at once, so Fire returns only after the callback has finished and hr is set.
        caller.join();
        return hr;
    }
};

// Implements ConnectivityService over the shared FakeNetworkList. MakeAdapter's factory makes a
// new one each time, all over the same list.
class FakeConnectivityService : public ConnectivityService {
public:
    explicit FakeConnectivityService(std::shared_ptr<FakeNetworkList> list) : list_(std::move(list)) {}

    HRESULT FindConnection(const core::Interface& networkInterface, GUID& connectionId) override {
        if (list_->findThrows) {
            // The text of this throw is what the "service failure" case expects to find in the
            // log.
            throw RuntimeException(L"Interface::GetNetworkConnection",
                                   L"INetworkListManagerPtr::CreateInstance[CLSID_NetworkListManager]", 0x80040154);
        }
        std::lock_guard<std::mutex> guard(list_->lock);
        auto found = list_->connectionOf.find(networkInterface.GetName());
        if (found == list_->connectionOf.end()) {
            return S_FALSE;
        }
        connectionId = found->second;
        return S_OK;
    }
    HRESULT GetConnectivity(const GUID& connectionId, NLM_CONNECTIVITY& connectivity) override {
        {
            std::lock_guard<std::mutex> guard(list_->lock);
            // A missing id is inserted as 0 by operator[], and the result is cast to
            // NLM_CONNECTIVITY.
            connectivity = static_cast<NLM_CONNECTIVITY>(list_->connectivity[connectionId]);
        }
        ::SetEvent(list_->checked.get());
        return S_OK;
    }
    // Applies changeWhileSubscribing before storing the sink and sends no event. The "not lost"
    // case therefore passes only if the wait reads the connectivity again after subscribing.
    HRESULT Subscribe(INetworkConnectionEvents* sink) override {
        std::lock_guard<std::mutex> guard(list_->lock);
        list_->subscribeThread = ::GetCurrentThreadId();
        for (const auto& change : list_->changeWhileSubscribing) {
            list_->connectivity[change.first] = change.second;
        }
        if (FAILED(list_->subscribeResult)) {
            return list_->subscribeResult;
        }
        list_->sink = sink;
        return S_OK;
    }
    // Only counts and records the thread; the sink stays stored so that a late Fire still reaches
    // it.
    void Unsubscribe() override {
        std::lock_guard<std::mutex> guard(list_->lock);
        ++list_->unsubscribes;
        list_->unsubscribeThread = ::GetCurrentThreadId();
    }

private:
    std::shared_ptr<FakeNetworkList> list_;
};

// An adapter record with the captured connectivity texts ("" = family not
// captured).
std::unique_ptr<core::Interface> MakeInterface(const std::wstring& name, const std::wstring& ipv4,
                                               const std::wstring& ipv6) {
    // The worker is null and the identity carries only the name; the other identity fields are
    // fixed.
    auto networkInterface = std::make_unique<core::Interface>(nullptr, core::InterfaceIdentity(name, Guid(), 7));
    // An empty text leaves that family disabled, and WantedConnectivity then asks nothing of it.
    if (!ipv4.empty()) {
        networkInterface->EnableIPv4(true);
        networkInterface->GetIPv4()->connectivity = ipv4;
    }
    if (!ipv6.empty()) {
        networkInterface->EnableIPv6(true);
        networkInterface->GetIPv6()->connectivity = ipv6;
    }
    return networkInterface;
}

class ConnectivityWait : public ::testing::Test {
protected:
    // The factory captures the list_ pointer that is current when it is called, so after replacing
    // list_ a new adapter must be made.
    std::unique_ptr<NetworkInterfaceWorkerAdapter> MakeAdapter(DWORD timeout) {
        auto adapter = std::make_unique<NetworkInterfaceWorkerAdapter>(nullptr, [list = list_] {
            ++list->services;
            return std::make_unique<FakeConnectivityService>(list);
        });
        adapter->SetConnectivityTimeout(timeout);
        return adapter;
    }

    // Drops the sink that the fake keeps after Unsubscribe, before the list goes away.
    ~ConnectivityWait() override { list_->sink.Reset(); }

    std::shared_ptr<FakeNetworkList> list_ = std::make_shared<FakeNetworkList>();
};

// INTERNET maps to the Internet bit, LOCALNET to the local-network bit, and SUBNET or any other
// text to the subnet bit. The bits of both captured families are ORed together, and nothing
// captured gives 0.
TEST(ConnectivityWaitEntryRules, WantedConnectivityFollowsTheCapturedFamilies) {
    struct Case {
        const wchar_t* ipv4;
        const wchar_t* ipv6;
        std::uint32_t wanted;
    } cases[] = {
        {L"INTERNET", L"", V4Internet},
        {L"LOCALNET", L"", V4Local},
        {L"SUBNET", L"", V4Subnet},
        {L"anything", L"", V4Subnet},
        {L"", L"INTERNET", V6Internet},
        {L"INTERNET", L"SUBNET", V4Internet | V6Subnet},
        {L"", L"", 0},
    };
    for (const Case& c : cases) {
        auto networkInterface = MakeInterface(L"LAN", c.ipv4, c.ipv6);
        EXPECT_EQ(ConnectivityWaitEntry::WantedConnectivity(*networkInterface), c.wanted)
            << "IPv4 '" << std::string(c.ipv4, c.ipv4 + wcslen(c.ipv4)) << "'";
    }
}

// For each family present in wanted, an Internet wish needs the Internet bit and a local or subnet
// wish needs it absent. For example, wanted V4Internet|V6Subnet against current
// V4Internet|V6Internet fails, because IPv6 has Internet.
TEST(ConnectivityWaitEntryRules, OnlyTheInternetBitOfEachCapturedFamilyCounts) {
    struct Case {
        std::uint32_t wanted;
        std::uint32_t current;
        bool reached;
    } cases[] = {
        {V4Internet, V4Internet, true},
        {V4Internet, V4Subnet | V4Local, false},
        {V4Local, V4Local, true},
        {V4Local, V4Subnet, true},            // no Internet is all a local network asks for
        {V4Local, V4Internet, false},         // captured without Internet: not the same network
        {V4Subnet, 0, true},
        // A family that was not captured is not looked at.
        {V4Internet, V4Internet | V6Internet, true},
        {V6Internet, V4Internet | V6Internet, true},
        {V4Subnet, V6Internet, true},
        {V4Internet | V6Internet, V4Internet, false},
        {V4Internet | V6Subnet, V4Internet | V6Internet, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConnectivityWaitEntry::IsReached(c.wanted, c.current), c.reached)
            << std::hex << "wanted 0x" << c.wanted << " current 0x" << c.current;
    }
}

// How each wait ends, driven through the stand-in service.
struct WaitCase {
    const char* name;
    const wchar_t* ipv4;
    const wchar_t* ipv6;
    // False leaves LAN out of connectionOf, so FindConnection returns S_FALSE.
    bool hasConnection;
    // The connectivity the first GetConnectivity will read.
    std::uint32_t atCheck;
    bool changeBetweenCheckAndSubscribe;  // reaches INTERNET while subscribing, no event
    bool eventAfterCheck;                 // an event brings IPv4 INTERNET after the check
    HRESULT subscribeResult;
    bool findThrows;
    // True gives the wait a 300 ms limit and expects the time-out line in the log.
    bool timesOut;
    // For example, a refused subscription must log the GetConnectivityAsync context and a throwing
    // FindConnection must log its CreateInstance text.
    const char* logged;  // a text the log must hold, or null
};

TEST_F(ConnectivityWait, EndsAsTheNetworkAnswers) {
    const WaitCase cases[] = {
        {"connection unknown to the service", L"INTERNET", L"", false, 0, false, false, S_OK, false, false, nullptr},
        {"reached when checked", L"INTERNET", L"", true, V4Internet, false, false, S_OK, false, false, nullptr},
        {"reached by a later event", L"INTERNET", L"", true, V4Subnet, false, true, S_OK, false, false, nullptr},
        {"change while subscribing is not lost", L"INTERNET", L"", true, V4Subnet, true, false, S_OK, false, false,
         nullptr},
        {"uncaptured IPv6 with Internet is ignored", L"INTERNET", L"", true, V4Internet | V6Internet, false, false,
         S_OK, false, false, nullptr},
        {"local network that has Internet stays unreached", L"LOCALNET", L"", true, V4Internet, false, false, S_OK,
         false, true, "Connectivity Check Timeout (300 msec)"},
        {"subscription refused ends the wait", L"INTERNET", L"", true, V4Subnet, false, false, E_ACCESSDENIED, false,
         false, "NetworkConnectionObserver::GetConnectivityAsync()"},
        {"service failure stays on the watcher thread", L"INTERNET", L"", true, V4Subnet, false, false, S_OK, true,
         false, "INetworkListManagerPtr::CreateInstance[CLSID_NetworkListManager]"},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh list for each case, made before MakeAdapter so that the factory captures it.
        list_ = std::make_shared<FakeNetworkList>();
        const GUID id = ConnectionId(1);
        auto lan = MakeInterface(L"LAN", c.ipv4, c.ipv6);
        if (c.hasConnection) {
            list_->connectionOf[L"LAN"] = id;
        }
        list_->connectivity[id] = c.atCheck;
        if (c.changeBetweenCheckAndSubscribe) {
            list_->changeWhileSubscribing[id] = V4Internet;
        }
        list_->subscribeResult = c.subscribeResult;
        list_->findThrows = c.findThrows;

        // Cases that must not time out get a long limit: reaching it shows up
        // as the time-out line in the log.
        auto adapter = MakeAdapter(c.timesOut ? 300 : 20000);
        std::thread network;
        if (c.eventAfterCheck) {
            // Waits up to 20 s for the wait's first reading, then raises IPv4 to Internet from
            // another thread.
            network = std::thread([list = list_, id] {
                ::WaitForSingleObject(list->checked.get(), 20000);
                list->Fire(id, V4Internet);
            });
        }
        test::ErrorLogTail log;
        // Blocks until every adapter is reached, the wait ends early, or the limit passes.
        adapter->WaitForConnect({lan.get()});
        if (network.joinable()) {
            network.join();
        }
        // The time-out line must appear exactly in the cases that expect it; any other case would
        // need the full 20000 ms to log it.
        EXPECT_EQ(log.Contains(L"Connectivity Check Timeout"), c.timesOut) << log.NewText();
        if (c.logged != nullptr) {
            EXPECT_TRUE(log.Contains(ToWideString(c.logged))) << log.NewText();
        }
        // Releases the sink before the next case replaces list_.
        list_->sink.Reset();
    }
}

// Subnet connectivity never satisfies an INTERNET capture, so this wait runs out its 200 ms.
// Afterwards the subscription must have been ended once, on the watcher thread that made it.
TEST_F(ConnectivityWait, SubscriptionEndsOnTheWatcherThreadAndLateCallsAreHarmless) {
    const GUID id = ConnectionId(2);
    auto lan = MakeInterface(L"LAN", L"INTERNET", L"");
    list_->connectionOf[L"LAN"] = id;
    list_->connectivity[id] = V4Subnet;
    auto adapter = MakeAdapter(200);

    adapter->WaitForConnect({lan.get()});

    // The fake keeps the sink after Unsubscribe, which is what lets the late Fire below reach it.
    ASSERT_TRUE(list_->sink);
    EXPECT_EQ(list_->unsubscribes, 1);
    EXPECT_EQ(list_->unsubscribeThread, list_->subscribeThread);
    EXPECT_NE(list_->subscribeThread, ::GetCurrentThreadId());
    // A call that was already under way when the wait ended.
    EXPECT_EQ(list_->Fire(id, V4Internet), S_OK);
}

// LAN is reached but WLAN stays on subnet, so the wait must still time out after 300 ms.
TEST_F(ConnectivityWait, WaitsForEveryAdapterNotJustTheFirst) {
    auto first = MakeInterface(L"LAN", L"INTERNET", L"");
    auto second = MakeInterface(L"WLAN", L"INTERNET", L"");
    list_->connectionOf[L"LAN"] = ConnectionId(3);
    list_->connectionOf[L"WLAN"] = ConnectionId(4);
    list_->connectivity[ConnectionId(3)] = V4Internet;
    list_->connectivity[ConnectionId(4)] = V4Subnet;
    auto adapter = MakeAdapter(300);
    test::ErrorLogTail log;

    adapter->WaitForConnect({first.get(), second.get()});

    EXPECT_TRUE(log.Contains(L"Connectivity Check Timeout (300 msec)")) << log.NewText();
}

// An empty list and an adapter with no captured family both must return without making a service.
// Both calls together must finish far inside the 20000 ms limit.
TEST_F(ConnectivityWait, NothingToWaitForStartsNoWatcher) {
    auto withoutSettings = MakeInterface(L"LAN", L"", L"");
    auto adapter = MakeAdapter(20000);
    const auto started = std::chrono::steady_clock::now();

    adapter->WaitForConnect({});
    adapter->WaitForConnect({withoutSettings.get()});

    EXPECT_EQ(list_->services, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

// Against the real Network List Manager of the prefix, which answers
// connectivity queries but never sends a change: an adapter captured with
// the other Internet state than it has now sits out the full default limit.
TEST(ConnectivityWaitSystem, TimesOutAfterFifteenSecondsWithoutEvents) {
    ComApartmentGuard com;
    // The real Network List Manager is used from a multithreaded apartment here.
    ASSERT_TRUE(SUCCEEDED(com.Initialize(COINIT_MULTITHREADED)));
    core::NetworkInterfaceWorker worker;
    std::unique_ptr<core::Interface> chosen;
    std::uint32_t current = 0;
    // Takes the first system adapter that the real service can both find and read connectivity
    // for.
    for (const core::InterfaceIdentity& identity : worker.GetSystemInterfaces()) {
        auto candidate = std::make_unique<core::Interface>(&worker, identity);
        ui::SystemConnectivityService service;
        GUID id{};
        NLM_CONNECTIVITY now = NLM_CONNECTIVITY_DISCONNECTED;
        if (service.FindConnection(*candidate, id) == S_OK && SUCCEEDED(service.GetConnectivity(id, now))) {
            chosen = std::move(candidate);
            current = static_cast<std::uint32_t>(now);
            break;
        }
    }
    ASSERT_TRUE(chosen) << "the prefix's Network List Manager lists no connection for any adapter";
    chosen->EnableIPv4(true);
    // Captures the opposite Internet state: LOCALNET if Internet is there now, otherwise INTERNET.
    // The adapter is therefore unreached until a change that never comes.
    chosen->GetIPv4()->connectivity = (current & V4Internet) ? L"LOCALNET" : L"INTERNET";
    NetworkInterfaceWorkerAdapter adapter(&worker);
    // An adapter made from the worker alone uses the 15000 ms default.
    ASSERT_EQ(adapter.GetConnectivityTimeout(), 15000u);
    test::ErrorLogTail log;
    const auto started = std::chrono::steady_clock::now();

    adapter.WaitForConnect({chosen.get()});

    const auto waited = std::chrono::steady_clock::now() - started;
    // Allows 0.5 s early and about 10 s late for timer and scheduling slack.
    EXPECT_GE(waited, std::chrono::milliseconds(14500));
    EXPECT_LT(waited, std::chrono::milliseconds(25000));
    EXPECT_TRUE(log.Contains(L"Connectivity Check Timeout (15000 msec)")) << log.NewText();
}

}  // namespace
}  // namespace velostra
