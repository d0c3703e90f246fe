/*
 * Fakes the Mobile Broadband COM service so MbnAdapter can be driven through loading, connecting,
 * disconnecting and error paths. Every fake object shares one MbnWorld, which sets the HRESULT
 * each step returns, the reported activation state and profile, and how a connect is answered. The
 * world also records the calls the adapter makes. FakeFactory hands the fakes to the adapter.
 * FakeConnection::Connect answers through the sink that Advise stored, on its own threads, so the
 * adapter's wait for a completion and its request-id matching are exercised. Answering threads
 * must be joined before the world they share is replaced or destroyed.
 */
#include <gtest/gtest.h>

#include <ocidl.h>
#include <wrl/client.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ErrorLogTail.h"
#include "core/network/MbnAdapter.h"
#include "foundation/Exception.h"
#include "foundation/Guid.h"
#include "platform/mbn/MbnApi.h"

using namespace velostra;
using namespace velostra::core;
using Microsoft::WRL::ComPtr;

namespace {

// The adapter's GUID. kGuidText is the form FakeInterfaceManager compares ids against and that log
// and exception messages include.
const GUID kGuid = {0x5e5e5e5e, 0x0102, 0x0304, {0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c}};
const std::wstring kGuidText = Guid(kGuid).ToString();
// Returned for an unknown interface or profile; logs show it in signed decimal as -2147023728.
const HRESULT kElementNotFound = static_cast<HRESULT>(0x80070490);
// The id every Connect hands back and its completions carry. OtherRequestOnly answers with
// kRequestId + 1, and Disconnect returns kRequestId + 100.
const ULONG kRequestId = 7;

// Its Description, "Carrier LTE", is the target the link-failure tests expect.
const wchar_t kProfileXmlV2[] =
    L"<MBNProfile xmlns='http://www.microsoft.com/networking/WWAN/profile/v2'>"
    L"<Name>carrier-apn</Name><Description>Carrier LTE</Description></MBNProfile>";

// How the fake service answers a connect.
enum class Answer {
    AfterReturn,        // from its own thread, after Connect has returned the id
    BeforeReturn,       // from its own thread, before Connect has returned the id
    OtherRequestOnly,   // only a completion for another request
    Late,               // long after the caller's time limit
};

// The state of the fake Mobile Broadband service, shared by its objects.
struct MbnWorld {
    // Each *Result is what the matching fake step returns, and S_OK lets that step succeed.
    // createResult and profileManagerResult govern creating the two managers. interfaceResult,
    // connectionResult, stateResult and disconnectResult govern GetInterface, GetConnection,
    // GetConnectionState and Disconnect.
    HRESULT createResult = S_OK;
    HRESULT interfaceResult = S_OK;
    HRESULT connectionResult = S_OK;
    HRESULT stateResult = S_OK;
    HRESULT profileManagerResult = S_OK;
    HRESULT disconnectResult = S_OK;
    // The activation state that GetConnectionState reports.
    MBN_ACTIVATION_STATE state = MBN_ACTIVATION_STATE_DEACTIVATED;
    // Reported as the active profile; GetConnectionProfile accepts only this name.
    std::wstring profileName = L"carrier-apn";
    std::wstring profileXml = kProfileXmlV2;
    Answer answer = Answer::AfterReturn;
    // The status sent with completions in the AfterReturn, BeforeReturn and Late modes.
    HRESULT answerStatus = S_OK;

    // Guards calls, sink, threads and answersDelivered, which the test thread and the answering
    // threads both touch.
    std::mutex lock;
    std::vector<std::string> calls;
    // Set by Advise and cleared by Unadvise. While it is empty, Deliver sends nothing and counts
    // nothing, so an answer after Unadvise is dropped.
    ComPtr<IMbnConnectionEvents> sink;
    std::vector<std::thread> threads;
    // Counts only completions that reached a sink.
    int answersDelivered = 0;
    std::condition_variable answered;

    // Joins first because destroying a joinable std::thread terminates the process.
    ~MbnWorld() { JoinThreads(); }

    // Moves the list out under the lock and joins without holding it, since an answering thread
    // takes the same lock in Deliver and would otherwise deadlock. Threads started after the swap
    // are left for a later call.
    void JoinThreads() {
        std::vector<std::thread> running;
        {
            std::lock_guard<std::mutex> guard(lock);
            running.swap(threads);
        }
        for (auto& thread : running) {
            thread.join();
        }
    }

