#pragma once
#include <windows.h>
#include <wlanapi.h>

#include <string>
#include <vector>

namespace velostra::core {

// One open client handle of the WLAN service, reduced to the few calls the
// Wi-Fi adapter makes. Results are Win32 error codes as the service gives
// them; system buffers are copied into values and freed inside.
// Destroying the session closes the handle.
class WlanSession {
public:
    struct InterfaceInfo {
        GUID guid;
        bool connected;
    };

    virtual ~WlanSession() = default;

    virtual DWORD EnumInterfaces(std::vector<InterfaceInfo>& interfaces) = 0;
    // The SSID bytes of the current association, at most the SSID's length.
    virtual DWORD QueryCurrentSsid(const GUID& interfaceGuid, std::string& ssid) = 0;
    // Registering WLAN_NOTIFICATION_SOURCE_NONE removes the callback; like the
    // service, an implementation returns from that only after callbacks in
    // flight have finished, so no callback outlives the registration.
    virtual DWORD RegisterNotification(DWORD sources, WLAN_NOTIFICATION_CALLBACK callback, void* context) = 0;
    // Connects by the saved profile of that name; completion arrives as a
    // notification on a thread of the service.
    virtual DWORD Connect(const GUID& interfaceGuid, const std::wstring& profileName) = 0;
    virtual DWORD Disconnect(const GUID& interfaceGuid) = 0;
};

}  // namespace velostra::core
