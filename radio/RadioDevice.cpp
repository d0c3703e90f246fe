/*
 * Reads or sets a named radio's state by handing a shared request to a callback thread and
 * waiting, up to the configured timeout, for its answer. Both public calls go through
 * AccessRadioState. It throws when the thread cannot start, logs a timeout, and in every other
 * case returns whatever the request holds.
 */
#include "radio/RadioDevice.h"

#include <errno.h>

#include <memory>

#include "foundation/ErrorLog.h"
#include "foundation/Exception.h"
#include "foundation/StringUtil.h"
#include "radio/RadioStateCallback.h"
#include "radio/RadioStateRequest.h"

namespace velostra::core::uwp {

RadioDevice::RadioDevice(const wchar_t* name) : RadioDevice(name, kDefaultTimeoutMilliseconds) {}

RadioDevice::RadioDevice(const wchar_t* name, DWORD timeoutMilliseconds)
    : name_(name), timeoutMilliseconds_(timeoutMilliseconds) {}

RadioDevice::RadioDevice(const RadioDevice& other) = default;

RadioDevice& RadioDevice::operator=(const RadioDevice& other) = default;

RadioDevice::~RadioDevice() = default;

long RadioDevice::GetRadioState(RadioState& state) {
    return AccessRadioState(name_, &state, true, timeoutMilliseconds_);
}

long RadioDevice::SetRadioState(RadioState state) {
    return AccessRadioState(name_, &state, false, timeoutMilliseconds_);
}

long RadioDevice::AccessRadioState(const wchar_t* name, RadioState* state, bool get, DWORD timeoutMilliseconds) {
    static const wchar_t kWhere[] = L"RadioDevice::AccessRadioState";
    // For a get, the request starts with a default state; for a set, it carries the caller's
    // value.
    auto request = std::make_shared<RadioStateRequest>(name, get, get ? RadioState{} : *state);
    if (!StartRadioStateCallback(request)) {
        const DWORD error = ::GetLastError();
        throw RuntimeException(kWhere, FormatPrintf(L"Failed to start RadioStateCallback thread [errno:%d]", errno),
                               error);
    }
    // A timeout is only logged, and the request's current answer is still taken below.
    if (::WaitForSingleObject(request->Event(), timeoutMilliseconds) == WAIT_TIMEOUT) {
        ErrorLog::Write(kWhere, FormatPrintf(L"Connection Timeout (%d msec)", static_cast<int>(timeoutMilliseconds)));
    }
    // An answer that arrives from now on lands in the request, which its
    // handler keeps alive, and no longer in our caller's variables.
    const RadioStateRequest::Answer answer = request->Take();
    // The caller's state is written only for a get that was answered with success; otherwise it
    // stays unchanged.
    if (get && answer.answered && SUCCEEDED(answer.result)) {
        *state = answer.state;
    }
    return answer.result;
}

}  // namespace velostra::core::uwp
