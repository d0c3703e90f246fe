/*
 * Supplies the system's way of creating the Network List Manager. It creates the COM object by its
 * class identifier, puts it into the running state with OleRun, and only then asks it for the
 * manager interface. The result is the first failing HRESULT, or success.
 */
#include "core/network/NetworkListManagerFactory.h"

#include <ole2.h>

namespace velostra::core {
namespace {

// {DCB00C01-570F-4A9B-8D69-199FDBA5723B}
const CLSID kNetworkListManager = {0xDCB00C01, 0x570F, 0x4A9B, {0x8D, 0x69, 0x19, 0x9F, 0xDB, 0xA5, 0x72, 0x3B}};
// {DCB00000-570F-4A9B-8D69-199FDBA5723B}
const IID kINetworkListManager = {0xDCB00000, 0x570F, 0x4A9B, {0x8D, 0x69, 0x19, 0x9F, 0xDB, 0xA5, 0x72, 0x3B}};

class SystemNetworkListManagerFactory : public NetworkListManagerFactory {
public:
    HRESULT Create(Microsoft::WRL::ComPtr<INetworkListManager>& manager) override {
        Microsoft::WRL::ComPtr<IUnknown> unknown;
        HRESULT hr = ::CoCreateInstance(kNetworkListManager, nullptr, CLSCTX_ALL, IID_IUnknown, &unknown);
        if (SUCCEEDED(hr)) {
            hr = ::OleRun(unknown.Get());
        }
        if (SUCCEEDED(hr)) {
            hr = unknown->QueryInterface(kINetworkListManager, &manager);
        }
        return hr;
    }
};

}  // namespace

std::shared_ptr<NetworkListManagerFactory> NetworkListManagerFactory::System() {
    // A function-local static, so one factory is built on first use and shared by every caller.
    static const auto factory = std::make_shared<SystemNetworkListManagerFactory>();
    return factory;
}

}  // namespace velostra::core
