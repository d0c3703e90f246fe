#pragma once
#include <windows.h>
#include <wlanapi.h>

#include <atomic>
#include <memory>
#include <string>

#include "core/network/ConnectMode.h"
#include "core/network/RadioSwitch.h"
#include "core/network/WlanService.h"
#include "foundation/UniqueHandle.h"

namespace velostra::core {

// The Wi-Fi part of a network interface: the network (SSID) it is connected
// to, what a restore does with the connection, and whether its radio is on.
// Connecting uses the saved WLAN profile named after the SSID.
class WiFiAdapter {
public:
    static constexpr DWORD DefaultConnectTimeout = 60000;

    // wlan and radio default to the system's.
    WiFiAdapter(const GUID& interfaceGuid, const std::wstring& interfaceName,
                std::shared_ptr<WlanService> wlan = nullptr,
                std::shared_ptr<RadioSwitch> radio = nullptr);
    virtual ~WiFiAdapter();
    WiFiAdapter(const WiFiAdapter&) = delete;
    WiFiAdapter& operator=(const WiFiAdapter&) = delete;

    // Reads connection and radio state; an adapter unknown to the WLAN service
    // keeps the defaults (leave unchanged, no SSID, radio on).
    void LoadSystemConfiguration();
    // Sets the radio, then connects, disconnects or leaves the connection.
    void SaveSystemConfiguration();

    // Registered with the WLAN service while connecting; runs on its thread.
    static void WINAPI OnWlanNotification(PWLAN_NOTIFICATION_DATA data, PVOID context);

    GUID GetInterfaceGuid() const { return interfaceGuid_; }
    const std::wstring& GetInterfaceName() const { return interfaceName_; }
    int GetConnect() const { return connect_; }
    void SetConnect(int connect) { connect_ = connect; }
    std::wstring GetSsid() const { return ssid_; }
    void SetSsid(const std::wstring& ssid) { ssid_ = ssid; }
    bool GetPowerOn() const { return powerOn_ != 0; }
    void SetPowerOn(bool powerOn) { powerOn_ = powerOn ? 1 : 0; }

    // How long a connect waits for the service's answer.
    DWORD GetConnectTimeout() const { return connectTimeout_; }
    void SetConnectTimeout(DWORD milliseconds) { connectTimeout_ = milliseconds; }

private:
    struct OpenedInterface;

    std::wstring GuidText() const;
    void OpenInterface(const wchar_t* where, OpenedInterface& opened) const;
    void ApplyRadioState();
    void ConnectToSsid(WlanSession& session, bool connected);
    void NotificationReceived(DWORD code);

    GUID interfaceGuid_;
    int connect_ = ConnectMode_LeaveUnchanged;
    std::wstring ssid_;
    std::atomic<int> lastNotification_{0};
    UniqueKernelHandle event_;
    std::wstring interfaceName_;
    int powerOn_ = 1;
    std::shared_ptr<WlanService> wlan_;
    std::shared_ptr<RadioSwitch> radio_;
    DWORD connectTimeout_ = DefaultConnectTimeout;
};

}  // namespace velostra::core
