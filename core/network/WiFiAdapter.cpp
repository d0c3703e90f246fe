/*
 * Reads and applies a Wi-Fi interface's state: whether it is connected, to which SSID, and whether
 * its radio is on. Each load or save opens a fresh WLAN session and finds the interface by
 * comparing GUID strings; when the interface is absent, both calls return without change.
 * SaveSystemConfiguration sets the radio first, then connects or disconnects. A connect registers
 * for ACM notifications, calls Connect with the SSID as profile name, and waits on a manual-reset
 * event that OnWlanNotification sets from the service's thread, together with the completion or
 * failure code.
 */
#include "core/network/WiFiAdapter.h"

#include <utility>
#include <vector>

#include "foundation/ErrorLog.h"
#include "foundation/Exception.h"
#include "foundation/Guid.h"
#include "foundation/StringUtil.h"
#include "foundation/ThrowIf.h"

namespace velostra::core {
namespace {

// These strings name the reporting method in the exceptions thrown below.
const wchar_t kLoadWhere[] = L"WiFiAdapter::LoadSystemConfiguration";
const wchar_t kSaveWhere[] = L"WiFiAdapter::SaveSystemConfiguration";
const wchar_t kRadioSaveWhere[] = L"RadioState::SaveSystemConfiguration";

// The SSID is a byte string of up to 32 bytes; it is shown as the text up to
// its first zero byte.
std::wstring SsidText(const std::string& bytes) {
    // The round trip through c_str stops at the first zero byte; for example, the bytes "ab\0c"
    // give the text "ab".
    return ToWideString(std::string(bytes.c_str()).c_str());
}

// Keeps the connect notification registered for one attempt and removes it on
// every way out; the service delivers nothing after the removal has returned.
class NotificationRegistration {
public:
    explicit NotificationRegistration(WlanSession& session) : session_(session) {}
    ~NotificationRegistration() { End(); }
    NotificationRegistration(const NotificationRegistration&) = delete;
    NotificationRegistration& operator=(const NotificationRegistration&) = delete;

