/*
 * Reconciles the system's drive mappings with the captured ones. System mappings that were not
 * captured are deleted, and captured mappings missing from the system are added. Two mappings
 * count as the same only when both their local and remote names match, so a changed remote name
 * means one delete and one add. Deletions add no report entity, while each captured mapping gets
 * an entity, and a failure to add one makes the result failed.
 */
#include "engine/NetworkRedirectionWorkerAdapter.h"

#include <algorithm>

namespace velostra::ui {

namespace {
const wchar_t kSetContext[] = L"NetworkRedirectionWorkerAdapter::OnSetSystemConfiguration";

bool SameMapping(const core::Redirection& a, const core::Redirection& b) {
    return a.GetLocalName() == b.GetLocalName() && a.GetRemoteName() == b.GetRemoteName();
}

bool Contains(const std::vector<core::Redirection>& list, const core::Redirection& mapping) {
    return std::any_of(list.begin(), list.end(),
                       [&](const core::Redirection& r) { return SameMapping(r, mapping); });
}
}  // namespace

NetworkRedirectionWorkerAdapter::NetworkRedirectionWorkerAdapter(core::NetworkRedirectionWorker* worker)
    : WorkerAdapter(13574, 13569, 13570), worker(worker) {}

std::int32_t NetworkRedirectionWorkerAdapter::OnGetSystemConfiguration(WorkerReportDocument&) {
    worker->OnGetSystemConfiguration();
    return 1;
}

WorkerResult NetworkRedirectionWorkerAdapter::OnSetSystemConfiguration(WorkerReportDocument& report) {
    for (const core::Redirection& mapping : worker->redirections) {
        // Every captured password is passed to KeepOutOfLogs before any delete or add runs.
        KeepOutOfLogs(mapping.GetUserPassword());
    }
    // The system list is read once, before deleting, so the add step compares against the state as
    // it was before the removals. A mapping found in both lists is neither deleted nor added
    // again.
    const std::vector<core::Redirection> current = worker->GetSystemRedirectionList();
    for (const core::Redirection& mapping : current) {
        if (!Contains(worker->redirections, mapping)) {
            RemoveEntry(kSetContext, [&] { mapping.Delete(); });
        }
    }

    WorkerResult result = WorkerResultSucceeded;
    for (const core::Redirection& mapping : worker->redirections) {
        DOMElement entity = report.AddEntity(mapping.GetLocalName());
        const bool mapped = ApplyEntry(report, entity, kSetContext, DeniedText::Target, [&] {
            if (!Contains(current, mapping)) {
                mapping.Add();
            }
            report.AddAttributeTo(entity, 13571, mapping.GetRemoteName());
            report.AddAttributeTo(entity, 13572, mapping.GetComment());
            if (!mapping.GetUserAccount().empty()) {
                report.AddAttributeTo(entity, 13573, mapping.GetUserAccount());
            }
        });
        if (!mapped) {
            result = WorkerResultFailed;
        }
    }
    return result;
}

}  // namespace velostra::ui
