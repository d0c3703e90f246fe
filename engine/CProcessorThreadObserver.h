#pragma once
#include <windows.h>

#include "engine/IProcessThreadObserver.h"

namespace velostra::ui::processor {

// Hands every step of a run to the restore dialog as a window message sent
// synchronously, so the run waits until the dialog has handled it and the
// adapter and its report are never used by both threads at once.
class CProcessorThreadObserver : public IProcessThreadObserver {
public:
    static constexpr UINT WM_PROCESSOR_START = WM_USER + 1;
    static constexpr UINT WM_PROCESSOR_WORKER_START = WM_USER + 2;
    // lParam: address of the WorkerResult, valid only during the call.
    static constexpr UINT WM_PROCESSOR_WORKER_END = WM_USER + 3;
    // lParam: 1 when the run succeeded, else 0.
    static constexpr UINT WM_PROCESSOR_FINISH = WM_USER + 4;

    void OnStart() override;
    void OnFinish(bool succeeded) override;
    void OnWorkerStart(WorkerAdapter* adapter) override;
    void OnWorkerEnd(WorkerAdapter* adapter, WorkerResult result) override;

    // The window that receives the messages; set before the run starts.
    HWND hwnd = nullptr;
};

}  // namespace velostra::ui::processor
