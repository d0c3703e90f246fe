/*
 * Implements a reference-counted COM sink for one connect. Connect stores the request, advises on
 * the connection manager's connection point, then issues the connect. OnConnectComplete matches
 * the service's request id, and Answer unadvises and completes the request. Because the service
 * may call back before the connect call has returned its id, answers that arrive first are queued
 * under the lock and replayed once the id is stored. After the connect thread lets go, the
 * connection point's reference is what keeps the sink alive.
 */
#include "core/network/MbnConnectionObserver.h"

#include <utility>

namespace velostra::core {

using Microsoft::WRL::ComPtr;

MbnConnectionObserver::MbnConnectionObserver() = default;

MbnConnectionObserver::~MbnConnectionObserver() = default;

HRESULT MbnConnectionObserver::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    // Both interfaces are served by the same pointer, and each success adds a reference.
    if (::IsEqualIID(iid, IID_IUnknown) || ::IsEqualIID(iid, __uuidof(IMbnConnectionEvents))) {
        *object = static_cast<IMbnConnectionEvents*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG MbnConnectionObserver::AddRef() {
    return static_cast<ULONG>(::InterlockedIncrement(&references_));
}

// The object is deleted when the count reaches zero and must not be touched afterwards.
ULONG MbnConnectionObserver::Release() {
    LONG count = ::InterlockedDecrement(&references_);
    if (count == 0) {
        delete this;
    }
    return static_cast<ULONG>(count);
}

HRESULT MbnConnectionObserver::Connect(IMbnConnection* connection, std::shared_ptr<MbnConnectRequest> request) {
    request_ = std::move(request);
    HRESULT hr = Advise();
    if (FAILED(hr)) {
        return hr;
    }

    ULONG requestId = 0;
    // On failure, unadvising drops the connection point's reference, which may be the sink's last
    // outside the caller.
    hr = connection->Connect(MBN_CONNECTION_MODE_PROFILE, request_->GetProfile().c_str(), &requestId);
    if (FAILED(hr)) {
        Unadvise();
        return hr;
    }

    std::vector<std::pair<ULONG, HRESULT>> early;
    {
        std::lock_guard<std::mutex> guard(lock_);
        requestId_ = requestId;
        requestIdKnown_ = true;
        // The id and flag are set together under the lock, so a callback either sees the id or
        // queues its answer; none is lost in between.
        early.swap(earlyAnswers_);
    }
    // Only the first queued answer carrying this id is delivered; queued answers for other ids are
    // dropped.
    for (const auto& answer : early) {
        if (answer.first == requestId) {
            Answer(answer.second);
            break;
        }
    }
    return hr;
}

HRESULT MbnConnectionObserver::Advise() {
    ComPtr<IUnknown> manager;
    HRESULT hr = request_->GetFactory().CreateInstance(CLSID_MbnConnectionManager, IID_IUnknown,
                                                       reinterpret_cast<void**>(manager.GetAddressOf()));
    if (FAILED(hr)) {
        return hr;
    }
    ComPtr<IConnectionPointContainer> container;
    hr = manager.As(&container);
    if (FAILED(hr)) {
        return hr;
    }
    hr = container->FindConnectionPoint(__uuidof(IMbnConnectionEvents), connectionPoint_.ReleaseAndGetAddressOf());
    if (FAILED(hr)) {
        return hr;
    }
    ComPtr<IMbnConnectionEvents> sink;
    // The temporary sink reference is released when this method returns, leaving the connection
    // point's own reference.
    hr = QueryInterface(__uuidof(IMbnConnectionEvents), reinterpret_cast<void**>(sink.GetAddressOf()));
    if (FAILED(hr)) {
        return hr;
    }
    DWORD cookie = 0;
    hr = connectionPoint_->Advise(sink.Get(), &cookie);
    if (FAILED(hr)) {
        return hr;
    }
    std::lock_guard<std::mutex> guard(lock_);
    // The cookie is stored under the lock because Unadvise may run on a callback thread.
    adviseCookie_ = cookie;
    return hr;
}

void MbnConnectionObserver::Unadvise() {
    DWORD cookie = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Swapping in zero makes a second Unadvise a no-op.
        std::swap(cookie, adviseCookie_);
    }
    // Outside the lock: the connection point may call back into us.
    if (cookie != 0 && connectionPoint_) {
        connectionPoint_->Unadvise(cookie);
    }
}

void MbnConnectionObserver::Answer(HRESULT status) {
    // Unadvising drops the connection point's reference, which may be the
    // last one; stay alive until the answer has been delivered.
    ComPtr<MbnConnectionObserver> self(this);
    Unadvise();
    request_->Complete(status);
}

HRESULT MbnConnectionObserver::OnConnectComplete(IMbnConnection* /*newConnection*/, ULONG requestId, HRESULT status) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Before the id is known, every answer is queued, since it cannot yet be matched.
        if (!requestIdKnown_) {
            earlyAnswers_.emplace_back(requestId, status);
            return S_OK;
        }
        // Completions for other connect requests on the same manager are ignored.
        if (requestId != requestId_) {
            return S_OK;
        }
    }
    Answer(status);
    return S_OK;
}

// Only connect completion matters to this sink; the other events are accepted and ignored.
HRESULT MbnConnectionObserver::OnDisconnectComplete(IMbnConnection*, ULONG, HRESULT) {
    return S_OK;
}

HRESULT MbnConnectionObserver::OnConnectStateChange(IMbnConnection*) {
    return S_OK;
}

HRESULT MbnConnectionObserver::OnVoiceCallStateChange(IMbnConnection*) {
    return S_OK;
}

}  // namespace velostra::core
