#pragma once
#include "core/workers/ExecutionWorker.h"
#include "engine/ApplicationLauncher.h"
#include "engine/WorkerAdapter.h"

namespace velostra::ui {

// The applications item: starts each stored application (not waited for),
// as the signed-in user when the restore is elevated.
class ExecutionWorkerAdapter : public WorkerAdapter {
public:
    explicit ExecutionWorkerAdapter(core::ExecutionWorker* worker,
                                    ApplicationLauncher& launcher = ApplicationLauncher::System());

    bool RequireAdministrator() const override { return false; }

protected:
    std::int32_t OnGetSystemConfiguration(WorkerReportDocument& report) override;
    WorkerResult OnSetSystemConfiguration(WorkerReportDocument& report) override;

private:
    core::ExecutionWorker* worker;
    ApplicationLauncher* launcher;
};

}  // namespace velostra::ui
