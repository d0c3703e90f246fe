/*
 * Starts each stored command line through the launcher and adds one report entity per application.
 * A failed start marks the whole item failed, but the remaining applications are still started.
 */
#include "engine/ExecutionWorkerAdapter.h"

#include <shlwapi.h>

namespace velostra::ui {

namespace {
const wchar_t kSetContext[] = L"ExecutionWorkerAdapter::OnSetSystemConfiguration";
}  // namespace

ExecutionWorkerAdapter::ExecutionWorkerAdapter(core::ExecutionWorker* worker, ApplicationLauncher& launcher)
    : WorkerAdapter(14343, 14337, 14338), worker(worker), launcher(&launcher) {}

std::int32_t ExecutionWorkerAdapter::OnGetSystemConfiguration(WorkerReportDocument&) {
    // The applications are what the wizard's user entered; nothing to read.
    return 1;
}

WorkerResult ExecutionWorkerAdapter::OnSetSystemConfiguration(WorkerReportDocument& report) {
    WorkerResult result = WorkerResultSucceeded;
    for (const core::CommandLine& entry : worker->GetCommandLines()) {
        // The entity is named after the file-name part of the command.
        DOMElement entity = report.AddEntity(::PathFindFileNameW(entry.GetCommand().c_str()));
        const bool started = ApplyEntry(report, entity, kSetContext, DeniedText::Target, [&] {
            launcher->Start(entry);
            // Reached only when Start did not throw, so a failed application gets no command-line
            // attribute.
            report.AddAttributeTo(entity, 14342, entry.ToString());
        });
        if (!started) {
            result = WorkerResultFailed;
        }
    }
    return result;
}

}  // namespace velostra::ui
