/*
 * Tests NetworkChangeSources through its seams. Each fake records how the sources register and
 * cancel, and hands the registered callback, sink or event back to the test. The test can then
 * fire changes as the system would and count them through CountingListener. The fixture builds the
 * fakes and wires them into Seams. Each test constructs the sources, calls Start, drives a fake,
 * then calls Stop and checks the cleanup. The Wine test passes empty seams, so the system's own
 * services are used, and compares the error log with the expected failures.
 */
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "AgentTestSupport.h"
#include "AgentWindow.h"
#include "ErrorLogTail.h"
#include "agent/NetworkChangeSources.h"
#include "foundation/ComApartmentGuard.h"
#include "platform/mbn/MbnApi.h"

namespace velostra::test {
namespace {

using agent::NetworkChangeSources;

// The count is atomic because the dial-up test polls it while another thread can increment it.
struct CountingListener : agent::NetworkChangeListener {
    std::atomic<int> changes{0};
    void OnNetworkChange() override { ++changes; }
};

class FakeIp : public agent::IpChangeNotifier {
public:
    // Keeps the callback and context so the test can call them as the system would. The fixed
    // handle 0x1c lets the test check that Stop cancels exactly that handle.
    DWORD Register(PIPINTERFACE_CHANGE_CALLBACK cb, void* ctx, HANDLE* handle) override {
        callback = cb;
        context = ctx;
        *handle = reinterpret_cast<HANDLE>(0x1c);
        return NO_ERROR;
    }
    // Each call appends, so cancelling twice would show as two entries.
    void Cancel(HANDLE handle) override { cancelled.push_back(handle); }

    PIPINTERFACE_CHANGE_CALLBACK callback = nullptr;
    void* context = nullptr;
    std::vector<HANDLE> cancelled;
};

class FakeWlanSession : public core::WlanSession {
public:
    // Sessions are created inside the sources, so they record into the vector owned by the shared
    // FakeWlan, which outlives them.
    explicit FakeWlanSession(std::vector<DWORD>& registrations) : registrations_(registrations) {}
    DWORD EnumInterfaces(std::vector<InterfaceInfo>&) override { return ERROR_SUCCESS; }
    DWORD QueryCurrentSsid(const GUID&, std::string&) override { return ERROR_NOT_FOUND; }
    // Records each source mask requested: the test expects ACM from Start and NONE, which
    // unregisters, from Stop.
    DWORD RegisterNotification(DWORD sources, WLAN_NOTIFICATION_CALLBACK, void*) override {
        registrations_.push_back(sources);
        return ERROR_SUCCESS;
    }
    DWORD Connect(const GUID&, const std::wstring&) override { return ERROR_NOT_SUPPORTED; }
    DWORD Disconnect(const GUID&) override { return ERROR_NOT_SUPPORTED; }

private:
    std::vector<DWORD>& registrations_;
};

class FakeWlan : public core::WlanService {
public:
    DWORD OpenSession(std::unique_ptr<core::WlanSession>& session) override {
        session = std::make_unique<FakeWlanSession>(registrations);
        return ERROR_SUCCESS;
    }
    std::vector<DWORD> registrations;
};

// The connection manager's connection point: keeps the advised sink.
class FakeConnectionPoint : public IConnectionPointContainer, public IConnectionPoint {
public:
    // IUnknown resolves to the container interface, so both bases report one identity. As COM
    // requires, a successful query adds a reference.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IUnknown || iid == IID_IConnectionPointContainer) {
            *object = static_cast<IConnectionPointContainer*>(this);
        } else if (iid == IID_IConnectionPoint) {
            *object = static_cast<IConnectionPoint*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    // The count never deletes anything, because the object is a member of FakeMbn. It starts at 1
    // for that owner, so a final value of 1 means every reference handed out was released.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }

    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    // Only IMbnConnectionEvents is served, and the object returns itself as the connection point.
    // It adds a reference for the caller's new pointer.
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
        if (iid != __uuidof(IMbnConnectionEvents)) {
            return E_NOINTERFACE;
        }
        AddRef();
        *point = this;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer**) override { return E_NOTIMPL; }
    // Keeps the sink by querying the advised object for IMbnConnectionEvents, which holds one
    // reference until Unadvise. The fixed cookie 0x51 lets the test check that the same cookie
    // comes back.
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* unknown, DWORD* cookie) override {
        unknown->QueryInterface(__uuidof(IMbnConnectionEvents), reinterpret_cast<void**>(&sink));
        *cookie = 0x51;
        return sink != nullptr ? S_OK : E_NOINTERFACE;
    }
    // Records the cookie, then drops the sink and its reference, so a later Unadvise finds nothing
    // to release.
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
        unadvised.push_back(cookie);
        if (sink != nullptr) {
            sink->Release();
            sink = nullptr;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

    std::atomic<ULONG> references{1};
    IMbnConnectionEvents* sink = nullptr;
    std::vector<DWORD> unadvised;
};

class FakeMbn : public core::MbnObjectFactory {
public:
    // Only the connection manager class is known; any other class fails as unregistered. The
    // object handed out is the member connection point, queried for the requested interface.
    HRESULT CreateInstance(REFCLSID clsid, REFIID iid, void** object) override {
        if (clsid != CLSID_MbnConnectionManager) {
            return REGDB_E_CLASSNOTREG;
        }
        return point.QueryInterface(iid, object);
    }
    FakeConnectionPoint point;
};

// One registration per wait, as the service signals one change per registration.
class FakeRas : public agent::RasChangeNotifier {
public:
    // Keeps the latest event so the test can signal it. Counting registrations lets the test wait
    // for each re-registration before signalling again.
    DWORD Register(HANDLE event) override {
        registered = event;
        ++registrations;
        return ERROR_SUCCESS;
    }
    std::atomic<HANDLE> registered{nullptr};
    std::atomic<int> registrations{0};
};

class NetworkChangeSourcesTest : public ::testing::Test {
protected:
    // The program folder is prepared before the code under test can write the error log. The seams
    // share the fakes, so the test keeps access to them.
    NetworkChangeSourcesTest() {
        AgentProgramDir();
        seams.ip = ip;
        seams.wlan = wlan;
        seams.mbn = mbn;
        seams.ras = ras;
    }

