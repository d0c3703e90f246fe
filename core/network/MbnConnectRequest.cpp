/*
 * Keeps one connect attempt's answer behind a mutex and a manual-reset event. Complete records the
 * first answer and signals, Wait blocks on the event, and Finish closes the request to later
 * answers and returns what was recorded.
 */
#include "core/network/MbnConnectRequest.h"

#include <utility>

#include "foundation/ThrowIf.h"

namespace velostra::core {

MbnConnectRequest::MbnConnectRequest(const GUID& interfaceGuid, const std::wstring& profile,
                                     std::shared_ptr<MbnObjectFactory> factory)
    : interfaceGuid_(interfaceGuid),
      profile_(profile),
      factory_(std::move(factory)),
      event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    // Throws with the last error and the profile name if the event could not be created.
    ThrowLastErrorIf(!event_, L"MbnAdapter::Connect", L"CreateEvent", profile);
}

void MbnConnectRequest::Complete(HRESULT result) {
    std::lock_guard<std::mutex> guard(lock_);
    // Once answered or finished, later answers leave result_ untouched.
    if (finished_) {
        return;
    }
    finished_ = true;
    result_ = result;
    ::SetEvent(event_.get());
}

bool MbnConnectRequest::Wait(DWORD milliseconds) const {
    return ::WaitForSingleObject(event_.get(), milliseconds) == WAIT_OBJECT_0;
}

HRESULT MbnConnectRequest::Finish() {
    std::lock_guard<std::mutex> guard(lock_);
    // After this, any Complete is dropped; result_ stays E_FAIL if nothing came.
    finished_ = true;
    return result_;
}

}  // namespace velostra::core
