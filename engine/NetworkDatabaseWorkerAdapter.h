#pragma once
#include "core/workers/NetworkDatabaseWorker.h"
#include "engine/WorkerAdapter.h"

namespace velostra::ui {

// The hosts and lmhosts item; writing the system's files needs the elevated
// token.
class NetworkDatabaseWorkerAdapter : public WorkerAdapter {
public:
    explicit NetworkDatabaseWorkerAdapter(core::NetworkDatabaseWorker* worker);

    bool RequireAdministrator() const override { return true; }

protected:
    std::int32_t OnGetSystemConfiguration(WorkerReportDocument& report) override;
    WorkerResult OnSetSystemConfiguration(WorkerReportDocument& report) override;

private:
    core::NetworkDatabaseWorker* worker;
};

}  // namespace velostra::ui
