/*
 * Forwards completed mobile-broadband connects and disconnects to the listener, and ignores state
 * and voice-call changes.
 */
#include "agent/CMbnEventSink.h"

#include "platform/com/ComObject.h"

namespace velostra::agent {

void* CMbnEventSink::FindInterface(REFIID iid) noexcept { return com::CastTo<IMbnConnectionEvents>(this, iid); }

STDMETHODIMP CMbnEventSink::OnConnectComplete(IMbnConnection*, ULONG, HRESULT) {
    return com::GuardedCall([&] {
        listener_.OnNetworkChange();
        return S_OK;
    });
}

STDMETHODIMP CMbnEventSink::OnDisconnectComplete(IMbnConnection*, ULONG, HRESULT) {
    return com::GuardedCall([&] {
        listener_.OnNetworkChange();
        return S_OK;
    });
}

// A state change alone is not reported; only the completion callbacks count as a network change.
STDMETHODIMP CMbnEventSink::OnConnectStateChange(IMbnConnection*) { return S_OK; }

STDMETHODIMP CMbnEventSink::OnVoiceCallStateChange(IMbnConnection*) { return S_OK; }

}  // namespace velostra::agent
