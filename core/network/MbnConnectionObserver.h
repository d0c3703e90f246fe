#pragma once
#include <windows.h>
#include <ocidl.h>
#include <wrl/client.h>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "core/network/MbnConnectRequest.h"
#include "platform/mbn/MbnApi.h"

namespace velostra::core {

// The completion sink of one mobile-broadband connect: advised on the
// connection manager's connection point, it answers the request when the
// service reports the connect's completion and then unadvises itself.
class MbnConnectionObserver : public IMbnConnectionEvents {
public:
    MbnConnectionObserver();

    // Advises this sink, then asks the connection to connect by profile.
    // Returns the first failing step's HRESULT, else the connect call's.
    HRESULT Connect(IMbnConnection* connection, std::shared_ptr<MbnConnectRequest> request);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE OnConnectComplete(IMbnConnection* newConnection, ULONG requestId, HRESULT status) override;
    HRESULT STDMETHODCALLTYPE OnDisconnectComplete(IMbnConnection* newConnection, ULONG requestId, HRESULT status) override;
    HRESULT STDMETHODCALLTYPE OnConnectStateChange(IMbnConnection* newConnection) override;
    HRESULT STDMETHODCALLTYPE OnVoiceCallStateChange(IMbnConnection* newConnection) override;

protected:
    virtual ~MbnConnectionObserver();

private:
    HRESULT Advise();
    void Unadvise();
    void Answer(HRESULT status);

    LONG references_ = 0;
    std::shared_ptr<MbnConnectRequest> request_;
    Microsoft::WRL::ComPtr<IConnectionPoint> connectionPoint_;
    std::mutex lock_;
    DWORD adviseCookie_ = 0;
    ULONG requestId_ = 0;
    // The service may complete before Connect has returned the request id;
    // such answers wait here until the id is known.
    bool requestIdKnown_ = false;
    std::vector<std::pair<ULONG, HRESULT>> earlyAnswers_;
};

}  // namespace velostra::core
