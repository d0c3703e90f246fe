#pragma once
#include <windows.h>

#include "engine/IProcessThreadObserver.h"

namespace velostra::ui::processor {

// Hands every step of a run to the restore dialog as a window message sent
// synchronously, so the run waits until the dialog has handled it and the
// adapter and its report are never used by both threads at once. The numbers
// are above WM_APP: WM_USER-based ones collide with the dialog manager's own
// (DM_SETDEFID, DM_REPOSITION).
class CProcessorThreadObserver : public IProcessThreadObserver {
public:
    static constexpr UINT WM_PROCESSOR_START = WM_APP + 1;
    // wParam: the WorkerAdapter*.
    static constexpr UINT WM_PROCESSOR_WORKER_START = WM_APP + 2;
    // wParam: the WorkerAdapter*; lParam: address of its WorkerResult, valid
    // only during the call.
    static constexpr UINT WM_PROCESSOR_WORKER_END = WM_APP + 3;
    // lParam: 1 when the run succeeded, else 0.
    static constexpr UINT WM_PROCESSOR_FINISH = WM_APP + 4;

    void OnStart() override;
    void OnFinish(bool succeeded) override;
    void OnWorkerStart(WorkerAdapter* adapter) override;
    void OnWorkerEnd(WorkerAdapter* adapter, WorkerResult result) override;

    // The window that receives the messages; set before the run starts.
    HWND hwnd = nullptr;
};

}  // namespace velostra::ui::processor
