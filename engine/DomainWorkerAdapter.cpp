/*
 * Applies the domain item and turns two known failures into report rows with a failed result. A
 * change reported by the worker becomes a reboot request.
 */
#include "engine/DomainWorkerAdapter.h"

#include "foundation/StringUtil.h"

namespace velostra::ui {

namespace {
const wchar_t kSetContext[] = L"DomainWorkerAdapter::OnSetSystemConfiguration";
// The system refuses a rename and a domain join in one go.
constexpr std::uint32_t kRenameAndJoinRefused = 534;
}  // namespace

DomainWorkerAdapter::DomainWorkerAdapter(core::DomainWorker* worker)
    : WorkerAdapter(12806, 12801, 12802), worker(worker) {}

std::int32_t DomainWorkerAdapter::OnGetSystemConfiguration(WorkerReportDocument&) {
    worker->OnGetSystemConfiguration();
    return 1;
}

WorkerResult DomainWorkerAdapter::OnSetSystemConfiguration(WorkerReportDocument& report) {
    // Registered before the worker runs, so it covers anything logged during this step.
    KeepOutOfLogs(worker->GetUserPassword());
    bool changed = false;
    try {
        changed = worker->OnSetSystemConfiguration();
    } catch (const AccessViolationException& e) {
        AddErrorRow(report, LoadResourceString(IDS_ERROR_DOMAIN_ADMINS));
        LogError(kSetContext, e.GetMessageText());
        return WorkerResultFailed;
    } catch (const RuntimeException& e) {
        // Any other RuntimeException goes on to the caller's generic handling.
        if (e.GetErrorCode() != kRenameAndJoinRefused) {
            throw;
        }
        AddErrorRow(report, LoadResourceString(IDS_ERROR_RENAME_AND_JOIN));
        LogError(kSetContext, e.GetMessageText());
        return WorkerResultFailed;
    }
    report.AddAttribute(12803, FormatPrintf(L"%s (%s)", worker->GetDomainName().c_str(), worker->GetType().c_str()));
    report.AddAttribute(12804, worker->GetDnsHostName() + L"." + worker->GetDnsDomainName());
    report.AddAttribute(12805, worker->GetNetBiosName());
    // A change made by the worker only takes effect after a restart.
    return changed ? WorkerResultRebootRequired : WorkerResultSucceeded;
}

}  // namespace velostra::ui
