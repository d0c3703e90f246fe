/*
 * Shows worker reports in an embedded browser. Create hosts the control through a BrowserSite, and
 * ShowDetail and ShowReport navigate to the template page. When a navigation completes,
 * OnNavigateComplete colours the page and writes pendingHtml_ into its element "detail". The
 * static builders turn a report's DOM into nested HTML with escaped names and values, and each
 * entity's id is the chain of its positions. Destroy closes the site, whose callback captures
 * this, before the object goes.
 */
#include "processor/CDetailExplore.h"

#include <mshtml.h>

#include "foundation/BString.h"
#include "foundation/Exception.h"
#include "foundation/StringUtil.h"
#include "foundation/VariantValue.h"
#include "processor/BrowserSite.h"
#include "processor/ProcessorResources.h"

namespace velostra::ui::processor {

namespace {

// The icon's address stands in a single-quoted attribute and holds the
// program's folder, which may contain an apostrophe or an ampersand: as
// entities they reach the browser as the same address and cannot end the
// attribute.
std::wstring AttributeText(const std::wstring& text) {
    // EscapeHtml leaves apostrophes alone, so they are replaced afterwards: "A&B's" becomes
    // "A&amp;B&#39;s".
    return ReplaceAll(CDetailExplore::EscapeHtml(text), L"'", L"&#39;");
}

}  // namespace

CDetailExplore::CDetailExplore() = default;

CDetailExplore::~CDetailExplore() { Destroy(); }

void CDetailExplore::Create(HWND placeholder) {
    Attach(placeholder);
    // The site starts with one reference owned here, released in Destroy; its callback captures
    // this, so Destroy must run before this object is gone.
    site_ = new BrowserSite(placeholder, [this] { OnNavigateComplete(); });
    browser_ = site_->Create();
}

void CDetailExplore::Destroy() {
    browser_.Reset();
    if (site_ != nullptr) {
        site_->Close();
        // Close comes before Release so the callback and the control's event connection are gone
        // before this reference is dropped.
        site_->Release();
        site_ = nullptr;
    }
}

void CDetailExplore::ShowDetail() {
    // Navigate always uses this address, so ShowDetail has to run before ShowReport can show
    // anything.
    templateUrl_ = GetResourceUrl(L"23", IDR_DETAIL_TEMPLATE);
    if (!browser_) {
        throw RuntimeException(L"CDetailExplore::ShowDetail", L"QueryInterface(IID_IWebBrowser2)", ::GetLastError());
    }
    Navigate();
}

void CDetailExplore::ShowReport(const WorkerAdapter& adapter) {
    // The HTML is only stored here; the template is loaded again, and OnNavigateComplete writes
    // the HTML once its "detail" element exists.
    pendingHtml_ = BuildReportHtml(adapter);
    Navigate();
}

void CDetailExplore::Navigate() {
    if (!browser_) {
        return;
    }
    BString url(templateUrl_);
    // One empty VARIANT serves as flags, target frame, post data and headers.
    VariantValue empty;
    // A failed navigation (no HTML engine) leaves the pane blank; nothing to do.
    browser_->Navigate(url.Get(), &empty.Get(), &empty.Get(), &empty.Get(), &empty.Get());
}

void CDetailExplore::OnNavigateComplete() {
    if (!browser_) {
        return;
    }
    Microsoft::WRL::ComPtr<IDispatch> dispatch;
    Microsoft::WRL::ComPtr<IHTMLDocument2> document;
    if (FAILED(browser_->get_Document(&dispatch)) || !dispatch || FAILED(dispatch.As(&document))) {
        return;
    }
    // The page background takes the menu colour so the pane matches the dialog.
    VariantValue color(static_cast<int>(::GetSysColor(COLOR_MENU)));
    document->put_bgColor(color.Get());

    Microsoft::WRL::ComPtr<IHTMLElementCollection> all;
    if (FAILED(document->get_all(&all)) || !all) {
        return;
    }
    // item with index 0 picks the first element named or with id "detail"; without one, the page
    // stays as loaded.
    VariantValue name(std::wstring(L"detail"));
    VariantValue index(0);
    Microsoft::WRL::ComPtr<IDispatch> item;
    all->item(name.Get(), index.Get(), &item);
    Microsoft::WRL::ComPtr<IHTMLElement> element;
    if (item && SUCCEEDED(item.As(&element))) {
        BString html(pendingHtml_);
        element->put_innerHTML(html.Get());
    }
}

std::wstring CDetailExplore::EscapeHtml(const std::wstring& text) {
    std::wstring escaped;
    escaped.reserve(text.size());
    for (const wchar_t c : text) {
        switch (c) {
        // Apostrophes pass through unchanged; text placed in single-quoted attributes goes through
        // AttributeText instead.
        case L'"':
            escaped += L"&quot;";
            break;
        case L'<':
            escaped += L"&lt;";
            break;
        case L'>':
            escaped += L"&gt;";
            break;
        case L'&':
            escaped += L"&amp;";
            break;
        default:
            escaped += c;
            break;
        }
    }
    return escaped;
}

std::wstring CDetailExplore::BuildReportHtml(const WorkerAdapter& adapter) {
    const auto report = adapter.GetReport();
    // Without a report the text is empty, so the detail element stays empty.
    if (!report) {
        return std::wstring();
    }
    return BuildReportHtml(adapter.GetIconUrl(), *report);
}

std::wstring CDetailExplore::BuildReportHtml(const std::wstring& iconUrl, const WorkerReportDocument& report) {
    const DOMElement root = report.GetDocumentElement();
    std::wstring html = FormatPrintf(L"<div class='title'><img src='%s' class='icon' />%s</div>",
                                     AttributeText(iconUrl).c_str(),
                                     EscapeHtml(root.GetAttribute(L"name")).c_str());
    // The root gets an empty id, so it has no heading or wrapper of its own; only its attributes
    // and entities are written.
    html += BuildElementHtml(root, std::wstring());
    return html;
}

std::wstring CDetailExplore::BuildElementHtml(const DOMElement& element, const std::wstring& id) {
    const std::wstring rt = element.GetAttribute(L"reportType");
    const std::vector<DOMElement> children = element.GetChildElements();
    std::wstring html;
    if (!id.empty()) {
        // Each entity gets a heading with an image button that calls ToggleExpansion with its id,
        // then a div with that id around its content.
        html += FormatPrintf(L"<div class='entity-%s'><input id='%s_button' class='expansion' type='image' "
                             L"src='/HTMLIMAGE/133' onclick='ToggleExpansion(\"%s\");'/>%s</div>",
                             rt.c_str(), id.c_str(), id.c_str(), EscapeHtml(element.GetAttribute(L"name")).c_str());
        html += FormatPrintf(L"<div id='%s'>", id.c_str());
    }
    bool tableOpen = false;
    for (const DOMElement& child : children) {
        if (child.GetName() != L"Attribute") {
            continue;
        }
        // All Attribute children share one table, opened at the first of them, so an element
        // without attributes has no table.
        if (!tableOpen) {
            html += L"<table>";
            tableOpen = true;
        }
        // Line feeds become <br/> after escaping, so the tag itself is not escaped.
        const std::wstring value = ReplaceAll(EscapeHtml(child.GetAttribute(L"value")), L"\n", L"<br/>");
        const std::wstring name = child.GetAttribute(L"name");
        if (!name.empty()) {
            // A named attribute fills a header cell and a value cell; an unnamed one spans both
            // columns.
            html += FormatPrintf(L"<tr><th class='attribute-%s'>%s</th><td class='value-%s'>%s</td></tr> ",
                                 rt.c_str(), EscapeHtml(name).c_str(), rt.c_str(), value.c_str());
        } else {
            html += FormatPrintf(L"<tr><td class='value-%s' colspan='2'>%s</td></tr> ", rt.c_str(), value.c_str());
        }
    }
    if (tableOpen) {
        html += L"</table>";
    }
    // n counts only Entity children, so ids follow entity order: the root's first entity is "_0",
    // and the first entity inside "_1" is "_1_0".
    int n = 0;
    for (const DOMElement& child : children) {
        if (child.GetName() != L"Entity") {
            continue;
        }
        html += BuildElementHtml(child, FormatPrintf(L"%s_%d", id.c_str(), n));
        ++n;
    }
    if (!id.empty()) {
        html += L"</div>";
    }
    return html;
}

}  // namespace velostra::ui::processor
