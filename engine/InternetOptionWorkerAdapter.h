/*
 * Declares the Internet options adapter, which keeps a pointer to its worker that it does not
 * delete.
 */
#pragma once
#include "core/workers/InternetOptionWorker.h"
#include "engine/WorkerAdapter.h"

namespace velostra::ui {

// The Internet options item of the signed-in user.
class InternetOptionWorkerAdapter : public WorkerAdapter {
public:
    explicit InternetOptionWorkerAdapter(core::InternetOptionWorker* worker);

    // The item is applied without the elevated token.
    bool RequireAdministrator() const override { return false; }

protected:
    std::int32_t OnGetSystemConfiguration(WorkerReportDocument& report) override;
    WorkerResult OnSetSystemConfiguration(WorkerReportDocument& report) override;

private:
    core::InternetOptionWorker* worker;
};

}  // namespace velostra::ui
