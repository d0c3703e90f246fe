#pragma once
#include "core/workers/SharedResourceWorker.h"
#include "engine/WorkerAdapter.h"

namespace velostra::ui {

// The shared-folders item: makes the computer's folder and printer shares the
// stored ones, share by share (shares not stored are removed).
class SharedResourceWorkerAdapter : public WorkerAdapter {
public:
    explicit SharedResourceWorkerAdapter(core::SharedResourceWorker* worker);

    bool RequireAdministrator() const override { return true; }

protected:
    std::int32_t OnGetSystemConfiguration(WorkerReportDocument& report) override;
    WorkerResult OnSetSystemConfiguration(WorkerReportDocument& report) override;

private:
    core::SharedResourceWorker* worker;
};

}  // namespace velostra::ui
