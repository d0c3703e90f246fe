#pragma once
#include <winsock2.h>
#include <windows.h>
#include <netlistmgr.h>
#include <wrl/client.h>

#include <memory>

namespace velostra::core {

// Creates the Network List Manager. Its objects belong to the apartment of
// the thread that asked for them, so whoever creates one releases it there
// too. The system's implementation is the default; tests hand in their own.
class NetworkListManagerFactory {
public:
    virtual ~NetworkListManagerFactory() = default;
    virtual HRESULT Create(Microsoft::WRL::ComPtr<INetworkListManager>& manager) = 0;

    // CoCreateInstance of the system's class, run, then asked for the interface.
    static std::shared_ptr<NetworkListManagerFactory> System();
};

}  // namespace velostra::core
