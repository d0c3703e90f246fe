/*
 * Runs the default-printer item. A capture only lets the worker read the system and returns 1. A
 * restore lets the worker apply its setting and then records the resulting default printer, or
 * adds an error row when the worker throws NotFoundException.
 */
#include "engine/PrinterWorkerAdapter.h"

#include "foundation/StringUtil.h"

namespace velostra::ui {

PrinterWorkerAdapter::PrinterWorkerAdapter(core::PrinterWorker* worker)
    : WorkerAdapter(13828, 13825, 13826), worker(worker) {}

std::int32_t PrinterWorkerAdapter::OnGetSystemConfiguration(WorkerReportDocument&) {
    worker->OnGetSystemConfiguration();
    return 1;
}

WorkerResult PrinterWorkerAdapter::OnSetSystemConfiguration(WorkerReportDocument& report) {
    try {
        worker->OnSetSystemConfiguration();
    } catch (const NotFoundException& e) {
        // Only NotFoundException is handled here. Any other velostra::Exception reaches RunItem,
        // which adds the general unexpected-error row instead.
        AddErrorRow(report, FormatText(IDS_ERROR_NOT_FOUND, e.GetTarget()));
        LogError(L"PrinterWorkerAdapter::OnSetSystemConfiguration", e.GetMessageText());
        return WorkerResultFailed;
    }
    report.AddAttribute(13827, worker->GetDefaultPrinter());
    return WorkerResultSucceeded;
}

}  // namespace velostra::ui
