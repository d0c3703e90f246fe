#pragma once
#include "core/workers/NetworkRedirectionWorker.h"
#include "engine/WorkerAdapter.h"

namespace velostra::ui {

// The network-drives item: makes the user's remembered drive mappings the
// stored ones, mapping by mapping (mappings not stored are removed).
class NetworkRedirectionWorkerAdapter : public WorkerAdapter {
public:
    explicit NetworkRedirectionWorkerAdapter(core::NetworkRedirectionWorker* worker);

    bool RequireAdministrator() const override { return false; }

protected:
    std::int32_t OnGetSystemConfiguration(WorkerReportDocument& report) override;
    WorkerResult OnSetSystemConfiguration(WorkerReportDocument& report) override;

private:
    core::NetworkRedirectionWorker* worker;
};

}  // namespace velostra::ui