    CountingListener listener;
    std::shared_ptr<FakeIp> ip = std::make_shared<FakeIp>();
    std::shared_ptr<FakeWlan> wlan = std::make_shared<FakeWlan>();
    std::shared_ptr<FakeMbn> mbn = std::make_shared<FakeMbn>();
    std::shared_ptr<FakeRas> ras = std::make_shared<FakeRas>();
    NetworkChangeSources::Seams seams;
};

TEST_F(NetworkChangeSourcesTest, IpChangesCountOnlyWithARow) {
    NetworkChangeSources sources(listener, seams);
    sources.Start();
    ASSERT_NE(nullptr, ip->callback);
    // The initial notification carries no row and must not count as a change.
    ip->callback(ip->context, nullptr, MibInitialNotification);
    EXPECT_EQ(0, listener.changes);
    MIB_IPINTERFACE_ROW row{};
    // A notification with a row counts once, whatever its fields hold.
    ip->callback(ip->context, &row, MibParameterNotification);
    EXPECT_EQ(1, listener.changes);
    sources.Stop();
    EXPECT_EQ((std::vector<HANDLE>{reinterpret_cast<HANDLE>(0x1c)}), ip->cancelled);
}

// Calls the static WLAN callback directly, with the sources as context, for a set of ACM codes.
// Only a completed connection and a disconnection should count.
TEST_F(NetworkChangeSourcesTest, OnlyWiFiConnectsAndDisconnectsCount) {
    NetworkChangeSources sources(listener, seams);
    sources.Start();
    const struct {
        DWORD code;
        int counts;
    } cases[] = {{wlan_notification_acm_connection_complete, 1},
                 {wlan_notification_acm_disconnected, 1},
                 {wlan_notification_acm_connection_attempt_fail, 0},
                 {wlan_notification_acm_connection_start, 0},
                 {wlan_notification_acm_disconnecting, 0},
                 {wlan_notification_acm_scan_complete, 0}};
    for (const auto& c : cases) {
        const int before = listener.changes;
        WLAN_NOTIFICATION_DATA data{};
        data.NotificationSource = WLAN_NOTIFICATION_SOURCE_ACM;
        data.NotificationCode = c.code;
        NetworkChangeSources::OnWlanNotification(&data, &sources);
        // The delta per case isolates each code, and the code is printed on failure.
        EXPECT_EQ(c.counts, listener.changes - before) << c.code;
    }
    sources.Stop();
    EXPECT_EQ((std::vector<DWORD>{WLAN_NOTIFICATION_SOURCE_ACM, WLAN_NOTIFICATION_SOURCE_NONE}),
              wlan->registrations);
}

// Fires all four connection events on the sink obtained through Advise. Only connect-complete and
// disconnect-complete may count, giving 2.
TEST_F(NetworkChangeSourcesTest, MobileBroadbandConnectsAndDisconnectsCountUntilUnadvised) {
    NetworkChangeSources sources(listener, seams);
    sources.Start();
    IMbnConnectionEvents* sink = mbn->point.sink;
    ASSERT_NE(nullptr, sink);
    // The test takes its own reference, so the sink stays usable after Stop releases the point's
    // reference.
    sink->AddRef();
    EXPECT_EQ(S_OK, sink->OnConnectComplete(nullptr, 1, S_OK));
    EXPECT_EQ(S_OK, sink->OnDisconnectComplete(nullptr, 2, S_OK));
    EXPECT_EQ(S_OK, sink->OnConnectStateChange(nullptr));
    EXPECT_EQ(S_OK, sink->OnVoiceCallStateChange(nullptr));
    EXPECT_EQ(2, listener.changes);
    sources.Stop();
    // The cookie goes back to the connection point it came from.
    EXPECT_EQ((std::vector<DWORD>{0x51}), mbn->point.unadvised);
    EXPECT_EQ(nullptr, mbn->point.sink);
    sink->Release();
    // After the test's own release, the count is back to the owner's initial 1. So the agent
    // released every reference it took through CreateInstance, FindConnectionPoint and Advise.
    EXPECT_EQ(1u, mbn->point.references) << "the agent keeps no reference after its end";
}

// In each round, waits up to 2 s (200 × 10 ms) for the n-th registration, signals that event, then
// waits for the n-th change. Reaching 2 registrations shows the watcher re-registers after every
// signal. Stop must then return within 5 s.
TEST_F(NetworkChangeSourcesTest, DialUpChangesCountAndTheWatcherEndsOnStop) {
    NetworkChangeSources sources(listener, seams);
    sources.Start();
    for (int change = 1; change <= 2; ++change) {
        for (int i = 0; i < 200 && ras->registrations < change; ++i) {
            ::Sleep(10);
        }
        ASSERT_EQ(change, ras->registrations);
        ::SetEvent(ras->registered);
        for (int i = 0; i < 200 && listener.changes < change; ++i) {
            ::Sleep(10);
        }
        EXPECT_EQ(change, listener.changes);
    }
    const ULONGLONG before = ::GetTickCount64();
    sources.Stop();
    // Stop returning within the limit shows the watcher thread was ended, not left blocked on its
    // wait.
    EXPECT_LT(::GetTickCount64() - before, 5000u);
}

// With empty seams the system services are used. A single-threaded apartment is opened because the
// mobile broadband manager is created through COM. The sources are destroyed inside the scope
// before the three logged failures are compared.
TEST(NetworkChangeSourcesOnWine, StartLogsTheKindsThatCannotRegister) {
    AgentProgramDir();
    ComApartmentGuard apartment;
    apartment.Initialize(COINIT_APARTMENTTHREADED);
    CountingListener listener;
    ErrorLogTail log;
    {
        NetworkChangeSources sources(listener, {});
        sources.Start();
        // Waits up to 2 s for the three entries, so Stop does not race with registrations still
        // logging.
        for (int i = 0; i < 200 && log.Entries().size() < 3; ++i) {
            ::Sleep(10);
        }
        sources.Stop();
    }
    EXPECT_EQ(WineRegistrationFailures(), log.Entries());
}

}  // namespace
}  // namespace velostra::test
