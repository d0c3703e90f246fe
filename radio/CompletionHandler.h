#pragma once
#include <windows.h>

#include <atomic>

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
        function_(request_, operation, status);
        return S_OK;
    }

private:
    ~CompletionHandler() = default;

    std::atomic<ULONG> references_{1};
    SharedRadioStateRequest request_;
    Function function_;
};

}  // namespace velostra::core::uwp
