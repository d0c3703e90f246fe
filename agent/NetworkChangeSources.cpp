/*
 * Registers four independent change sources that all report to one NetworkChangeListener: an IP
 * interface callback, a WLAN ACM notification, an MBN connection-point sink, and a thread that
 * waits on RAS events. Start tries each in turn and logs any failure without throwing, recording
 * only what succeeded. Stop undoes only what was recorded and returns once no callback or thread
 * can still reach the listener. The destructor calls Stop, and the cleared state makes a second
 * Stop do nothing.
 */
#include "agent/NetworkChangeSources.h"

#include <process.h>
#include <ras.h>

#include "agent/CMbnEventSink.h"
#include "foundation/ErrorLog.h"
#include "platform/com/ComObject.h"
#include "platform/mbn/MbnApi.h"

namespace velostra::agent {

namespace {

const wchar_t kStartWhere[] = L"CagentApp::InitInstance";
const wchar_t kRasWhere[] = L"CagentApp::RasConnectionNotificationHandler";

class SystemIpChangeNotifier : public IpChangeNotifier {
public:
    // AF_UNSPEC covers IPv4 and IPv6 interfaces; FALSE asks for no initial notification.
    DWORD Register(PIPINTERFACE_CHANGE_CALLBACK callback, void* context, HANDLE* handle) override {
        return ::NotifyIpInterfaceChange(AF_UNSPEC, callback, context, FALSE, handle);
    }
    void Cancel(HANDLE handle) override { ::CancelMibChangeNotify2(handle); }
};

class SystemRasChangeNotifier : public RasChangeNotifier {
public:
    // INVALID_HANDLE_VALUE as the connection asks for events of every RAS connection; each
    // registration signals the event only once.
    DWORD Register(HANDLE event) override {
        return ::RasConnectionNotificationW(static_cast<HRASCONN>(INVALID_HANDLE_VALUE), event,
                                            RASCN_Connection | RASCN_Disconnection);
    }
};

}  // namespace

std::shared_ptr<IpChangeNotifier> IpChangeNotifier::System() { return std::make_shared<SystemIpChangeNotifier>(); }
std::shared_ptr<RasChangeNotifier> RasChangeNotifier::System() { return std::make_shared<SystemRasChangeNotifier>(); }

// Any seam left null gets the system implementation, so a caller can replace one source and keep
// the rest.
NetworkChangeSources::NetworkChangeSources(NetworkChangeListener& listener, Seams seams)
    : listener_(listener), seams_(std::move(seams)) {
    if (!seams_.ip) {
        seams_.ip = IpChangeNotifier::System();
    }
    if (!seams_.wlan) {
        seams_.wlan = core::WlanService::System();
    }
    if (!seams_.mbn) {
        seams_.mbn = core::MbnObjectFactory::System();
    }
    if (!seams_.ras) {
        seams_.ras = RasChangeNotifier::System();
    }
}

NetworkChangeSources::~NetworkChangeSources() { Stop(); }

void NetworkChangeSources::Start() {
    StartIp();
    StartWlan();
    StartMbn();
    StartRas();
}

void NetworkChangeSources::StartIp() {
    const DWORD result = seams_.ip->Register(&NetworkChangeSources::OnIpInterfaceChange, this, &ipHandle_);
    if (result != NO_ERROR) {
        ErrorLog::WriteWithResult(kStartWhere, L"NotifyIpInterfaceChange", static_cast<long>(result));
        return;
    }
    ipRegistered_ = true;
}

// A failed open drops the session; a failed registration keeps the session open but unregistered,
// and Stop closes it either way.
void NetworkChangeSources::StartWlan() {
    DWORD result = seams_.wlan->OpenSession(wlan_);
    if (result != ERROR_SUCCESS) {
        ErrorLog::WriteWithResult(kStartWhere, L"WlanOpenHandle", static_cast<long>(result));
        wlan_.reset();
        return;
    }
    result = wlan_->RegisterNotification(WLAN_NOTIFICATION_SOURCE_ACM, &NetworkChangeSources::OnWlanNotification, this);
    if (result != ERROR_SUCCESS) {
        ErrorLog::WriteWithResult(kStartWhere, L"WlanRegisterNotification", static_cast<long>(result));
        return;
    }
    wlanRegistered_ = true;
}

// Each step runs only if the one before succeeded, so a failure in FindConnectionPoint, sink
// creation or Advise is logged under the Advise label. The point and cookie are stored only after
// full success, and Stop checks them before unadvising.
void NetworkChangeSources::StartMbn() {
    Microsoft::WRL::ComPtr<IConnectionPointContainer> container;
    HRESULT hr = seams_.mbn->CreateInstance(CLSID_MbnConnectionManager, IID_IConnectionPointContainer,
                                            reinterpret_cast<void**>(container.GetAddressOf()));
    if (FAILED(hr)) {
        ErrorLog::WriteWithResult(kStartWhere, L"CoCreateInstance(CLSID_MbnConnectionManager)", hr);
        return;
    }
    Microsoft::WRL::ComPtr<IConnectionPoint> point;
    Microsoft::WRL::ComPtr<IMbnConnectionEvents> sink;
    hr = container->FindConnectionPoint(__uuidof(IMbnConnectionEvents), &point);
    if (SUCCEEDED(hr)) {
        hr = com::ComObject<CMbnEventSink>::Create(sink, listener_);
    }
    DWORD cookie = 0;
    if (SUCCEEDED(hr)) {
        hr = point->Advise(sink.Get(), &cookie);
    }
    if (FAILED(hr)) {
        ErrorLog::WriteWithResult(kStartWhere, L"Advise(IMbnConnectionEvents)", hr);
        return;
    }
    mbnConnectionPoint_ = point;
    mbnAdviseCookie_ = cookie;
}

// The manual-reset stop event must exist before the thread starts, because the thread waits on it;
// if the thread cannot start, the event stays until Stop resets it.
void NetworkChangeSources::StartRas() {
    rasStopEvent_.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!rasStopEvent_) {
        ErrorLog::WriteWithResult(kStartWhere, L"CreateEvent", static_cast<long>(::GetLastError()));
        return;
    }
    rasThread_.reset(reinterpret_cast<HANDLE>(
        ::_beginthreadex(nullptr, 0, &NetworkChangeSources::RasConnectionNotificationHandler, this, 0, nullptr)));
    if (!rasThread_) {
        ErrorLog::WriteWithResult(kStartWhere, L"_beginthreadex", static_cast<long>(errno));
    }
}

