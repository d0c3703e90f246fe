/*
 * Implements a COM event sink that turns Network List Manager connectivity changes into reached
 * marks on wait entries. GetConnectivityAsync resolves each entry to a connection, stores the
 * watched list under lock_, subscribes, and then checks the current connectivity. Events that
 * arrive on the service's threads scan the same list under the same lock. Stop sets stopped_,
 * clears the list and unsubscribes only when a subscription was recorded, so an event or a
 * GetConnectivityAsync call that comes later does nothing. The object's lifetime follows its
 * reference count, which starts at 1, and Release deletes it at zero.
 */
#include "engine/NetworkConnectionObserver.h"

namespace velostra::ui {

NetworkConnectionObserver::NetworkConnectionObserver(ConnectivityService& service) : service_(service) {}

NetworkConnectionObserver::~NetworkConnectionObserver() = default;

HRESULT NetworkConnectionObserver::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(INetworkConnectionEvents))) {
        *object = static_cast<INetworkConnectionEvents*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// The count is atomic, so AddRef and Release from different threads need no lock.
ULONG NetworkConnectionObserver::AddRef() { return ++references_; }

ULONG NetworkConnectionObserver::Release() {
    const ULONG left = --references_;
    if (left == 0) {
        // This is the only place the object is destroyed, since the destructor is private; no
        // member may be touched after this line.
        delete this;
    }
    return left;
}

HRESULT NetworkConnectionObserver::NetworkConnectionConnectivityChanged(GUID connectionId,
                                                                        NLM_CONNECTIVITY connectivity) {
    std::lock_guard<std::mutex> guard(lock_);
    if (stopped_) {
        return S_OK;
    }
    for (const Watched& watched : watched_) {
        if (IsEqualGUID(watched.connectionId, connectionId) &&
            ConnectivityWaitEntry::IsReached(watched.entry->wanted, static_cast<std::uint32_t>(connectivity))) {
            watched.entry->MarkReached();
        }
    }
    return S_OK;
}

HRESULT NetworkConnectionObserver::NetworkConnectionPropertyChanged(GUID, NLM_CONNECTION_PROPERTY_CHANGE) {
    return S_OK;
}

HRESULT NetworkConnectionObserver::GetConnectivityAsync(
    const std::vector<std::shared_ptr<ConnectivityWaitEntry>>& entries) {
    std::vector<Watched> toWatch;
    for (const std::shared_ptr<ConnectivityWaitEntry>& entry : entries) {
        GUID connectionId{};
        const HRESULT found = service_.FindConnection(*entry->networkInterface, connectionId);
        if (found == S_OK) {
            toWatch.push_back({connectionId, entry});
        } else {
            // Nothing the service could report on: waiting would only run
            // into the time limit.
            entry->MarkReached();
        }
    }
    // With no connection to watch, nothing is subscribed and Stop will not call Unsubscribe.
    if (toWatch.empty()) {
        return S_OK;
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (stopped_) {
            return S_OK;
        }
        // The list is stored before Subscribe, so an event that arrives while Subscribe is still
        // running already finds it.
        watched_ = toWatch;
    }
    const HRESULT hr = service_.Subscribe(this);
    // On failure subscribed_ stays false, and the entries are left unmarked for the caller to
    // handle.
    if (FAILED(hr)) {
        return hr;
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        subscribed_ = true;
    }
    // Reading after subscribing closes the gap between the two: a change that came before
    // Subscribe shows up here, and a later one arrives as an event. A failed read leaves the entry
    // to the events.
    for (const Watched& watched : toWatch) {
        NLM_CONNECTIVITY now = NLM_CONNECTIVITY_DISCONNECTED;
        if (SUCCEEDED(service_.GetConnectivity(watched.connectionId, now)) &&
            ConnectivityWaitEntry::IsReached(watched.entry->wanted, static_cast<std::uint32_t>(now))) {
            watched.entry->MarkReached();
        }
    }
    return S_OK;
}

void NetworkConnectionObserver::Stop() {
    bool subscribed = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopped_ = true;
        watched_.clear();
        // subscribed_ is cleared under the lock, so a second Stop unsubscribes nothing.
        // Unsubscribe itself runs only after the lock is released.
        subscribed = subscribed_;
        subscribed_ = false;
    }
    if (subscribed) {
        service_.Unsubscribe();
    }
}

}  // namespace velostra::ui
