/*
 * Adapts an Internet options worker to the report framework. Reading only calls the worker.
 * Applying calls the worker first and then writes each setting as one report attribute. List
 * settings become one entry per line, and the auto-dial mode and auto-detect flag become resource
 * texts. The worker pointer is dereferenced without a check, so it must be non-null and outlive
 * the adapter.
 */
#include "engine/InternetOptionWorkerAdapter.h"

#include "foundation/StringUtil.h"

namespace velostra::ui {

namespace {
std::wstring DialUpText(const std::wstring& autoDialType) {
    if (autoDialType == L"ENABLE_NO_NET_AUTODIAL") {
        return LoadResourceString(13323);
    }
    if (autoDialType == L"ENABLE_AUTODIAL") {
        return LoadResourceString(13324);
    }
    // Any mode other than the two named, including an empty one, gets this third text.
    return LoadResourceString(13325);
}

// Splits a semicolon-separated list into lines, so "a;b" becomes "a\nb"; an empty list stays
// empty.
std::wstring OnePerLine(const std::wstring& list) { return ReplaceAll(list, L";", L"\n"); }

// One line per page; an empty page keeps its line so the others stay in place.
std::wstring OnePerLine(const std::vector<std::wstring>& pages) {
    std::wstring lines;
    for (size_t i = 0; i < pages.size(); ++i) {
        lines += (i == 0 ? L"" : L"\n") + pages[i];
    }
    return lines;
}
}  // namespace

InternetOptionWorkerAdapter::InternetOptionWorkerAdapter(core::InternetOptionWorker* worker)
    : WorkerAdapter(13327, 13313, 13314), worker(worker) {}

std::int32_t InternetOptionWorkerAdapter::OnGetSystemConfiguration(WorkerReportDocument&) {
    worker->OnGetSystemConfiguration();
    return 1;
}

WorkerResult InternetOptionWorkerAdapter::OnSetSystemConfiguration(WorkerReportDocument& report) {
    // The attributes below are read from the worker's fields after it has applied them, so the
    // report shows the values it holds at that point.
    worker->OnSetSystemConfiguration();
    report.AddAttribute(13319, OnePerLine(worker->homePages));
    // Any nonzero autoDetect counts as on.
    report.AddAttribute(13315, LoadResourceString(worker->autoDetect != 0 ? 13316 : 13317));
    report.AddAttribute(13318, worker->autoConfigUrl);
    report.AddAttribute(13320, OnePerLine(worker->proxyServer));
    report.AddAttribute(13321, OnePerLine(worker->proxyBypass));
    report.AddAttribute(13322, DialUpText(worker->autoDialType));
    report.AddAttribute(13326, worker->defaultConnection);
    return WorkerResultSucceeded;
}

}  // namespace velostra::ui