// Undoes the sources in the order Start made them, clearing each flag or handle along the way, so
// a second call, such as from the destructor, finds nothing left to undo.
void NetworkChangeSources::Stop() {
    if (ipRegistered_) {
        seams_.ip->Cancel(ipHandle_);
        ipRegistered_ = false;
        ipHandle_ = nullptr;
    }
    if (wlanRegistered_) {
        // Returns after callbacks in flight have finished.
        wlan_->RegisterNotification(WLAN_NOTIFICATION_SOURCE_NONE, nullptr, nullptr);
        wlanRegistered_ = false;
    }
    wlan_.reset();
    if (mbnConnectionPoint_) {
        mbnConnectionPoint_->Unadvise(mbnAdviseCookie_);
        mbnConnectionPoint_.Reset();
        mbnAdviseCookie_ = 0;
    }
    // The stop event wakes the thread's wait; the infinite wait ends at once if the thread already
    // returned after an error.
    if (rasThread_) {
        ::SetEvent(rasStopEvent_.get());
        ::WaitForSingleObject(rasThread_.get(), INFINITE);
        rasThread_.reset();
    }
    rasStopEvent_.reset();
}

// Runs on a system thread; context is the NetworkChangeSources passed at registration.
void WINAPI NetworkChangeSources::OnIpInterfaceChange(void* context, MIB_IPINTERFACE_ROW* row, MIB_NOTIFICATION_TYPE) {
    // The first call of a registration asked for no initial notification
    // comes without a row; it tells nothing about the network.
    if (row != nullptr) {
        static_cast<NetworkChangeSources*>(context)->listener_.OnNetworkChange();
    }
}

void WINAPI NetworkChangeSources::OnWlanNotification(WLAN_NOTIFICATION_DATA* data, void* context) {
    // Only completed ACM connects and disconnects count; other WLAN codes and null data are
    // ignored.
    if (data != nullptr && (data->NotificationCode == wlan_notification_acm_connection_complete ||
                            data->NotificationCode == wlan_notification_acm_disconnected)) {
        static_cast<NetworkChangeSources*>(context)->listener_.OnNetworkChange();
    }
}

// Each registration fires only once, so the loop registers again before every wait. The change
// event is reset only after the listener returns. WaitForMultipleObjects reports the lowest
// signalled index, so a change seen together with the stop is still reported before the thread
// ends.
unsigned __stdcall NetworkChangeSources::RasConnectionNotificationHandler(void* context) {
    auto* self = static_cast<NetworkChangeSources*>(context);
    UniqueKernelHandle changed(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // Without its own event the thread returns at once, and dial-up changes go unreported.
    if (!changed) {
        ErrorLog::WriteWithResult(kRasWhere, L"CreateEvent", static_cast<long>(::GetLastError()));
        return 0;
    }
    for (;;) {
        const DWORD result = self->seams_.ras->Register(changed.get());
        if (result != ERROR_SUCCESS) {
            ErrorLog::WriteWithResult(kRasWhere, L"RasConnectionNotification", static_cast<long>(result));
            return 0;
        }
        const HANDLE handles[] = {changed.get(), self->rasStopEvent_.get()};
        const DWORD waited = ::WaitForMultipleObjects(2, handles, FALSE, INFINITE);
        if (waited == WAIT_OBJECT_0) {
            self->listener_.OnNetworkChange();
            ::ResetEvent(changed.get());
        } else if (waited == WAIT_OBJECT_0 + 1) {
            return 0;
        } else {
            ErrorLog::WriteWithResult(kRasWhere, L"WaitForSingleObject", static_cast<long>(::GetLastError()));
            return 0;
        }
    }
}

}  // namespace velostra::agent
