#pragma once
#include <windows.h>

#include <wrl/client.h>

#include <atomic>
#include <new>

#include "radio/RadioStateRequest.h"

namespace velostra::core::uwp {

// The completion handler of one asynchronous radio operation: a small
// reference-counted object that keeps its request alive until the platform
// has released it, and passes the finished operation on to a function.
template <typename Operation, typename Handler>
class CompletionHandler final : public Handler {
public:
    using Function = void (*)(const SharedRadioStateRequest& request, Operation* operation, AsyncStatus status);

    CompletionHandler(SharedRadioStateRequest request, Function function)
        : request_(std::move(request)), function_(function) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (iid == __uuidof(IUnknown) || iid == __uuidof(Handler)) {
            *object = static_cast<Handler*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }

    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    HRESULT STDMETHODCALLTYPE Invoke(Operation* operation, AsyncStatus status) override {
        // The platform calls us: nothing may be thrown back across it.
        try {
            function_(request_, operation, status);
        } catch (const std::bad_alloc&) {
            request_->Complete(E_OUTOFMEMORY);
        } catch (...) {
            request_->Complete(E_UNEXPECTED);
        }
        return S_OK;
    }

private:
    ~CompletionHandler() = default;

    std::atomic<ULONG> references_{1};
    SharedRadioStateRequest request_;
    Function function_;
};

// A new handler bound to the request, owned by the returned pointer alone.
// (The toolchain's ComPtr::Attach adds a reference of its own, so the new
// object's first reference is placed directly.)
template <typename Operation, typename Handler>
Microsoft::WRL::ComPtr<Handler> MakeCompletionHandler(
    SharedRadioStateRequest request, typename CompletionHandler<Operation, Handler>::Function function) {
    Microsoft::WRL::ComPtr<Handler> handler;
    *handler.GetAddressOf() = new CompletionHandler<Operation, Handler>(std::move(request), function);
    return handler;
}

}  // namespace velostra::core::uwp
