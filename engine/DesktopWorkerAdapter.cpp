/*
 * Applies the desktop item through its worker and reports the screen saver and wallpaper paths. It
 * reports success unless the worker throws.
 */
#include "engine/DesktopWorkerAdapter.h"

namespace velostra::ui {

DesktopWorkerAdapter::DesktopWorkerAdapter(core::DesktopWorker* worker)
    : WorkerAdapter(14085, 14081, 14082), worker(worker) {}

std::int32_t DesktopWorkerAdapter::OnGetSystemConfiguration(WorkerReportDocument&) {
    worker->OnGetSystemConfiguration();
    return 1;
}

WorkerResult DesktopWorkerAdapter::OnSetSystemConfiguration(WorkerReportDocument& report) {
    worker->OnSetSystemConfiguration();
    report.AddAttribute(14083, worker->GetScreenSaverPath());
    report.AddAttribute(14084, worker->GetWallPaperPath());
    return WorkerResultSucceeded;
}

}  // namespace velostra::ui
