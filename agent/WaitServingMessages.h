#pragma once
#include <windows.h>

namespace velostra::agent {

// Waits for the handle while serving the calling thread's messages, so that
// a thread that is sending to a window of this thread can finish.
void WaitServingMessages(HANDLE handle);

}  // namespace velostra::agent
