#pragma once
#include "core/workers/DomainWorker.h"
#include "engine/WorkerAdapter.h"

namespace velostra::ui {

// The domain or workgroup item; a change takes effect after a restart.
class DomainWorkerAdapter : public WorkerAdapter {
public:
    explicit DomainWorkerAdapter(core::DomainWorker* worker);

    bool RequireAdministrator() const override { return true; }

protected:
    std::int32_t OnGetSystemConfiguration(WorkerReportDocument& report) override;
    WorkerResult OnSetSystemConfiguration(WorkerReportDocument& report) override;

private:
    core::DomainWorker* worker;
};

}  // namespace velostra::ui
