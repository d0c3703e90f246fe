/*
 * Forwards each run event to the dialog window with SendMessageW, which blocks the run's thread
 * until the dialog's handler has returned.
 */
#include "processor/RestoreDialogObserver.h"

namespace velostra::ui::processor {

void RestoreDialogObserver::OnStart() { ::SendMessageW(hwnd, WM_RUN_START, 0, 0); }

void RestoreDialogObserver::OnFinish(bool succeeded) { ::SendMessageW(hwnd, WM_RUN_FINISH, 0, succeeded ? 1 : 0); }

void RestoreDialogObserver::OnWorkerStart(WorkerAdapter* adapter) {
    ::SendMessageW(hwnd, WM_RUN_WORKER_START, reinterpret_cast<WPARAM>(adapter), 0);
}

// The lParam points at this call's by-value result parameter, which lives only until SendMessageW
// returns.
void RestoreDialogObserver::OnWorkerEnd(WorkerAdapter* adapter, WorkerResult result) {
    ::SendMessageW(hwnd, WM_RUN_WORKER_END, reinterpret_cast<WPARAM>(adapter), reinterpret_cast<LPARAM>(&result));
}

}  // namespace velostra::ui::processor
