/*
 * Tests WiFiAdapter against fakes of the WLAN service and the radio switch. FakeWlan records every
 * call in a mutex-guarded list, and FakeRadio writes into the same list, so tests can assert the
 * order of radio, query, register, connect and disconnect steps. On connect the fake answers from
 * its own thread after an optional delay, and drops the answer if the notification was
 * unregistered first. The fixture wires both fakes into one adapter with a 2000 ms connect
 * timeout. The last test uses the adapter's default services.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ErrorLogTail.h"
#include "core/network/WiFiAdapter.h"
#include "foundation/Exception.h"
#include "foundation/Guid.h"

using namespace velostra;
using namespace velostra::core;

namespace {

// The adapter's own interface. kOtherGuid differs only in its first field and stands for another
// interface, whose notifications must be ignored.
const GUID kGuid = {0x1a2b3c4d, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};
const GUID kOtherGuid = {0x99999999, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};

// A WLAN service that answers a connect like the real one: from a thread of
// its own, and never after the notification has been unregistered.
struct FakeWlan : WlanService {
    // Complete ends the answer with connection_complete, Fail with connection_attempt_fail; Silent
    // starts no answering thread at all.
    enum class Answer { Complete, Fail, Silent };

    // Each result is returned by the matching session call. A failing openResult returns before
    // "open" is recorded.
    DWORD openResult = ERROR_SUCCESS;
    DWORD queryResult = ERROR_SUCCESS;
    DWORD connectResult = ERROR_SUCCESS;
    DWORD disconnectResult = ERROR_SUCCESS;
    std::vector<WlanSession::InterfaceInfo> interfaces;
    std::string currentSsid;
    Answer answer = Answer::Complete;
    // How long SendAnswer waits before answering; unregistering during the wait drops the answer.
    std::chrono::milliseconds answerDelay{0};

    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> calls;
    // Null means no notification is registered; SendAnswer's wait checks for this.
    WLAN_NOTIFICATION_CALLBACK callback = nullptr;
    void* context = nullptr;
    std::thread answerer;
    // Set when SendAnswer saw the callback cleared before the delay ran out.
    bool lateAnswerDropped = false;

    // A std::thread still joinable at destruction ends the program, so an answerer that was never
    // joined is joined here.
    ~FakeWlan() override {
        if (answerer.joinable()) {
            answerer.join();
        }
    }

    void Record(const std::string& call) {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back(call);
    }

    static WLAN_NOTIFICATION_DATA Notification(const GUID& guid, DWORD source, DWORD code) {
        WLAN_NOTIFICATION_DATA data{};
        data.NotificationSource = source;
        data.NotificationCode = code;
        data.InterfaceGuid = guid;
        return data;
    }

    // wait_for returns the predicate's value: true when unregistering cleared the callback in
    // time, false when the delay ran out with the callback still set. With a zero delay the
    // predicate is checked once, straight away.
    void SendAnswer() {
        std::unique_lock<std::mutex> guard(lock);
        // Unregistering wakes this wait; an answer due after that is dropped.
        if (changed.wait_for(guard, answerDelay, [this] { return callback == nullptr; })) {
            lateAnswerDropped = true;
            return;
        }
        // Notifications for other interfaces and other events come first and
        // must be ignored.
        std::vector<WLAN_NOTIFICATION_DATA> sequence = {
            Notification(kOtherGuid, WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_connection_complete),
            Notification(kGuid, WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_scan_complete),
            Notification(kGuid, WLAN_NOTIFICATION_SOURCE_MSM, wlan_notification_acm_connection_complete),
        };
        if (answer == Answer::Complete) {
            sequence.push_back(
                Notification(kGuid, WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_connection_complete));
        } else if (answer == Answer::Fail) {
            sequence.push_back(
                Notification(kGuid, WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_connection_attempt_fail));
        }
        // The lock is held through every delivery, so an unregister cannot clear the callback in
        // the middle of the sequence; it waits until the sequence is delivered.
        for (auto& data : sequence) {
            callback(&data, context);
        }
    }

    struct Session : WlanSession {
        explicit Session(FakeWlan& wlan) : wlan(wlan) {}
        // Closing the session records "close", which lets tests check that it is the last call.
        ~Session() override { wlan.Record("close"); }

        DWORD EnumInterfaces(std::vector<InterfaceInfo>& list) override {
            list = wlan.interfaces;
            return ERROR_SUCCESS;
        }
        DWORD QueryCurrentSsid(const GUID&, std::string& ssid) override {
            wlan.Record("query");
            ssid = wlan.currentSsid;
            return wlan.queryResult;
        }
        DWORD RegisterNotification(DWORD sources, WLAN_NOTIFICATION_CALLBACK callback, void* context) override {
            // WLAN_NOTIFICATION_SOURCE_NONE means unregister. The callback is cleared under the
            // lock, SendAnswer is woken, and the answering thread is joined before returning.
            if (sources == WLAN_NOTIFICATION_SOURCE_NONE) {
                {
                    std::lock_guard<std::mutex> guard(wlan.lock);
                    wlan.calls.push_back("unregister");
                    wlan.callback = nullptr;
                    wlan.context = nullptr;
                }
                wlan.changed.notify_all();
                // Like the service: callbacks in flight finish first.
                if (wlan.answerer.joinable()) {
                    wlan.answerer.join();
                }
                return ERROR_SUCCESS;
            }
            std::lock_guard<std::mutex> guard(wlan.lock);
            // Any source set other than ACM alone is recorded as "register-other", so tests see
            // exactly what the adapter asked for.
            wlan.calls.push_back(sources == WLAN_NOTIFICATION_SOURCE_ACM ? "register" : "register-other");
            wlan.callback = callback;
            wlan.context = context;
            return ERROR_SUCCESS;
        }
        DWORD Connect(const GUID&, const std::wstring& profileName) override {
            wlan.Record("connect:" + std::string(profileName.begin(), profileName.end()));
            // A rejected connect starts no thread, so no notification follows.
            if (wlan.connectResult != ERROR_SUCCESS) {
                return wlan.connectResult;
            }
            if (wlan.answer != Answer::Silent) {
                // Assigning to a still-joinable std::thread ends the program, so each connect
                // needs the previous answerer joined by an unregister first.
                wlan.answerer = std::thread([this] { wlan.SendAnswer(); });
            }
            return ERROR_SUCCESS;
        }
        DWORD Disconnect(const GUID&) override {
            wlan.Record("disconnect");
            return wlan.disconnectResult;
        }
        FakeWlan& wlan;
    };

    DWORD OpenSession(std::unique_ptr<WlanSession>& session) override {
        if (openResult != ERROR_SUCCESS) {
            return openResult;
        }
        Record("open");
        session = std::make_unique<Session>(*this);
        return ERROR_SUCCESS;
    }

    // Returns a copy taken under the lock.
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> guard(lock);
        return calls;
    }
};

// Records into the WLAN fake's call list, so radio steps appear in order among the WLAN steps.
struct FakeRadio : RadioSwitch {
    bool available = true;
    State state = On;
    HRESULT getResult = S_OK;
    HRESULT setResult = S_OK;
    std::shared_ptr<FakeWlan> wlan;  // shares its call list, to see the order

    bool IsAvailable() override { return available; }
    HRESULT GetState(const std::wstring& name, State& out) override {
        wlan->Record("radio-get:" + std::string(name.begin(), name.end()));
        out = state;
        return getResult;
    }
    HRESULT SetState(const std::wstring&, State wanted) override {
        wlan->Record(wanted == On ? "radio-on" : wanted == Off ? "radio-off" : "radio-other");
        // The state changes only when the set succeeds.
        if (SUCCEEDED(setResult)) {
            state = wanted;
        }
        return setResult;
    }
};

class WiFiAdapterTest : public ::testing::Test {
protected:
    WiFiAdapterTest() {
        radio->wlan = wlan;
        adapter.SetConnectTimeout(2000);
    }

    // The other interface is always listed first and connected, so the adapter must pick out its
    // own GUID.
    void Present(bool connected, const std::string& ssid = std::string()) {
        wlan->interfaces = {{kOtherGuid, true}, {kGuid, connected}};
        wlan->currentSsid = ssid;
    }

    // The open and close of sessions are left out, so expectations list only the radio and
    // connection steps.
    std::vector<std::string> ConnectionCalls() {
        std::vector<std::string> result;
        for (const auto& call : wlan->Calls()) {
            if (call != "open" && call != "close") {
                result.push_back(call);
            }
        }
        return result;
    }

    std::shared_ptr<FakeWlan> wlan = std::make_shared<FakeWlan>();
    std::shared_ptr<FakeRadio> radio = std::make_shared<FakeRadio>();
    // Declared after the fakes, so it is constructed after them and destroyed before them.
    WiFiAdapter adapter{kGuid, L"Wi-Fi 2", wlan, radio};
};

// Appears in the expected error messages and log entries.
const std::wstring kGuidText = Guid(kGuid).ToString();

}  // namespace

TEST_F(WiFiAdapterTest, ReadsConnectionAndRadioState) {
    struct Case {
        const char* name;
        bool present;
        bool connected;
        std::string ssid;
        bool radioAvailable;
        RadioSwitch::State radioState;
        int connect;
        std::wstring expectedSsid;
        bool powerOn;
    };
    // Not present gives LeaveUnchanged with an empty SSID and power on; connected gives Connect;
    // not connected gives Disconnect. Power is off only for a radio that reads Off or Disabled.
    // The 9-byte SSID with an embedded null must load as "Cafe".
    const Case cases[] = {
        {"absent", false, false, "", true, RadioSwitch::Off, ConnectMode_LeaveUnchanged, L"", true},
        {"connected", true, true, "HomeNet", true, RadioSwitch::Off, ConnectMode_Connect, L"HomeNet", true},
        {"ssid ends at zero", true, true, std::string("Cafe\0junk", 9), true, RadioSwitch::On, ConnectMode_Connect,
         L"Cafe", true},
        {"radio off", true, false, "", true, RadioSwitch::Off, ConnectMode_Disconnect, L"", false},
        {"radio disabled", true, false, "", true, RadioSwitch::Disabled, ConnectMode_Disconnect, L"", false},
        {"radio unknown", true, false, "", true, RadioSwitch::Unknown, ConnectMode_Disconnect, L"", true},
        {"no radio library", true, false, "", false, RadioSwitch::Off, ConnectMode_Disconnect, L"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wlan->calls.clear();
        wlan->interfaces = c.present ? std::vector<WlanSession::InterfaceInfo>{{kGuid, c.connected}}
                                     : std::vector<WlanSession::InterfaceInfo>{{kOtherGuid, true}};
        wlan->currentSsid = c.ssid;
        radio->available = c.radioAvailable;
        radio->state = c.radioState;
        // Stale values set each round show that loading overwrites the SSID and power state in
        // every case, including the absent one.
        adapter.SetSsid(L"stale");
        adapter.SetPowerOn(false);

        adapter.LoadSystemConfiguration();

        EXPECT_EQ(adapter.GetConnect(), c.connect);
        EXPECT_EQ(adapter.GetSsid(), c.expectedSsid);
        EXPECT_EQ(adapter.GetPowerOn(), c.powerOn);
        EXPECT_EQ(wlan->Calls().back(), "close");
        // Without a radio library, the radio must not be queried at all.
        if (!c.radioAvailable) {
            for (const auto& call : wlan->Calls()) {
                EXPECT_EQ(call.find("radio"), std::string::npos) << call;
            }
        }
    }
}

TEST_F(WiFiAdapterTest, ReadFailuresNameTheCall) {
    wlan->openResult = ERROR_SERVICE_NOT_ACTIVE;
    try {
        adapter.LoadSystemConfiguration();
        FAIL() << "no exception";
    } catch (const RuntimeException& e) {
        EXPECT_EQ(e.GetErrorCode(), static_cast<std::uint32_t>(ERROR_SERVICE_NOT_ACTIVE));
        // The message must start with the method name followed by the failing call.
        EXPECT_EQ(e.GetMessageText().rfind(L"WiFiAdapter::LoadSystemConfiguration: [0x426 WlanOpenHandle]", 0), 0u)
            << e.GetMessageText();
    }

    wlan->openResult = ERROR_SUCCESS;
    Present(true);
    wlan->queryResult = ERROR_INVALID_STATE;
    try {
        adapter.LoadSystemConfiguration();
        FAIL() << "no exception";
    } catch (const RuntimeException& e) {
        EXPECT_NE(e.GetMessageText().find(L"WlanQueryInterface(" + kGuidText + L")"), std::wstring::npos);
    }
    // The session is closed even when the query fails.
    EXPECT_EQ(wlan->Calls().back(), "close");

    Present(false);
    // The radio read fails, and its error code and call name, with the GUID, appear in the
    // exception.
    radio->getResult = E_ACCESSDENIED;
    try {
        adapter.LoadSystemConfiguration();
        FAIL() << "no exception";
    } catch (const RuntimeException& e) {
        EXPECT_EQ(e.GetErrorCode(), static_cast<std::uint32_t>(E_ACCESSDENIED));
        EXPECT_NE(e.GetMessageText().find(L"RadioState::GetRadioState(" + kGuidText + L")"), std::wstring::npos);
    }
}

TEST_F(WiFiAdapterTest, ConnectsByProfileAndWaitsForTheServicesAnswer) {
    Present(true, "Elsewhere");
    adapter.SetConnect(ConnectMode_Connect);
    adapter.SetSsid(L"Office");

    adapter.SaveSystemConfiguration();

    // The current SSID "Elsewhere" differs from "Office", so the adapter registers for ACM
    // notifications, connects by profile name, and unregisters only after the answer arrives.
    EXPECT_EQ(ConnectionCalls(),
              (std::vector<std::string>{"radio-get:Wi-Fi 2", "query", "register", "connect:Office", "unregister"}));
}

TEST_F(WiFiAdapterTest, AdapterAlreadyOnTheStoredNetworkIsLeftAlone) {
    Present(true, "Office");
    adapter.SetConnect(ConnectMode_Connect);
    adapter.SetSsid(L"Office");

    adapter.SaveSystemConfiguration();

    // Already on "Office", so the adapter only reads the radio and the current SSID; it never
    // registers or connects.
    EXPECT_EQ(ConnectionCalls(), (std::vector<std::string>{"radio-get:Wi-Fi 2", "query"}));
}

TEST_F(WiFiAdapterTest, FailedConnectIsLoggedOnceAndNamesTheNetwork) {
    struct Case {
        const char* name;
        DWORD connectResult;
        FakeWlan::Answer answer;
        long loggedCode;
    };
    // One row rejects the connect call itself; the other accepts it and then sends attempt_fail,
    // whose notification code is the number logged.
    const Case cases[] = {
        {"no profile of that name", ERROR_NOT_FOUND, FakeWlan::Answer::Complete, ERROR_NOT_FOUND},
        {"attempt failed", ERROR_SUCCESS, FakeWlan::Answer::Fail, wlan_notification_acm_connection_attempt_fail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wlan->calls.clear();
        Present(false);
        wlan->connectResult = c.connectResult;
        wlan->answer = c.answer;
        adapter.SetConnect(ConnectMode_Connect);
        adapter.SetSsid(L"Guest Net");
        test::ErrorLogTail log;

        try {
            adapter.SaveSystemConfiguration();
            FAIL() << "no exception";
        } catch (const LinkConnectionException& e) {
            EXPECT_EQ(e.GetTarget(), L"Guest Net");
        }
        // Exactly one log entry per failure, naming the call with the GUID and the code.
        EXPECT_EQ(log.Entries(),
                  std::vector<std::wstring>{L"<WiFiAdapter::SaveSystemConfiguration> WlanConnect(" + kGuidText +
                                            L") (lResult:" + std::to_wstring(c.loggedCode) + L")"});
        // Even after a failed connect, the notification is unregistered and the session is closed
        // last.
        EXPECT_EQ(ConnectionCalls().back(), "unregister");
        EXPECT_EQ(wlan->Calls().back(), "close");
    }
}

TEST_F(WiFiAdapterTest, UnansweredConnectTimesOutAndALateAnswerIsDropped) {
    Present(false);
    // The 500 ms delay outlasts the 40 ms timeout set below, so the adapter gives up before any
    // answer is sent.
    wlan->answerDelay = std::chrono::milliseconds(500);
    adapter.SetConnect(ConnectMode_Connect);
    adapter.SetSsid(L"Office");
    adapter.SetConnectTimeout(40);

    try {
        adapter.SaveSystemConfiguration();
        FAIL() << "no exception";
    } catch (const TimeoutException& e) {
        EXPECT_EQ(e.GetMilliseconds(), 40);
        EXPECT_NE(e.GetMessageText().find(L"[WlanConnect(" + kGuidText + L")]"), std::wstring::npos);
    }
    // The adapter's unregister joins the answering thread before returning, so by now SendAnswer
    // has seen the callback cleared and dropped its answer.
    EXPECT_TRUE(wlan->lateAnswerDropped);
    EXPECT_EQ(ConnectionCalls().back(), "unregister");
}

TEST_F(WiFiAdapterTest, DisconnectsOnlyAConnectedAdapter) {
    struct Case {
        const char* name;
        int connect;
        bool connected;
        bool disconnects;
    };
    // A disconnect is sent only when Disconnect is requested and the interface is connected; no
    // row may ever connect.
    const Case cases[] = {
        {"connected", ConnectMode_Disconnect, true, true},
        {"not connected", ConnectMode_Disconnect, false, false},
        {"leave unchanged", ConnectMode_LeaveUnchanged, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wlan->calls.clear();
        Present(c.connected);
        adapter.SetConnect(c.connect);
        adapter.SaveSystemConfiguration();
        auto calls = ConnectionCalls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "disconnect"), c.disconnects ? 1 : 0);
        EXPECT_TRUE(std::none_of(calls.begin(), calls.end(),
                                 [](const std::string& call) { return call.rfind("connect:", 0) == 0; }));
    }

    Present(true);
    adapter.SetConnect(ConnectMode_Disconnect);
    // A failing disconnect must be reported with the WlanDisconnect call and the GUID.
    wlan->disconnectResult = ERROR_ACCESS_DENIED;
    try {
        adapter.SaveSystemConfiguration();
        FAIL() << "no exception";
    } catch (const RuntimeException& e) {
        EXPECT_NE(e.GetMessageText().find(L"WlanDisconnect(" + kGuidText + L")"), std::wstring::npos);
    }
}

TEST_F(WiFiAdapterTest, RadioIsSwitchedBeforeAnyConnectionStep) {
    struct Case {
        const char* name;
        bool available;
        RadioSwitch::State state;
        bool powerOn;
        const char* expectedSwitch;  // null: no switch
    };
    // Only On and Off are ever switched, and only when they differ from the wanted power state;
    // Disabled and Unknown are left alone. Without a radio library even the radio read is skipped.
    const Case cases[] = {
        {"on to off", true, RadioSwitch::On, false, "radio-off"},
        {"off to on", true, RadioSwitch::Off, true, "radio-on"},
        {"already on", true, RadioSwitch::On, true, nullptr},
        {"disabled left alone", true, RadioSwitch::Disabled, true, nullptr},
        {"unknown left alone", true, RadioSwitch::Unknown, false, nullptr},
        {"no radio library", false, RadioSwitch::On, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wlan->calls.clear();
        Present(true, "Elsewhere");
        radio->available = c.available;
        radio->state = c.state;
        adapter.SetPowerOn(c.powerOn);
        adapter.SetConnect(ConnectMode_Disconnect);

        adapter.SaveSystemConfiguration();

        auto calls = ConnectionCalls();
        // The switch, when there is one, comes after the radio read and before the disconnect.
        if (c.expectedSwitch != nullptr) {
            EXPECT_EQ(calls, (std::vector<std::string>{"radio-get:Wi-Fi 2", c.expectedSwitch, "disconnect"}));
        } else if (c.available) {
            EXPECT_EQ(calls, (std::vector<std::string>{"radio-get:Wi-Fi 2", "disconnect"}));
        } else {
            EXPECT_EQ(calls, std::vector<std::string>{"disconnect"});
        }
    }

    // Resets availability left off by the last row, so this switch from On to off reaches the
    // failing SetState.
    radio->available = true;
    radio->state = RadioSwitch::On;
    radio->setResult = E_ACCESSDENIED;
    adapter.SetPowerOn(false);
    try {
        adapter.SaveSystemConfiguration();
        FAIL() << "no exception";
    } catch (const RuntimeException& e) {
        // The message must start with the radio step's own method name and also name the failing
        // call with the GUID.
        EXPECT_EQ(e.GetMessageText().rfind(L"RadioState::SaveSystemConfiguration: ", 0), 0u);
        EXPECT_NE(e.GetMessageText().find(L"RadioState::SetRadioState(" + kGuidText + L")"), std::wstring::npos);
    }
}

TEST(WiFiAdapterSystemTest, AdapterUnknownToTheWlanServiceKeepsItsDefaultsAndIsNotApplied) {
    // The test prefix's WLAN service has no interfaces.
    WiFiAdapter adapter(kGuid, L"Wi-Fi");
    adapter.LoadSystemConfiguration();
    // An interface the service does not list keeps the defaults: LeaveUnchanged, an empty SSID and
    // power on.
    EXPECT_EQ(adapter.GetConnect(), ConnectMode_LeaveUnchanged);
    EXPECT_EQ(adapter.GetSsid(), L"");
    EXPECT_TRUE(adapter.GetPowerOn());

    adapter.SetConnect(ConnectMode_Connect);
    adapter.SetSsid(L"Office");
    // Asking to connect an interface the service does not list must not throw.
    EXPECT_NO_THROW(adapter.SaveSystemConfiguration());
}
