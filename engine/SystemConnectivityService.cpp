#include "engine/SystemConnectivityService.h"

#include <ocidl.h>

#include "core/network/Interface.h"

namespace velostra::ui {

namespace {

const CLSID kNetworkListManager = {0xDCB00C01, 0x570F, 0x4A9B, {0x8D, 0x69, 0x19, 0x9F, 0xDB, 0xA5, 0x72, 0x3B}};
const IID kINetworkListManager = {0xDCB00000, 0x570F, 0x4A9B, {0x8D, 0x69, 0x19, 0x9F, 0xDB, 0xA5, 0x72, 0x3B}};
const IID kINetworkConnectionEvents = {0xDCB00007, 0x570F, 0x4A9B, {0x8D, 0x69, 0x19, 0x9F, 0xDB, 0xA5, 0x72, 0x3B}};

}  // namespace

SystemConnectivityService::~SystemConnectivityService() { Unsubscribe(); }

HRESULT SystemConnectivityService::FindConnection(const core::Interface& networkInterface, GUID& connectionId) {
    Microsoft::WRL::ComPtr<INetworkConnection> connection = networkInterface.GetNetworkConnection();
    if (!connection) {
        return S_FALSE;
    }
    HRESULT hr = connection->GetConnectionId(&connectionId);
    if (FAILED(hr)) {
        return hr;
    }
    connections_.push_back({connectionId, connection});
    return S_OK;
}

HRESULT SystemConnectivityService::GetConnectivity(const GUID& connectionId, NLM_CONNECTIVITY& connectivity) {
    for (const Connection& known : connections_) {
        if (IsEqualGUID(known.id, connectionId)) {
            return known.connection->GetConnectivity(&connectivity);
        }
    }
    return E_INVALIDARG;
}

HRESULT SystemConnectivityService::Subscribe(INetworkConnectionEvents* sink) {
    Unsubscribe();
    Microsoft::WRL::ComPtr<IUnknown> manager;
    HRESULT hr = ::CoCreateInstance(kNetworkListManager, nullptr, CLSCTX_ALL, kINetworkListManager, &manager);
    if (FAILED(hr)) {
        return hr;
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
}

}  // namespace velostra::ui
