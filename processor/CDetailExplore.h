#pragma once
#include <windows.h>
#include <exdisp.h>
#include <wrl/client.h>

#include <string>

#include "engine/CDetailExplore.h"
#include "engine/WorkerAdapter.h"
#include "engine/WorkerReportDocument.h"
#include "platform/ui/Window.h"

namespace velostra::ui::processor {

class BrowserSite;

// The restore dialog's report view: a web-browser control, created at run
// time inside the dialog's placeholder item, that shows the report page
// template (resource 23/129) and, after each navigation, the selected item's
// report as HTML inside the template's element "detail".
//
// Where the system has no HTML engine the page stays blank; the dialog works
// the same.
class CDetailExplore : public velostra::ui::Window, public velostra::ui::CDetailExplore {
public:
    CDetailExplore();
    ~CDetailExplore() override;

    // Creates the browser inside the placeholder window (the dialog item).
    void Create(HWND placeholder);
    // Loads the empty template. Throws RuntimeException when the control has
    // no IWebBrowser2.
    void ShowDetail();
    // Shows the report of a finished item.
    void ShowReport(const WorkerAdapter& adapter);
    // Ends the control before the dialog's windows go.
    void Destroy();

    // Puts pendingHtml into the loaded template.
    void OnNavigateComplete();

    const std::wstring& GetPendingHtml() const { return pendingHtml_; }

    static std::wstring BuildReportHtml(const WorkerAdapter& adapter);
    static std::wstring BuildReportHtml(const std::wstring& iconUrl, const WorkerReportDocument& report);
    static std::wstring BuildElementHtml(const DOMElement& element, const std::wstring& id);
    // Quotation marks, angle brackets and ampersands as entities; each
    // character is looked at once.
    static std::wstring EscapeHtml(const std::wstring& text);

private:
    void Navigate();

    BrowserSite* site_ = nullptr;
    Microsoft::WRL::ComPtr<IWebBrowser2> browser_;
    std::wstring pendingHtml_;
    std::wstring templateUrl_;
};

}  // namespace velostra::ui::processor
