#pragma once
#include <windows.h>

#include <string>

namespace velostra::ui {

// The system-wide mutex whose owner is restoring. Made once per process and
// kept open until the process ends, so that the agent sees a restore program
// that is still showing its run.
class RunMutex {
public:
    static constexpr wchar_t DefaultName[] = L"Global\\velostra-processor";

    // The process's handle of the named mutex, made or opened with only the
    // rights to wait on it and release it; null with the thread's last error
    // set when that fails. Any signed-in user may open and wait on a mutex
    // made here, so a restore running elevated does not lock out a console
    // or agent running without elevation.
    static HANDLE Open(const std::wstring& name = DefaultName);
};

}  // namespace velostra::ui
