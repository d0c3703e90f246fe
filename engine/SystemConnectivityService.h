#pragma once
#include "engine/ConnectivityService.h"

#include <ocidl.h>
#include <wrl/client.h>

#include <vector>

namespace velostra::ui {

// The system's Network List Manager.
class SystemConnectivityService : public ConnectivityService {
public:
    SystemConnectivityService() = default;
    ~SystemConnectivityService() override;
    SystemConnectivityService(const SystemConnectivityService&) = delete;
    SystemConnectivityService& operator=(const SystemConnectivityService&) = delete;

    // Throws the RuntimeException of Interface::GetNetworkConnection when the
    // Network List Manager cannot be created.
    HRESULT FindConnection(const core::Interface& networkInterface, GUID& connectionId) override;
    HRESULT GetConnectivity(const GUID& connectionId, NLM_CONNECTIVITY& connectivity) override;
    HRESULT Subscribe(INetworkConnectionEvents* sink) override;
    void Unsubscribe() override;

private:
    struct Connection {
        GUID id;
        Microsoft::WRL::ComPtr<INetworkConnection> connection;
    };

    std::vector<Connection> connections_;
    Microsoft::WRL::ComPtr<IConnectionPoint> connectionPoint_;
    DWORD cookie_ = 0;
};

}  // namespace velostra::ui