    DWORD Begin(WLAN_NOTIFICATION_CALLBACK callback, void* context) {
        DWORD result = session_.RegisterNotification(WLAN_NOTIFICATION_SOURCE_ACM, callback, context);
        // The registration counts as active only after success, so End after a failed Begin does
        // nothing.
        active_ = result == ERROR_SUCCESS;
        return result;
    }
    void End() {
        if (active_) {
            active_ = false;
            // The result is ignored because End also runs from the destructor and on paths that
            // are already throwing.
            session_.RegisterNotification(WLAN_NOTIFICATION_SOURCE_NONE, nullptr, nullptr);
        }
    }

private:
    WlanSession& session_;
    bool active_ = false;
};

}  // namespace

struct WiFiAdapter::OpenedInterface {
    // found and connected are meaningful only after OpenInterface has run; the session stays open
    // for the caller either way.
    std::unique_ptr<WlanSession> session;
    bool found = false;
    bool connected = false;
};

WiFiAdapter::WiFiAdapter(const GUID& interfaceGuid, const std::wstring& interfaceName,
                         std::shared_ptr<WlanService> wlan, std::shared_ptr<RadioSwitch> radio)
    : interfaceGuid_(interfaceGuid),
      event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      interfaceName_(interfaceName),
      wlan_(wlan ? std::move(wlan) : WlanService::System()),
      radio_(radio ? std::move(radio) : RadioSwitch::System()) {
    ThrowLastErrorIf(!event_, L"WiFiAdapter::WiFiAdapter", L"CreateEvent", interfaceName);
}

WiFiAdapter::~WiFiAdapter() = default;

std::wstring WiFiAdapter::GuidText() const {
    return Guid(interfaceGuid_).ToString();
}

void WiFiAdapter::OpenInterface(const wchar_t* where, OpenedInterface& opened) const {
    // Throws on open or enumeration failure. When no interface matches, found stays false and no
    // error is raised.
    DWORD result = wlan_->OpenSession(opened.session);
    if (result != ERROR_SUCCESS) {
        throw RuntimeException(where, L"WlanOpenHandle", result);
    }
    std::vector<WlanSession::InterfaceInfo> interfaces;
    result = opened.session->EnumInterfaces(interfaces);
    if (result != ERROR_SUCCESS) {
        opened.session.reset();
        throw RuntimeException(where, L"WlanEnumInterfaces", result);
    }
    const std::wstring wanted = GuidText();
    for (const auto& info : interfaces) {
        // GUIDs are compared through their text form.
        if (Guid(info.guid).ToString() == wanted) {
            opened.found = true;
            opened.connected = info.connected;
            return;
        }
    }
}

void WiFiAdapter::LoadSystemConfiguration() {
    // These defaults are what a missing interface loads as.
    connect_ = ConnectMode_LeaveUnchanged;
    ssid_.clear();
    powerOn_ = 1;

    OpenedInterface opened;
    OpenInterface(kLoadWhere, opened);
    if (!opened.found) {
        return;
    }
    if (opened.connected) {
        // For a connected interface the radio is not queried, so powerOn_ stays 1.
        connect_ = ConnectMode_Connect;
        std::string ssid;
        DWORD result = opened.session->QueryCurrentSsid(interfaceGuid_, ssid);
        if (result != ERROR_SUCCESS) {
            throw RuntimeException(kLoadWhere, FormatPrintf(L"WlanQueryInterface(%s)", GuidText().c_str()), result);
        }
        ssid_ = SsidText(ssid);
        return;
    }
    connect_ = ConnectMode_Disconnect;
    if (radio_->IsAvailable()) {
        RadioSwitch::State state = RadioSwitch::Unknown;
        HRESULT hr = radio_->GetState(interfaceName_, state);
        if (FAILED(hr)) {
            throw RuntimeException(kLoadWhere, FormatPrintf(L"RadioState::GetRadioState(%s)", GuidText().c_str()),
                                   static_cast<std::uint32_t>(hr));
        }
        // Unknown counts as on; Off and Disabled give 0.
        powerOn_ = (state == RadioSwitch::Unknown || state == RadioSwitch::On) ? 1 : 0;
    }
}

void WiFiAdapter::SaveSystemConfiguration() {
    OpenedInterface opened;
    OpenInterface(kSaveWhere, opened);
    if (!opened.found) {
        return;
    }
    // The radio is set before any connect, so a radio switched on here is up before the attempt.
    ApplyRadioState();

    if (connect_ == ConnectMode_Connect) {
        ConnectToSsid(*opened.session, opened.connected);
    } else if (connect_ == ConnectMode_Disconnect && opened.connected) {
        DWORD result = opened.session->Disconnect(interfaceGuid_);
        if (result != ERROR_SUCCESS) {
            throw RuntimeException(kSaveWhere, FormatPrintf(L"WlanDisconnect(%s)", GuidText().c_str()), result);
        }
    }
}

void WiFiAdapter::ApplyRadioState() {
    if (!radio_->IsAvailable()) {
        return;
    }
    RadioSwitch::State state = RadioSwitch::Unknown;
    HRESULT hr = radio_->GetState(interfaceName_, state);
    if (FAILED(hr)) {
        throw RuntimeException(kRadioSaveWhere, FormatPrintf(L"RadioState::GetRadioState(%s)", GuidText().c_str()),
                               static_cast<std::uint32_t>(hr));
    }
    // Unknown and Disabled radios are left as they are: a disabled radio can
    // only be enabled by the user or its driver.
    RadioSwitch::State wanted = state;
    // Example: an On radio with powerOn_ 0 becomes Off, and an Off radio with powerOn_ 1 becomes
    // On; every other pair returns without calling SetState.
    if (state == RadioSwitch::On && !powerOn_) {
        wanted = RadioSwitch::Off;
    } else if (state == RadioSwitch::Off && powerOn_) {
        wanted = RadioSwitch::On;
    }
    if (wanted == state) {
        return;
    }
    hr = radio_->SetState(interfaceName_, wanted);
    if (FAILED(hr)) {
        throw RuntimeException(kRadioSaveWhere, FormatPrintf(L"RadioState::SetRadioState(%s)", GuidText().c_str()),
                               static_cast<std::uint32_t>(hr));
    }
}

void WiFiAdapter::ConnectToSsid(WlanSession& session, bool connected) {
    const std::wstring connectText = FormatPrintf(L"WlanConnect(%s)", GuidText().c_str());
    if (connected) {
        std::string current;
        DWORD result = session.QueryCurrentSsid(interfaceGuid_, current);
        if (result != ERROR_SUCCESS) {
            throw RuntimeException(kSaveWhere, FormatPrintf(L"WlanQueryInterface(%s)", GuidText().c_str()), result);
        }
        // Already on the wanted SSID: no reconnect is made.
        if (SsidText(current) == ssid_) {
            return;
        }
    }

    ::ResetEvent(event_.get());
    // The event is reset and the stored code cleared before registering, so a signal or code from
    // an earlier attempt cannot be mistaken for this one.
    lastNotification_ = 0;
    // The registration's destructor removes it on every exit, including the throws below.
    NotificationRegistration registration(session);
    DWORD result = registration.Begin(&WiFiAdapter::OnWlanNotification, this);
    if (result != ERROR_SUCCESS) {
        throw RuntimeException(kSaveWhere, FormatPrintf(L"WlanRegisterNotification(%s)", GuidText().c_str()), result);
    }

    // ssid_ is passed as the profile name. The raw error is logged before the generic link
    // exception is thrown.
    result = session.Connect(interfaceGuid_, ssid_);
    if (result != ERROR_SUCCESS) {
        registration.End();
        ErrorLog::WriteWithResult(kSaveWhere, connectText, static_cast<long>(result));
        throw LinkConnectionException(kSaveWhere, ssid_);
    }

    // connectTimeout_ is in milliseconds; a timeout throws TimeoutException with that value.
    DWORD wait = ::WaitForSingleObject(event_.get(), connectTimeout_);
    if (wait == WAIT_TIMEOUT) {
        registration.End();
        throw TimeoutException(kSaveWhere, connectText, static_cast<std::int32_t>(connectTimeout_));
    }
    if (wait != WAIT_OBJECT_0) {
        // GetLastError is read before End, because End calls the service and could change the last
        // error.
        DWORD error = ::GetLastError();
        registration.End();
        throw RuntimeException(kSaveWhere, L"WaitForSingleObject", error);
    }
    // Removing the registration first makes sure no callback is still writing.
    registration.End();
    const int notification = lastNotification_;
    // Only connection_complete counts as success; an attempt_fail code is logged with its number.
    if (notification != wlan_notification_acm_connection_complete) {
        ErrorLog::WriteWithResult(kSaveWhere, connectText, notification);
        throw LinkConnectionException(kSaveWhere, ssid_);
    }
}

void WiFiAdapter::NotificationReceived(DWORD code) {
    // The code is stored before the event is set; the waiter reads it after.
    lastNotification_ = static_cast<int>(code);
    ::SetEvent(event_.get());
}

void WINAPI WiFiAdapter::OnWlanNotification(PWLAN_NOTIFICATION_DATA data, PVOID context) {
    auto* adapter = static_cast<WiFiAdapter*>(context);
    // Called on a service thread. Anything but an ACM notification is ignored.
    if (adapter == nullptr || data == nullptr || data->NotificationSource != WLAN_NOTIFICATION_SOURCE_ACM) {
        return;
    }
    if (data->NotificationCode != wlan_notification_acm_connection_complete &&
        data->NotificationCode != wlan_notification_acm_connection_attempt_fail) {
        return;
    }
    // Notifications for other interfaces on the same session are ignored.
    if (!::IsEqualGUID(data->InterfaceGuid, adapter->interfaceGuid_)) {
        return;
    }
    adapter->NotificationReceived(data->NotificationCode);
}

}  // namespace velostra::core
