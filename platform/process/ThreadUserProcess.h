#pragma once
#include <windows.h>

namespace velostra::platform {

// CreateProcessW for a thread that may impersonate a user. A new process
// takes the process token, not the thread's, so from an impersonating
// thread (the signed-in user's while the elevated restore runs) it would run
// elevated; here it gets the thread's token and that user's environment
// instead. Without impersonation this is CreateProcessW itself.
//
// The arguments are CreateProcessW's, without its security attributes; an
// impersonated start without an environment of the caller's gets the user's,
// and one without a desktop the interactive one. Answers FALSE with the last
// error set, as CreateProcessW does.
BOOL CreateProcessAsThreadUser(const wchar_t* application, wchar_t* commandLine, BOOL inheritHandles, DWORD flags,
                               void* environment, const wchar_t* directory, STARTUPINFOW* startup,
                               PROCESS_INFORMATION* process) noexcept;

}  // namespace velostra::platform
