/*
 * Adapts a plug-in to the item interface and passes the plug-in's own result through. A plug-in
 * whose status is not Ready is never called: a capture logs the status text and returns 0, and a
 * restore reports it as an error. After each call the plug-in's messages are collected and the
 * error-priority ones are also logged.
 */
#include "engine/VelostraPluginWorkerAdapter.h"

#include "foundation/StringUtil.h"

namespace velostra::ui {

namespace {
constexpr UINT kStatusMessage = 14596;

// The user texts of the statuses 1 to 5 (14598 to 14602; 3 is kept for a
// registration failure).
UINT StatusTextId(core::PluginStatus status) {
    const int value = static_cast<int>(status);
    // Example: status 4 gives 14601. Zero, 6 or any other value outside 1 to 5 gives 0, which
    // StatusText logs as unknown.
    return value >= 1 && value <= 5 ? static_cast<UINT>(14597 + value) : 0;
}
}  // namespace

VelostraPluginWorkerAdapter::VelostraPluginWorkerAdapter(core::Plugin* plugin)
    : WorkerAdapter(plugin->GetIconPath(), plugin->GetName(), plugin->GetDescription()), plugin(plugin) {}

std::wstring VelostraPluginWorkerAdapter::TakeMessages() const {
    std::wstring status;
    for (const core::PluginMessage& message : plugin->GetMessages()) {
        if (message.priority == core::PromptError) {
            LogError(plugin->GetName(), message.text);
        }
        status += message.text + L"\n";
    }
    return status;
}

std::wstring VelostraPluginWorkerAdapter::StatusText() const {
    const UINT id = StatusTextId(plugin->GetStatus());
    if (id == 0) {
        LogError(plugin->GetName(), L"Unknown PluginFatalError");
        return std::wstring();
    }
    return LoadResourceString(id);
}

std::int32_t VelostraPluginWorkerAdapter::OnGetSystemConfiguration(WorkerReportDocument&) {
    if (plugin->GetStatus() != core::PluginStatus::Ready) {
        const std::wstring text = StatusText();
        if (!text.empty()) {
            LogError(plugin->GetName(), text);
        }
        return 0;
    }
    const std::int32_t result = plugin->GetPluginConfiguration();
    // The joined text is dropped on capture; only the logging of error messages matters here.
    TakeMessages();
    return result;
}

WorkerResult VelostraPluginWorkerAdapter::OnSetSystemConfiguration(WorkerReportDocument& report) {
    if (plugin->GetStatus() != core::PluginStatus::Ready) {
        report.SetReportType(ReportType::Error);
        report.AddAttribute(kStatusMessage, StatusText());
        return WorkerResultFailed;
    }
    const WorkerResult result = plugin->SetPluginConfiguration();
    const std::wstring status = TakeMessages();
    // Only a result of exactly 0 marks the report as an error; any other value, 2 included, stays
    // information.
    report.SetReportType(result == 0 ? ReportType::Error : ReportType::Information);
    report.AddAttribute(kStatusMessage, status);
    return result;
}

}  // namespace velostra::ui
