#pragma once
#include <winsock2.h>
#include <windows.h>
#include <netlistmgr.h>

#include <functional>
#include <memory>

namespace velostra::core {
class Interface;
}

namespace velostra::ui {

// The part of the Network List Manager that the connectivity wait uses. One
// object serves one wait and is used only on the wait's watcher thread, inside
// its multithreaded apartment; the sink's calls come on threads of the
// service's own.
class ConnectivityService {
public:
    virtual ~ConnectivityService() = default;

    // The service's connection of the adapter: S_OK with its id, S_FALSE when
    // the service knows none.
    virtual HRESULT FindConnection(const core::Interface& networkInterface, GUID& connectionId) = 0;
    // The connection's connectivity now.
    virtual HRESULT GetConnectivity(const GUID& connectionId, NLM_CONNECTIVITY& connectivity) = 0;
    // Connectivity changes of every connection go to the sink from now on.
    virtual HRESULT Subscribe(INetworkConnectionEvents* sink) = 0;
    // Ends the subscription, if any.
    virtual void Unsubscribe() = 0;
};

// Makes the service of one wait; called on the watcher thread.
using ConnectivityServiceFactory = std::function<std::unique_ptr<ConnectivityService>()>;

}  // namespace velostra::ui
