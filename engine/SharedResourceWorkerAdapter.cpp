/*
 * Makes the computer's shares match the stored list in two passes. The first pass deletes every
 * live share missing from the stored list and only logs failures. The second gives each stored
 * share its own report entity, adds it when it is not already live, and records its path and
 * comment. Two shares count as the same only when both name and path match.
 */
#include "engine/SharedResourceWorkerAdapter.h"

#include <algorithm>

namespace velostra::ui {

namespace {
const wchar_t kSetContext[] = L"SharedResourceWorkerAdapter::OnSetSystemConfiguration";

bool SameShare(const core::Resource& a, const core::Resource& b) {
    return a.GetName() == b.GetName() && a.GetPath() == b.GetPath();
}

bool Contains(const std::vector<core::Resource>& list, const core::Resource& share) {
    return std::any_of(list.begin(), list.end(), [&](const core::Resource& r) { return SameShare(r, share); });
}
}  // namespace

SharedResourceWorkerAdapter::SharedResourceWorkerAdapter(core::SharedResourceWorker* worker)
    : WorkerAdapter(13061, 13057, 13058), worker(worker) {}

std::int32_t SharedResourceWorkerAdapter::OnGetSystemConfiguration(WorkerReportDocument&) {
    worker->OnGetSystemConfiguration();
    return 1;
}

WorkerResult SharedResourceWorkerAdapter::OnSetSystemConfiguration(WorkerReportDocument& report) {
    const std::vector<core::Resource> current = worker->GetSystemResourceList();
    for (const core::Resource& share : current) {
        // A live share whose name matches a stored one but whose path differs is deleted here and
        // then recreated by the second pass.
        if (!Contains(worker->resources, share)) {
            RemoveEntry(kSetContext, [&] { share.Delete(); });
        }
    }

    WorkerResult result = WorkerResultSucceeded;
    for (const core::Resource& share : worker->resources) {
        DOMElement entity = report.AddEntity(share.GetName());
        // Sharing is reserved to administrators, so a refusal says so.
        const bool shared = ApplyEntry(report, entity, kSetContext, DeniedText::TargetForAdministrators, [&] {
            // When Add throws, the path and comment rows are skipped and the entity gets the error
            // row instead.
            if (!Contains(current, share)) {
                share.Add();
            }
            report.AddAttributeTo(entity, 13059, share.GetPath());
            report.AddAttributeTo(entity, 13060, share.GetComment());
        });
        // A failed share marks the whole item failed, but the loop still goes on with the next
        // share.
        if (!shared) {
            result = WorkerResultFailed;
        }
    }
    return result;
}

}  // namespace velostra::ui
