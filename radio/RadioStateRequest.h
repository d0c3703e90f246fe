#pragma once
#include <windows.h>

#include <memory>
#include <mutex>
#include <string>

#include "foundation/UniqueHandle.h"
#include "radio/RadioDevice.h"

namespace velostra::core::uwp {

// One get or set of a radio's state, shared by the caller, the helper thread
// and the completion handlers. The caller may give up waiting while a handler
// still holds the request, so the answer lives here rather than in the
// caller's variables, and the event closes only with the last holder.
class RadioStateRequest {
public:
    struct Answer {
        bool answered = false;
        HRESULT result = E_FAIL;
        RadioState state = {};
    };

    RadioStateRequest(const wchar_t* name, bool get, RadioState state);
    RadioStateRequest(const RadioStateRequest&) = delete;
    RadioStateRequest& operator=(const RadioStateRequest&) = delete;

    const std::wstring& Name() const { return name_; }
    bool IsGet() const { return get_; }
    // The state to set (a set request).
    RadioState RequestedState() const { return requested_; }
    HANDLE Event() const { return event_.get(); }

    // Stores the answer (the first one wins) and signals the event.
    void Complete(HRESULT result, RadioState state = {});
    // The answer as it stands when the caller stops waiting. A later
    // Complete still lands here and signals the event, but reaches nobody.
    Answer Take();

private:
    const std::wstring name_;
    const bool get_;
    const RadioState requested_;
    UniqueKernelHandle event_;

    std::mutex lock_;
    Answer answer_;
};

using SharedRadioStateRequest = std::shared_ptr<RadioStateRequest>;

}  // namespace velostra::core::uwp
