#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "core/network/ConnectMode.h"
#include "core/network/MbnConnectRequest.h"
#include "core/network/MbnObjectFactory.h"

namespace velostra::core {

// The mobile-broadband part of a network interface: the connection profile in
// use, its XML, and what a restore does with the connection.
class MbnAdapter {
public:
    static constexpr DWORD DefaultConnectTimeout = 30000;

    // factory defaults to the system's.
    explicit MbnAdapter(const GUID& interfaceGuid, std::shared_ptr<MbnObjectFactory> factory = nullptr);
    virtual ~MbnAdapter();

    // Reads the connection state; problems go to the error log only.
    void LoadSystemConfiguration();
    // Connects or disconnects as stored; throws.
    void SaveSystemConfiguration();

    // One connect attempt, waiting at most the connect time-out.
    HRESULT Connect();
    // The connect thread's body; its result tells where it stopped.
    static unsigned ConnectCallback(const std::shared_ptr<MbnConnectRequest>& request);

    // The profile's Description from its XML, else the profile name.
    std::wstring GetProfileDescription() const;

    GUID GetInterfaceGuid() const { return interfaceGuid_; }
    int GetConnect() const { return connect_; }
    void SetConnect(int connect) { connect_ = connect; }
    std::wstring GetProfile() const { return profile_; }
    void SetProfile(const std::wstring& profile) { profile_ = profile; }
    std::wstring GetProfileXml() const { return profileXml_; }
    void SetProfileXml(const std::wstring& profileXml) { profileXml_ = profileXml; }

    DWORD GetConnectTimeout() const { return connectTimeout_; }
    void SetConnectTimeout(DWORD milliseconds) { connectTimeout_ = milliseconds; }

private:
    std::wstring GuidText() const;

    GUID interfaceGuid_;
    int connect_ = ConnectMode_LeaveUnchanged;
    std::wstring profile_;
    std::wstring profileXml_;
    std::shared_ptr<MbnObjectFactory> factory_;
    DWORD connectTimeout_ = DefaultConnectTimeout;
};

}  // namespace velostra::core
