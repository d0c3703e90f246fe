/*
 * Loops while the wake-up is for queued messages and dispatches all of them each time. A signalled
 * handle or a failed wait ends the loop.
 */
#include "agent/WaitServingMessages.h"

namespace velostra::agent {

void WaitServingMessages(HANDLE handle) {
    while (::MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
}

}  // namespace velostra::agent