    template <typename Function>
    void Start(Function function) {
        std::lock_guard<std::mutex> guard(lock);
        threads.emplace_back(std::move(function));
    }

    // Waits for the service to have answered, however late.
    bool WaitForAnswers(int count) {
        // Waits at most 10 seconds and returns false if fewer than count answers reached a sink by
        // then.
        std::unique_lock<std::mutex> guard(lock);
        return answered.wait_for(guard, std::chrono::seconds(10), [&] { return answersDelivered >= count; });
    }

    void Record(const std::string& call) {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back(call);
    }
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> guard(lock);
        return calls;
    }
    bool Advised() {
        std::lock_guard<std::mutex> guard(lock);
        return sink != nullptr;
    }
    // The sink is copied under the lock but called without it, so the adapter's handler can call
    // back into the world, for example through Unadvise, without deadlocking. The count is raised
    // only after a real delivery.
    void Deliver(IMbnConnection* connection, ULONG id, HRESULT status) {
        ComPtr<IMbnConnectionEvents> target;
        {
            std::lock_guard<std::mutex> guard(lock);
            target = sink;
        }
        if (target) {
            target->OnConnectComplete(connection, id, status);
            std::lock_guard<std::mutex> guard(lock);
            ++answersDelivered;
            answered.notify_all();
        }
    }
};

// IUnknown for the fakes; each answers for its one interface.
template <typename Interface>
class Fake : public Interface {
public:
    explicit Fake(std::shared_ptr<MbnWorld> world) : world(std::move(world)) {}
    virtual ~Fake() = default;
    // Answers only IID_IUnknown and the one wrapped interface. For any other id, it clears the out
    // pointer and returns E_NOINTERFACE.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(Interface))) {
            *object = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG count = --references;
        if (count == 0) {
            delete this;
        }
        return count;
    }

protected:
    std::shared_ptr<MbnWorld> world;
    // Starts at 0: each creator calls QueryInterface or AddRef right after new, and the Release
    // that brings the count back to 0 deletes the object.
    std::atomic<ULONG> references{0};
};

