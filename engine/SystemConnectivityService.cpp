/*
 * Wraps the Network List Manager. FindConnection looks up an interface's network connection and
 * caches it under its connection ID, and GetConnectivity answers only for IDs cached that way.
 * Subscribe registers an event sink with a manager's connection point for network connection
 * events. It keeps the manager, the point and the cookie until Unsubscribe or destruction releases
 * them.
 */
#include "engine/SystemConnectivityService.h"

#include <ocidl.h>

#include "core/network/Interface.h"

namespace velostra::ui {

namespace {

const IID kINetworkConnectionEvents = {0xDCB00007, 0x570F, 0x4A9B, {0x8D, 0x69, 0x19, 0x9F, 0xDB, 0xA5, 0x72, 0x3B}};

}  // namespace

SystemConnectivityService::SystemConnectivityService(std::shared_ptr<core::NetworkListManagerFactory> managers)
    : managers_(managers ? std::move(managers) : core::NetworkListManagerFactory::System()) {}

SystemConnectivityService::~SystemConnectivityService() { Unsubscribe(); }

HRESULT SystemConnectivityService::FindConnection(const core::Interface& networkInterface, GUID& connectionId) {
    core::NetworkConnection found = networkInterface.GetNetworkConnection();
    if (!found.connection) {
        // S_FALSE means the interface has no connection; nothing is cached and connectionId is not
        // written.
        return S_FALSE;
    }
    HRESULT hr = found.connection->GetConnectionId(&connectionId);
    if (FAILED(hr)) {
        return hr;
    }
    // Each successful call appends, even for an ID already cached; GetConnectivity uses the first
    // match.
    connections_.push_back({connectionId, std::move(found)});
    return S_OK;
}

HRESULT SystemConnectivityService::GetConnectivity(const GUID& connectionId, NLM_CONNECTIVITY& connectivity) {
    for (const Connection& known : connections_) {
        if (IsEqualGUID(known.id, connectionId)) {
            return known.connection.connection->GetConnectivity(&connectivity);
        }
    }
    return E_INVALIDARG;
}

HRESULT SystemConnectivityService::Subscribe(INetworkConnectionEvents* sink) {
    // Any earlier subscription is dropped first, so at most one sink is advised at a time.
    Unsubscribe();
    Microsoft::WRL::ComPtr<INetworkListManager> manager;
    HRESULT hr = managers_->Create(manager);
    if (FAILED(hr)) {
        return hr;
    }
    if (!manager) {
        return E_POINTER;
    }
    Microsoft::WRL::ComPtr<IConnectionPointContainer> container;
    hr = manager.As(&container);
    if (FAILED(hr)) {
        return hr;
    }
    Microsoft::WRL::ComPtr<IConnectionPoint> point;
    hr = container->FindConnectionPoint(kINetworkConnectionEvents, &point);
    if (FAILED(hr)) {
        return hr;
    }
    DWORD cookie = 0;
    hr = point->Advise(sink, &cookie);
    if (FAILED(hr)) {
        return hr;
    }
    // The members are set only after Advise succeeds, so a failure at any step leaves the service
    // unsubscribed.
    subscriptionManager_ = manager;
    connectionPoint_ = point;
    cookie_ = cookie;
    return S_OK;
}

void SystemConnectivityService::Unsubscribe() {
    if (connectionPoint_) {
        connectionPoint_->Unadvise(cookie_);
        connectionPoint_.Reset();
        cookie_ = 0;
    }
    subscriptionManager_.Reset();
}

}  // namespace velostra::ui
