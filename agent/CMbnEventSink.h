#pragma once
#include <windows.h>

#include "agent/AgentSeams.h"
#include "platform/mbn/MbnApi.h"

namespace velostra::agent {

// Mobile-broadband connects and disconnects as network changes. Lives in a
// velostra::com::ComObject; the listener outlives the advise.
class CMbnEventSink : public IMbnConnectionEvents {
public:
    explicit CMbnEventSink(NetworkChangeListener& listener) : listener_(listener) {}
    virtual ~CMbnEventSink() = default;

    void* FindInterface(REFIID iid) noexcept;

    STDMETHODIMP OnConnectComplete(IMbnConnection* connection, ULONG requestId, HRESULT status) override;
    STDMETHODIMP OnDisconnectComplete(IMbnConnection* connection, ULONG requestId, HRESULT status) override;
    STDMETHODIMP OnConnectStateChange(IMbnConnection* connection) override;
    STDMETHODIMP OnVoiceCallStateChange(IMbnConnection* connection) override;

private:
    NetworkChangeListener& listener_;
};

}  // namespace velostra::agent
