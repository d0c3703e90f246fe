#pragma once
#include <windows.h>

#include "engine/IProcessThreadObserver.h"

namespace velostra::ui::processor {

// Hands every step of a run to the restore dialog as a window message sent
// synchronously: the run waits until the dialog has handled it, so an adapter
// and its report are never used by both threads at once. The numbers are
// above WM_APP, where no dialog or control message lives.
class RestoreDialogObserver : public IProcessThreadObserver {
public:
    static constexpr UINT WM_RUN_START = WM_APP + 1;
    // wParam: the WorkerAdapter*.
    static constexpr UINT WM_RUN_WORKER_START = WM_APP + 2;
    // wParam: the WorkerAdapter*; lParam: address of its WorkerResult, valid
    // only during the call.
    static constexpr UINT WM_RUN_WORKER_END = WM_APP + 3;
    // lParam: 1 when every item ran, 0 when the run stopped.
    static constexpr UINT WM_RUN_FINISH = WM_APP + 4;

    void OnStart() override;
    void OnFinish(bool succeeded) override;
    void OnWorkerStart(WorkerAdapter* adapter) override;
    void OnWorkerEnd(WorkerAdapter* adapter, WorkerResult result) override;

    // The window that receives the messages; set before the run starts.
    HWND hwnd = nullptr;
};

}  // namespace velostra::ui::processor
