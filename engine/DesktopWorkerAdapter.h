#pragma once
#include "core/workers/DesktopWorker.h"
#include "engine/WorkerAdapter.h"

namespace velostra::ui {

// The desktop item (wallpaper, screen saver) of the signed-in user.
class DesktopWorkerAdapter : public WorkerAdapter {
public:
    explicit DesktopWorkerAdapter(core::DesktopWorker* worker);

    bool RequireAdministrator() const override { return false; }

protected:
    std::int32_t OnGetSystemConfiguration(WorkerReportDocument& report) override;
    WorkerResult OnSetSystemConfiguration(WorkerReportDocument& report) override;

private:
    core::DesktopWorker* worker;
};

}  // namespace velostra::ui