class FakeConnection : public Fake<IMbnConnection> {
public:
    using Fake::Fake;
    HRESULT STDMETHODCALLTYPE get_ConnectionID(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_InterfaceID(BSTR*) override { return E_NOTIMPL; }
    // Records "connect:" plus the profile, or "connect-other:" for another mode, converting each
    // wide character to a char. It then arranges the answer for the world's mode, and only
    // afterwards writes the request id.
    HRESULT STDMETHODCALLTYPE Connect(MBN_CONNECTION_MODE mode, LPCWSTR profile, ULONG* requestId) override {
        world->Record((mode == MBN_CONNECTION_MODE_PROFILE ? "connect:" : "connect-other:") +
                      std::string(profile, profile + wcslen(profile)));
        // The extra reference keeps the connection alive for the answering thread even if the
        // adapter releases its own reference first.
        ComPtr<IMbnConnection> self(this);
        auto world = this->world;
        switch (world->answer) {
        case Answer::AfterReturn:
            world->Start([world, self] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                world->Deliver(self.Get(), kRequestId, world->answerStatus);
            });
            break;
        // The thread is joined inside Connect, so the completion arrives from another thread
        // before *requestId is written. The adapter must cope with a completion whose id it does
        // not know yet.
        case Answer::BeforeReturn: {
            std::thread early([world, self] { world->Deliver(self.Get(), kRequestId, world->answerStatus); });
            early.join();
            break;
        }
        case Answer::OtherRequestOnly:
            // Only a completion for kRequestId + 1 arrives, which the adapter must ignore until it
            // times out.
            world->Start([world, self] { world->Deliver(self.Get(), kRequestId + 1, S_OK); });
            break;
        case Answer::Late:
            world->Start([world, self] {
                // 300 ms is well past the 30 ms limit the late-answer test sets.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                world->Deliver(self.Get(), kRequestId, world->answerStatus);
            });
            break;
        }
        *requestId = kRequestId;
        return S_OK;
    }
    // Records the call and returns disconnectResult; no completion follows.
    HRESULT STDMETHODCALLTYPE Disconnect(ULONG* requestId) override {
        world->Record("disconnect");
        *requestId = kRequestId + 100;
        return world->disconnectResult;
    }
    // Fills both outputs even when stateResult reports a failure; the profile name is a new BSTR
    // for the caller to free.
    HRESULT STDMETHODCALLTYPE GetConnectionState(MBN_ACTIVATION_STATE* state, BSTR* profileName) override {
        *state = world->state;
        *profileName = SysAllocString(world->profileName.c_str());
        return world->stateResult;
    }
    HRESULT STDMETHODCALLTYPE GetVoiceCallState(MBN_VOICE_CALL_STATE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetActivationNetworkError(ULONG*) override { return E_NOTIMPL; }
};

class FakeInterface : public Fake<IMbnInterface> {
public:
    using Fake::Fake;
    HRESULT STDMETHODCALLTYPE get_InterfaceID(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetInterfaceCapability(MBN_INTERFACE_CAPS*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSubscriberInformation(IMbnSubscriberInformation**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetReadyState(MBN_READY_STATE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InEmergencyMode(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetHomeProvider(MBN_PROVIDER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPreferredProviders(SAFEARRAY**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPreferredProviders(SAFEARRAY*, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVisibleProviders(ULONG*, SAFEARRAY**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ScanNetwork(ULONG*) override { return E_NOTIMPL; }
    // Either fails with connectionResult or hands out a new FakeConnection, whose QueryInterface
    // gives the caller its only reference.
    HRESULT STDMETHODCALLTYPE GetConnection(IMbnConnection** connection) override {
        if (FAILED(world->connectionResult)) {
            return world->connectionResult;
        }
        return (new FakeConnection(world))->QueryInterface(__uuidof(IMbnConnection),
                                                             reinterpret_cast<void**>(connection));
    }
};

class FakeInterfaceManager : public Fake<IMbnInterfaceManager> {
public:
    using Fake::Fake;
    // interfaceResult is checked before the id, so a forced failure wins even for the right GUID.
    // A wrong id gives kElementNotFound.
    HRESULT STDMETHODCALLTYPE GetInterface(LPCWSTR id, IMbnInterface** mbnInterface) override {
        if (FAILED(world->interfaceResult)) {
            return world->interfaceResult;
        }
        if (kGuidText != id) {
            return kElementNotFound;
        }
        return (new FakeInterface(world))->QueryInterface(__uuidof(IMbnInterface),
                                                           reinterpret_cast<void**>(mbnInterface));
    }
    HRESULT STDMETHODCALLTYPE GetInterfaces(SAFEARRAY**) override { return E_NOTIMPL; }
};

class FakeProfile : public Fake<IMbnConnectionProfile> {
public:
    using Fake::Fake;
    // Returns whatever XML the world holds, including an empty string.
    HRESULT STDMETHODCALLTYPE GetProfileXmlData(BSTR* xml) override {
        *xml = SysAllocString(world->profileXml.c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UpdateProfile(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Delete() override { return E_NOTIMPL; }
};

class FakeProfileManager : public Fake<IMbnConnectionProfileManager> {
public:
    using Fake::Fake;
    HRESULT STDMETHODCALLTYPE GetConnectionProfiles(IMbnInterface*, SAFEARRAY**) override { return E_NOTIMPL; }
    // Requires a non-null interface and a name equal to the world's profileName; anything else
    // gives kElementNotFound.
    HRESULT STDMETHODCALLTYPE GetConnectionProfile(IMbnInterface* mbnInterface, LPCWSTR name,
                                                   IMbnConnectionProfile** profile) override {
        if (mbnInterface == nullptr || world->profileName != name) {
            return kElementNotFound;
        }
        return (new FakeProfile(world))->QueryInterface(__uuidof(IMbnConnectionProfile),
                                                         reinterpret_cast<void**>(profile));
    }
    HRESULT STDMETHODCALLTYPE CreateConnectionProfile(LPCWSTR) override { return E_NOTIMPL; }
};

// The connection manager is its own connection-point container and point.
class FakeConnectionManager : public Fake<IConnectionPoint>, public IConnectionPointContainer {
public:
    using Fake::Fake;
    // Adds IConnectionPointContainer to the IUnknown and IConnectionPoint ids that Fake answers.
    // IUnknown resolves through the IConnectionPoint base.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (IsEqualIID(iid, IID_IConnectionPointContainer)) {
            *object = static_cast<IConnectionPointContainer*>(this);
            AddRef();
            return S_OK;
        }
        return Fake::QueryInterface(iid, object);
    }
    // Both bases declare AddRef and Release; forwarding both to Fake gives the object a single
    // reference count.
    ULONG STDMETHODCALLTYPE AddRef() override { return Fake::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return Fake::Release(); }

    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    // Only IMbnConnectionEvents has a point, and the point is this same object.
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
        if (!IsEqualIID(iid, __uuidof(IMbnConnectionEvents))) {
            return E_NOINTERFACE;
        }
        return Fake::QueryInterface(IID_IConnectionPoint, reinterpret_cast<void**>(point));
    }

    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer**) override { return E_NOTIMPL; }
    // The sink must expose IMbnConnectionEvents. The call is recorded by pushing to calls directly
    // under the lock already held, because Record would try to lock the same mutex again. The
    // cookie is always 42.
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
        ComPtr<IMbnConnectionEvents> events;
        HRESULT hr = sink->QueryInterface(__uuidof(IMbnConnectionEvents), reinterpret_cast<void**>(events.GetAddressOf()));
        if (FAILED(hr)) {
            return hr;
        }
        std::lock_guard<std::mutex> guard(world->lock);
        world->calls.push_back("advise");
        world->sink = events;
        *cookie = 42;
        return S_OK;
    }
    // A cookie other than 42 is recorded as "unadvise-unknown", so a wrong cookie shows in the
    // call list. The sink is cleared either way.
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
        std::lock_guard<std::mutex> guard(world->lock);
        world->calls.push_back(cookie == 42 ? "unadvise" : "unadvise-unknown");
        world->sink.Reset();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }
};

// Makes the fakes for the three CLSIDs the adapter asks for and returns REGDB_E_CLASSNOTREG for
// any other. The world pointer is public so FreshWorld can repoint it.
struct FakeFactory : MbnObjectFactory {
    explicit FakeFactory(std::shared_ptr<MbnWorld> world) : world(std::move(world)) {}
    HRESULT CreateInstance(REFCLSID clsid, REFIID iid, void** object) override {
        IUnknown* created = nullptr;
        if (IsEqualCLSID(clsid, CLSID_MbnInterfaceManager)) {
            if (FAILED(world->createResult)) {
                return world->createResult;
            }
            created = new FakeInterfaceManager(world);
        } else if (IsEqualCLSID(clsid, CLSID_MbnConnectionProfileManager)) {
            if (FAILED(world->profileManagerResult)) {
                return world->profileManagerResult;
            }
            created = new FakeProfileManager(world);
        } else if (IsEqualCLSID(clsid, CLSID_MbnConnectionManager)) {
            // The cast picks the IConnectionPoint base, since the object has two IUnknown bases
            // and the conversion would be ambiguous.
            created = static_cast<IConnectionPoint*>(new FakeConnectionManager(world));
        } else {
            return REGDB_E_CLASSNOTREG;
        }
        // The temporary reference means a failed QueryInterface still frees the new object on
        // Release. On success, the caller holds the only reference.
        created->AddRef();
        HRESULT hr = created->QueryInterface(iid, object);
        created->Release();
        return hr;
    }
    std::shared_ptr<MbnWorld> world;
};

class MbnAdapterTest : public ::testing::Test {
protected:
    // COM is initialised per test. The 2000 ms connect timeout gives the fake's 20 ms answers
    // ample time; tests that expect a timeout lower it.
    MbnAdapterTest() {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        adapter.SetConnectTimeout(2000);
    }
    ~MbnAdapterTest() override {
        // The fake's answering threads share the world; none may outlive it.
        world->JoinThreads();
        CoUninitialize();
    }

    // Save must throw LinkConnectionException whose target is the profile description taken from
    // kProfileXmlV2.
    void ExpectLinkFailure() {
        try {
            adapter.SaveSystemConfiguration();
            FAIL() << "no exception";
        } catch (const LinkConnectionException& e) {
            EXPECT_EQ(e.GetTarget(), L"Carrier LTE");
        }
    }

    // A service in its initial state, for the next case of a table.
    void FreshWorld() {
        // Joins the old world's threads before replacing it. The factory is repointed so the same
        // adapter, reused across rows, talks to the new world.
        world->JoinThreads();
        world = std::make_shared<MbnWorld>();
        factory->world = world;
    }

    // The declaration order matters: world, then factory, then the adapter built with that
    // factory.
    std::shared_ptr<MbnWorld> world = std::make_shared<MbnWorld>();
    std::shared_ptr<FakeFactory> factory = std::make_shared<FakeFactory>(world);
    MbnAdapter adapter{kGuid, factory};
};

}  // namespace

// An activated connection reads as Connect with the profile name and its XML. A deactivated one
// clears both, even after a previous load filled them.
TEST_F(MbnAdapterTest, ReadsTheActiveProfileAndItsXml) {
    world->state = MBN_ACTIVATION_STATE_ACTIVATED;
    adapter.LoadSystemConfiguration();
    EXPECT_EQ(adapter.GetConnect(), ConnectMode_Connect);
    EXPECT_EQ(adapter.GetProfile(), L"carrier-apn");
    EXPECT_EQ(adapter.GetProfileXml(), kProfileXmlV2);

    world->state = MBN_ACTIVATION_STATE_DEACTIVATED;
    adapter.LoadSystemConfiguration();
    EXPECT_EQ(adapter.GetConnect(), ConnectMode_Disconnect);
    EXPECT_EQ(adapter.GetProfile(), L"");
    EXPECT_EQ(adapter.GetProfileXml(), L"");
}

// Each row fails one step through a pointer to a world member and expects exactly one log entry
// with the HRESULT in signed decimal; REGDB_E_CLASSNOTREG shows as -2147221164. Failures before
// the state is read leave LeaveUnchanged. A profile manager failure keeps Connect and the name but
// no XML.
TEST_F(MbnAdapterTest, ReadFailuresAreLoggedAndKeepWhatWasRead) {
    struct Case {
        const char* name;
        HRESULT MbnWorld::*step;
        HRESULT result;
        int connect;
        std::wstring profile;
        std::wstring entry;
    };
    const Case cases[] = {
        {"no service", &MbnWorld::createResult, REGDB_E_CLASSNOTREG, ConnectMode_LeaveUnchanged, L"",
         L"CoCreateInstance(CLSID_MbnInterfaceManager) (lResult:-2147221164)"},
        {"no interface", &MbnWorld::interfaceResult, kElementNotFound, ConnectMode_LeaveUnchanged, L"",
         L"IMbnInterface::GetInterface [" + kGuidText + L"] (lResult:-2147023728)"},
        {"no connection", &MbnWorld::connectionResult, E_FAIL, ConnectMode_LeaveUnchanged, L"",
         L"IMbnConnection::GetConnection [" + kGuidText + L"] (lResult:-2147467259)"},
        {"no profile manager", &MbnWorld::profileManagerResult, E_ACCESSDENIED, ConnectMode_Connect, L"carrier-apn",
         L"CoCreateInstance(CLSID_MbnConnectionProfileManager [" + kGuidText + L"] (lResult:-2147024891)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshWorld();
        world->state = MBN_ACTIVATION_STATE_ACTIVATED;
        (*world).*(c.step) = c.result;
        test::ErrorLogTail log;

        adapter.LoadSystemConfiguration();

        EXPECT_EQ(adapter.GetConnect(), c.connect);
        EXPECT_EQ(adapter.GetProfile(), c.profile);
        EXPECT_EQ(adapter.GetProfileXml(), L"");
        EXPECT_EQ(log.Entries(), std::vector<std::wstring>{L"<MbnAdapter::LoadSystemConfiguration> " + c.entry});
    }
}

// Whether the completion arrives after Connect returns or before the id is known, Save must
// succeed. The calls must run advise, connect, unadvise, and nothing must be logged.
TEST_F(MbnAdapterTest, ConnectsAndIsAnsweredFromTheServicesThread) {
    for (Answer answer : {Answer::AfterReturn, Answer::BeforeReturn}) {
        SCOPED_TRACE(answer == Answer::AfterReturn ? "after return" : "before the request id is known");
        FreshWorld();
        world->answer = answer;
        adapter.SetConnect(ConnectMode_Connect);
        adapter.SetProfile(L"carrier-apn");
        test::ErrorLogTail log;

        EXPECT_NO_THROW(adapter.SaveSystemConfiguration());

        EXPECT_EQ(world->Calls(), (std::vector<std::string>{"advise", "connect:carrier-apn", "unadvise"}));
        EXPECT_TRUE(log.Entries().empty());
    }
}

// A failing completion status must become a link failure, and the sink must be removed afterwards.
TEST_F(MbnAdapterTest, FailedCompletionNamesTheProfileDescription) {
    world->answerStatus = static_cast<HRESULT>(0x80548212);
    adapter.SetConnect(ConnectMode_Connect);
    adapter.SetProfile(L"carrier-apn");
    adapter.SetProfileXml(kProfileXmlV2);
    ExpectLinkFailure();
    EXPECT_FALSE(world->Advised());
}

// The only completion carries another id, so the adapter must wait out its 60 ms limit, log the
// timeout and throw. The test then expects the sink to still be registered. No profile name is
// set; the target comes from the XML alone.
TEST_F(MbnAdapterTest, CompletionOfAnotherRequestDoesNotWakeTheCaller) {
    world->answer = Answer::OtherRequestOnly;
    adapter.SetConnect(ConnectMode_Connect);
    adapter.SetProfileXml(kProfileXmlV2);
    adapter.SetConnectTimeout(60);
    test::ErrorLogTail log;

    ExpectLinkFailure();

    EXPECT_EQ(log.Entries(), std::vector<std::wstring>{L"<MbnAdapter::Connect> Connection Timeout (60 msec)"});
    EXPECT_TRUE(world->Advised());
}

// The adapter gives up after 30 ms. The late answer must still reach a registered sink, and once
// it has, no sink may remain.
TEST_F(MbnAdapterTest, AnswerAfterTheTimeLimitFindsTheRequestAliveAndIsDropped) {
    world->answer = Answer::Late;
    adapter.SetConnect(ConnectMode_Connect);
    adapter.SetProfileXml(kProfileXmlV2);
    adapter.SetConnectTimeout(30);

    ExpectLinkFailure();

    // The adapter's wait is over; the service answers now, on its own thread.
    EXPECT_TRUE(world->WaitForAnswers(1));
    // Joining ensures the answering thread has finished before Advised is checked.
    world->JoinThreads();
    EXPECT_FALSE(world->Advised());
}

// Save acts only when the wanted mode differs from the live state: an activated connection with
// Connect, or a deactivated one with Disconnect or LeaveUnchanged, makes no calls. A failing
// Disconnect is expected to throw RuntimeException naming the call and the GUID.
TEST_F(MbnAdapterTest, AppliesOnlyWhatDiffersFromTheLiveState) {
    struct Case {
        const char* name;
        int connect;
        MBN_ACTIVATION_STATE state;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"connected stays", ConnectMode_Connect, MBN_ACTIVATION_STATE_ACTIVATED, {}},
        {"disconnected stays", ConnectMode_Disconnect, MBN_ACTIVATION_STATE_DEACTIVATED, {}},
        {"disconnect", ConnectMode_Disconnect, MBN_ACTIVATION_STATE_ACTIVATED, {"disconnect"}},
        {"leave unchanged", ConnectMode_LeaveUnchanged, MBN_ACTIVATION_STATE_DEACTIVATED, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshWorld();
        world->state = c.state;
        adapter.SetConnect(c.connect);
        adapter.SaveSystemConfiguration();
        EXPECT_EQ(world->Calls(), c.calls);
    }

    FreshWorld();
    world->state = MBN_ACTIVATION_STATE_ACTIVATED;
    world->disconnectResult = E_ACCESSDENIED;
    adapter.SetConnect(ConnectMode_Disconnect);
    try {
        adapter.SaveSystemConfiguration();
        FAIL() << "no exception";
    } catch (const RuntimeException& e) {
        EXPECT_NE(e.GetMessageText().find(L"IMbnConnection.Disconnect() [" + kGuidText + L"]"), std::wstring::npos);
    }
}

// A missing adapter throws NotFoundException with the GUID as target, but only when connecting. A
// missing connection throws with the profile description as target when connecting and is ignored
// when disconnecting. Any other GetInterface failure throws RuntimeException even in Disconnect
// mode.
TEST_F(MbnAdapterTest, MissingAdapterFailsOnlyWhenItIsToBeConnected) {
    adapter.SetProfileXml(kProfileXmlV2);
    world->interfaceResult = kElementNotFound;
    adapter.SetConnect(ConnectMode_Connect);
    try {
        adapter.SaveSystemConfiguration();
        FAIL() << "no exception";
    } catch (const NotFoundException& e) {
        EXPECT_EQ(e.GetTarget(), kGuidText);
    }
    adapter.SetConnect(ConnectMode_LeaveUnchanged);
    EXPECT_NO_THROW(adapter.SaveSystemConfiguration());

    world->interfaceResult = S_OK;
    world->connectionResult = kElementNotFound;
    adapter.SetConnect(ConnectMode_Connect);
    try {
        adapter.SaveSystemConfiguration();
        FAIL() << "no exception";
    } catch (const NotFoundException& e) {
        EXPECT_EQ(e.GetTarget(), L"Carrier LTE");
    }
    adapter.SetConnect(ConnectMode_Disconnect);
    EXPECT_NO_THROW(adapter.SaveSystemConfiguration());

    // The mode is still Disconnect here, so the error comes from GetInterface itself and not from
    // a connect.
    world->interfaceResult = E_ACCESSDENIED;
    try {
        adapter.SaveSystemConfiguration();
        FAIL() << "no exception";
    } catch (const RuntimeException& e) {
        EXPECT_NE(e.GetMessageText().find(L"IMbnInterfaceManager::GetInterface"), std::wstring::npos);
    }
}

// The description is read from a Description element in the WWAN profile namespaces shown (v1 to
// v4). In every other case, such as a missing or empty element, another namespace, XML that does
// not parse or no XML at all, the profile name is used. No COM calls are involved.
TEST_F(MbnAdapterTest, ProfileDescriptionComesFromTheXmlOrFallsBackToTheName) {
    struct Case {
        const char* name;
        std::wstring xml;
        std::wstring expected;
    };
    const Case cases[] = {
        {"version 2", kProfileXmlV2, L"Carrier LTE"},
        {"version 4",
         L"<MBNProfileExt xmlns='http://www.microsoft.com/networking/WWAN/profile/v4'><Description>Roaming"
         L"</Description></MBNProfileExt>",
         L"Roaming"},
        {"no description",
         L"<MBNProfile xmlns='http://www.microsoft.com/networking/WWAN/profile/v1'><Name>x</Name></MBNProfile>",
         L"carrier-apn"},
        {"empty description",
         L"<MBNProfile xmlns='http://www.microsoft.com/networking/WWAN/profile/v3'><Description/></MBNProfile>",
         L"carrier-apn"},
        {"other namespace", L"<MBNProfile><Description>Not ours</Description></MBNProfile>", L"carrier-apn"},
        {"does not parse", L"<MBNProfile><Description>", L"carrier-apn"},
        {"no xml", L"", L"carrier-apn"},
    };
    adapter.SetProfile(L"carrier-apn");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        adapter.SetProfileXml(c.xml);
        EXPECT_EQ(adapter.GetProfileDescription(), c.expected);
    }
}

// Uses the adapter's own factory rather than the fake. Where the service cannot be created,
// loading logs one entry and leaves LeaveUnchanged, while Save with Connect throws. The inner
// scope destroys the adapter before CoUninitialize.
TEST(MbnAdapterSystemTest, WithoutTheMobileBroadbandServiceReadingLogsAndApplyingFails) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        MbnAdapter adapter(kGuid);
        test::ErrorLogTail log;
        adapter.LoadSystemConfiguration();
        EXPECT_EQ(adapter.GetConnect(), ConnectMode_LeaveUnchanged);
        auto entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u);
        // rfind at position 0 returning 0 checks that the entry starts with the given text.
        EXPECT_EQ(entries[0].rfind(L"<MbnAdapter::LoadSystemConfiguration> CoCreateInstance(CLSID_MbnInterfaceManager)", 0),
                  0u);

        adapter.SetConnect(ConnectMode_Connect);
        try {
            adapter.SaveSystemConfiguration();
            FAIL() << "no exception";
        } catch (const RuntimeException& e) {
            EXPECT_NE(e.GetMessageText().find(L"CoCreateInstance(CLSID_MbnInterfaceManager)"), std::wstring::npos);
        }
    }
    CoUninitialize();
}
