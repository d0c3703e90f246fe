/*
 * Implements WlanService over wlanapi. OpenSession opens a client handle at version 2 and wraps it
 * in a SystemWlanSession, which closes it through UniqueWlanHandle when the session goes away.
 * Each session call passes that handle to the matching Wlan function. Buffers the service
 * allocates are freed by UniqueWlanMemory on every return path. WlanConnect and WlanDisconnect are
 * resolved by name from the already loaded wlanapi.dll and give ERROR_CALL_NOT_IMPLEMENTED when
 * missing.
 */
#include "core/network/SystemWlanService.h"

#include <wlanapi.h>

#include "foundation/UniqueHandle.h"

namespace velostra::core {
namespace {

struct WlanHandleTraits {
    using pointer = HANDLE;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer h) noexcept { ::WlanCloseHandle(h, nullptr); }
};

struct WlanMemoryTraits {
    using pointer = void*;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer p) noexcept { ::WlanFreeMemory(p); }
};

using UniqueWlanHandle = UniqueHandle<WlanHandleTraits>;
using UniqueWlanMemory = UniqueHandle<WlanMemoryTraits>;

using WlanConnectFunction = DWORD(WINAPI*)(HANDLE, const GUID*, const PWLAN_CONNECTION_PARAMETERS, PVOID);
using WlanDisconnectFunction = DWORD(WINAPI*)(HANDLE, const GUID*, PVOID);

FARPROC WlanFunction(const char* name) {
    HMODULE module = ::GetModuleHandleW(L"wlanapi.dll");
    return module != nullptr ? ::GetProcAddress(module, name) : nullptr;
}

class SystemWlanSession : public WlanSession {
public:
    explicit SystemWlanSession(HANDLE handle) : handle_(handle) {}

    DWORD EnumInterfaces(std::vector<InterfaceInfo>& interfaces) override {
        PWLAN_INTERFACE_INFO_LIST list = nullptr;
        DWORD result = ::WlanEnumInterfaces(handle_.get(), nullptr, &list);
        // The list is owned before the result is checked, so it is freed on both the error and
        // success paths.
        UniqueWlanMemory owner(list);
        if (result != ERROR_SUCCESS) {
            return result;
        }
        interfaces.clear();
        for (DWORD i = 0; i < list->dwNumberOfItems; ++i) {
            const WLAN_INTERFACE_INFO& info = list->InterfaceInfo[i];
            // Only wlan_interface_state_connected counts; interfaces still associating or
            // authenticating are reported as not connected.
            interfaces.push_back({info.InterfaceGuid, info.isState == wlan_interface_state_connected});
        }
        return ERROR_SUCCESS;
    }

    DWORD QueryCurrentSsid(const GUID& interfaceGuid, std::string& ssid) override {
        DWORD size = 0;
        PVOID data = nullptr;
        DWORD result = ::WlanQueryInterface(handle_.get(), &interfaceGuid, wlan_intf_opcode_current_connection,
                                            nullptr, &size, &data, nullptr);
        UniqueWlanMemory owner(data);
        if (result != ERROR_SUCCESS) {
            return result;
        }
        const auto* attributes = static_cast<const WLAN_CONNECTION_ATTRIBUTES*>(data);
        const DOT11_SSID& dot11 = attributes->wlanAssociationAttributes.dot11Ssid;
        // The length is clamped to the 32-byte buffer so a bad length cannot read past ucSSID; for
        // example, 40 becomes 32. Zero bytes inside the SSID are kept.
        ULONG length = dot11.uSSIDLength < DOT11_SSID_MAX_LENGTH ? dot11.uSSIDLength : DOT11_SSID_MAX_LENGTH;
        ssid.assign(reinterpret_cast<const char*>(dot11.ucSSID), length);
        return ERROR_SUCCESS;
    }

    DWORD RegisterNotification(DWORD sources, WLAN_NOTIFICATION_CALLBACK callback, void* context) override {
        // TRUE ignores duplicate registrations. Each call replaces the session's earlier sources,
        // so WLAN_NOTIFICATION_SOURCE_NONE removes the registration. The callback runs on a
        // service thread.
        return ::WlanRegisterNotification(handle_.get(), sources, TRUE, callback, context, nullptr, nullptr);
    }

    DWORD Connect(const GUID& interfaceGuid, const std::wstring& profileName) override {
        auto connect = reinterpret_cast<WlanConnectFunction>(WlanFunction("WlanConnect"));
        if (connect == nullptr) {
            return ERROR_CALL_NOT_IMPLEMENTED;
        }
        WLAN_CONNECTION_PARAMETERS parameters{};
        // In profile mode strProfile names a stored profile, and the null SSID and BSSID list
        // leave the network choice to that profile.
        parameters.wlanConnectionMode = wlan_connection_mode_profile;
        parameters.strProfile = profileName.c_str();
        parameters.pDot11Ssid = nullptr;
        parameters.pDesiredBssidList = nullptr;
        parameters.dot11BssType = dot11_BSS_type_any;
        parameters.dwFlags = 0;
        return connect(handle_.get(), &interfaceGuid, &parameters, nullptr);
    }

    DWORD Disconnect(const GUID& interfaceGuid) override {
        auto disconnect = reinterpret_cast<WlanDisconnectFunction>(WlanFunction("WlanDisconnect"));
        if (disconnect == nullptr) {
            return ERROR_CALL_NOT_IMPLEMENTED;
        }
        return disconnect(handle_.get(), &interfaceGuid, nullptr);
    }

private:
    UniqueWlanHandle handle_;
};

}  // namespace

DWORD SystemWlanService::OpenSession(std::unique_ptr<WlanSession>& session) {
    DWORD negotiatedVersion = 0;
    HANDLE handle = nullptr;
    // On failure session is left untouched and the service's error is returned.
    DWORD result = ::WlanOpenHandle(2, nullptr, &negotiatedVersion, &handle);
    if (result != ERROR_SUCCESS) {
        return result;
    }
    // From here the session owns the handle and closes it when destroyed.
    session = std::make_unique<SystemWlanSession>(handle);
    return ERROR_SUCCESS;
}

std::shared_ptr<WlanService> WlanService::System() {
    static const auto service = std::make_shared<SystemWlanService>();
    return service;
}

}  // namespace velostra::core
