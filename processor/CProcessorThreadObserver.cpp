/*
 * Forwards each run event to the window in hwnd as a blocking SendMessageW, with the adapter
 * pointer in wParam and the success flag or the result's address in lParam.
 */
#include "processor/CProcessorThreadObserver.h"

namespace velostra::ui::processor {

void CProcessorThreadObserver::OnStart() { ::SendMessageW(hwnd, WM_PROCESSOR_START, 0, 0); }

void CProcessorThreadObserver::OnFinish(bool succeeded) {
    ::SendMessageW(hwnd, WM_PROCESSOR_FINISH, 0, succeeded ? 1 : 0);
}

void CProcessorThreadObserver::OnWorkerStart(WorkerAdapter* adapter) {
    ::SendMessageW(hwnd, WM_PROCESSOR_WORKER_START, reinterpret_cast<WPARAM>(adapter), 0);
}

// SendMessageW returns only after the dialog has handled the message, so the address of this
// by-value result stays valid while it is read.
void CProcessorThreadObserver::OnWorkerEnd(WorkerAdapter* adapter, WorkerResult result) {
    ::SendMessageW(hwnd, WM_PROCESSOR_WORKER_END, reinterpret_cast<WPARAM>(adapter), reinterpret_cast<LPARAM>(&result));
}

}  // namespace velostra::ui::processor
