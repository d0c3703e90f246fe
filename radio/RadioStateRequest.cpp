/*
 * Holds one radio request: it creates a manual-reset event and stores the first answer under a
 * lock, which lets the helper thread, the handlers and the waiting caller each touch the request
 * without racing.
 */
#include "radio/RadioStateRequest.h"

#include "foundation/Exception.h"

namespace velostra::core::uwp {

// A null name becomes empty. The event is manual-reset and starts unsignalled, so once set it
// stays set for any waiter.
RadioStateRequest::RadioStateRequest(const wchar_t* name, bool get, RadioState state)
    : name_(name != nullptr ? name : L""), get_(get), requested_(state),
      event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    if (!event_) {
        throw RuntimeException(L"RadioDevice::AccessRadioState", L"CreateEvent", ::GetLastError());
    }
}

void RadioStateRequest::Complete(HRESULT result, RadioState state) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Later calls keep the first answer but still signal the event.
        if (!answer_.answered) {
            answer_.answered = true;
            answer_.result = result;
            answer_.state = state;
        }
    }
    ::SetEvent(event_.get());
}

RadioStateRequest::Answer RadioStateRequest::Take() {
    std::lock_guard<std::mutex> guard(lock_);
    return answer_;
}

}  // namespace velostra::core::uwp
