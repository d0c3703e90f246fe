#pragma once
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <netioapi.h>
#include <ocidl.h>
#include <wlanapi.h>
#include <wrl/client.h>

#include <memory>

#include "agent/AgentSeams.h"
#include "core/network/MbnObjectFactory.h"
#include "core/network/WlanService.h"
#include "foundation/UniqueHandle.h"

namespace velostra::agent {

// Registration for IP interface changes (NotifyIpInterfaceChange).
class IpChangeNotifier {
public:
    virtual ~IpChangeNotifier() = default;
    // A Win32 error code; handle may stay null on success.
    virtual DWORD Register(PIPINTERFACE_CHANGE_CALLBACK callback, void* context, HANDLE* handle) = 0;
    // Returns once no callback runs any more.
    virtual void Cancel(HANDLE handle) = 0;

    static std::shared_ptr<IpChangeNotifier> System();
};

// One-time signal of the next dial-up connect or disconnect
// (RasConnectionNotificationW for every connection).
class RasChangeNotifier {
public:
    virtual ~RasChangeNotifier() = default;
    virtual DWORD Register(HANDLE event) = 0;

    static std::shared_ptr<RasChangeNotifier> System();
};

// Every kind of change that can mean the PC joined another network: IP
// interfaces, Wi-Fi connects and disconnects, mobile-broadband connects and
// disconnects, dial-up connects and disconnects. A kind that cannot be
// registered is logged and left out.
class NetworkChangeSources {
public:
    struct Seams {
        std::shared_ptr<IpChangeNotifier> ip;
        std::shared_ptr<core::WlanService> wlan;
        std::shared_ptr<core::MbnObjectFactory> mbn;
        std::shared_ptr<RasChangeNotifier> ras;
    };

    // Null seams: the system's. The listener outlives these sources.
    NetworkChangeSources(NetworkChangeListener& listener, Seams seams);
    ~NetworkChangeSources();
    NetworkChangeSources(const NetworkChangeSources&) = delete;
    NetworkChangeSources& operator=(const NetworkChangeSources&) = delete;

    void Start();
    // Returns once no source calls the listener any more.
    void Stop();

    static void WINAPI OnIpInterfaceChange(void* context, MIB_IPINTERFACE_ROW* row, MIB_NOTIFICATION_TYPE type);
    static void WINAPI OnWlanNotification(WLAN_NOTIFICATION_DATA* data, void* context);

private:
    void StartIp();
    void StartWlan();
    void StartMbn();
    void StartRas();
    static unsigned __stdcall RasConnectionNotificationHandler(void* context);

    NetworkChangeListener& listener_;
    Seams seams_;
    // The IP registration may succeed with a null handle.
    bool ipRegistered_ = false;
    HANDLE ipHandle_ = nullptr;
    std::unique_ptr<core::WlanSession> wlan_;
    bool wlanRegistered_ = false;
    // The connection point the sink was advised on, kept for the unadvise.
    Microsoft::WRL::ComPtr<IConnectionPoint> mbnConnectionPoint_;
    DWORD mbnAdviseCookie_ = 0;
    UniqueKernelHandle rasStopEvent_;
    UniqueKernelHandle rasThread_;
};

}  // namespace velostra::agent
