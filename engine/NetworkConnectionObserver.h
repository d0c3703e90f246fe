#pragma once
#include <winsock2.h>
#include <windows.h>
#include <netlistmgr.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/ConnectivityService.h"
#include "engine/ConnectivityWaitEntry.h"

namespace velostra::ui {

// The connectivity wait's sink of Network List Manager events. It marks an
// entry reached when its connection reaches the wanted connectivity. After
// Stop it touches neither the service nor any entry, whatever call still
// arrives.
class NetworkConnectionObserver final : public INetworkConnectionEvents {
public:
    // The service must outlive every call of GetConnectivityAsync and Stop.
    explicit NetworkConnectionObserver(ConnectivityService& service);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // INetworkConnectionEvents
    HRESULT STDMETHODCALLTYPE NetworkConnectionConnectivityChanged(GUID connectionId,
                                                                   NLM_CONNECTIVITY connectivity) override;
    HRESULT STDMETHODCALLTYPE NetworkConnectionPropertyChanged(GUID connectionId,
                                                               NLM_CONNECTION_PROPERTY_CHANGE change) override;

    // Marks reached at once every entry whose adapter has no connection, and
    // watches the others: it subscribes first and reads their connectivity
    // afterwards, so that no change between the two is lost. The HRESULT of
    // the subscription (S_OK when nothing needed watching).
    HRESULT GetConnectivityAsync(const std::vector<std::shared_ptr<ConnectivityWaitEntry>>& entries);
    // Ends the subscription; no later call reaches an entry.
    void Stop();

private:
    struct Watched {
        GUID connectionId;
        std::shared_ptr<ConnectivityWaitEntry> entry;
    };

    ~NetworkConnectionObserver();

    std::atomic<ULONG> references_{1};
    ConnectivityService& service_;
    std::mutex lock_;
    bool stopped_ = false;
    bool subscribed_ = false;
    std::vector<Watched> watched_;
};

}  // namespace velostra::ui
