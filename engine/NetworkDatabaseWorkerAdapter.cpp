/*
 * Adapts the hosts and lmhosts worker to the report framework. Reading only calls the worker.
 * Applying writes the files and reports their contents, or adds one access-denied row that names
 * the failing target.
 */
#include "engine/NetworkDatabaseWorkerAdapter.h"

#include "foundation/StringUtil.h"

namespace velostra::ui {

NetworkDatabaseWorkerAdapter::NetworkDatabaseWorkerAdapter(core::NetworkDatabaseWorker* worker)
    : WorkerAdapter(12293, 12289, 12290), worker(worker) {}

std::int32_t NetworkDatabaseWorkerAdapter::OnGetSystemConfiguration(WorkerReportDocument&) {
    worker->GetSystemConfiguration();
    return 1;
}

WorkerResult NetworkDatabaseWorkerAdapter::OnSetSystemConfiguration(WorkerReportDocument& report) {
    try {
        // Only an access violation is caught here; any other exception leaves this method for its
        // caller.
        worker->SetSystemConfiguration();
    } catch (const AccessViolationException& e) {
        // The user text says it all: only administrators may write these files.
        AddErrorRow(report, AccessDeniedForAdministratorsText(e.GetTarget()));
        return WorkerResultFailed;
    }
    report.AddAttribute(12291, worker->GetHosts());
    report.AddAttribute(12292, worker->GetLmHosts());
    return WorkerResultSucceeded;
}

}  // namespace velostra::ui
