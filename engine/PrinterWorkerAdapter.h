#pragma once
// Before the worker: the platform renames GetDefaultPrinter by a macro, and
// the worker's getter must be renamed the same way everywhere.
#include <windows.h>

#include "core/workers/PrinterWorker.h"
#include "engine/WorkerAdapter.h"

namespace velostra::ui {

// The default-printer item of the signed-in user.
class PrinterWorkerAdapter : public WorkerAdapter {
public:
    explicit PrinterWorkerAdapter(core::PrinterWorker* worker);

    bool RequireAdministrator() const override { return false; }

protected:
    std::int32_t OnGetSystemConfiguration(WorkerReportDocument& report) override;
    WorkerResult OnSetSystemConfiguration(WorkerReportDocument& report) override;

private:
    core::PrinterWorker* worker;
};

}  // namespace velostra::ui
