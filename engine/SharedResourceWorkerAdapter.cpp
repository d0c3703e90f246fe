#include "engine/SharedResourceWorkerAdapter.h"

#include "foundation/StringUtil.h"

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
        if (Contains(worker->resources, share)) {
            continue;
        }
        try {
            share.Delete();
        } catch (const velostra::Exception& e) {
            LogError(kSetContext, e.GetMessageText());
        }
    }

    WorkerResult result = WorkerResultSucceeded;
    for (const core::Resource& share : worker->resources) {
        DOMElement entity = report.AddEntity(share.GetName());
        try {
            if (!Contains(current, share)) {
                share.Add();
            }
            report.AddAttributeTo(entity, 13059, share.GetPath());
            report.AddAttributeTo(entity, 13060, share.GetComment());
            continue;
        } catch (const AccessViolationException& e) {
            AddErrorRow(report, entity, AccessDeniedForAdministratorsText(e.GetTarget()));
            LogError(kSetContext, e.GetMessageText());
        } catch (const NotFoundException& e) {
            AddErrorRow(report, entity, FormatText(IDS_ERROR_NOT_FOUND, e.GetTarget()));
            LogError(kSetContext, e.GetMessageText());
        } catch (const velostra::Exception& e) {
            AddErrorRow(report, entity, LoadResourceString(IDS_ERROR_UNEXPECTED));
            LogError(kSetContext, e.GetMessageText());
        }
        result = WorkerResultFailed;
    }
    return result;
}

}  // namespace velostra::ui
