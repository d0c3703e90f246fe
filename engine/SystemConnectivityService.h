#pragma once
#include "engine/ConnectivityService.h"

#include <ocidl.h>
#include <wrl/client.h>

#include <memory>
#include <vector>

#include "core/network/Interface.h"
#include "core/network/NetworkListManagerFactory.h"

namespace velostra::ui {

// The system's Network List Manager. Every COM object it holds was made on
// the wait's watcher thread and is released with it, on that thread.
class SystemConnectivityService : public ConnectivityService {
public:
    // Null managers: the system's.
    explicit SystemConnectivityService(std::shared_ptr<core::NetworkListManagerFactory> managers = nullptr);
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
        core::NetworkConnection connection;
    };

    std::shared_ptr<core::NetworkListManagerFactory> managers_;
    std::vector<Connection> connections_;
    // The subscription's manager stays with its connection point, for the
    // same reason as a connection's.
    Microsoft::WRL::ComPtr<INetworkListManager> subscriptionManager_;
    Microsoft::WRL::ComPtr<IConnectionPoint> connectionPoint_;
    DWORD cookie_ = 0;
};

}  // namespace velostra::ui
