/*
 * Runs a modal Wizard97 property sheet. DoModal builds a PROPSHEETPAGEW from each added page,
 * fills the header from the stored resource ids and calls PropertySheetW. The sheet callback
 * receives no context, so DoModal puts the sheet in a thread-local pointer for the length of that
 * call. SheetCallback reads that pointer and passes the pre-create notification to OnPreCreate,
 * which swaps the font in the template, and the initialized notification to OnInitialized, which
 * sets the window icons. The window handle is held only from PSCB_INITIALIZED until DoModal
 * returns.
 */
#include "platform/ui/WizardSheet.h"

#include <cstring>

#include "foundation/ErrorLog.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplateFont.h"
#include "platform/ui/ProcedureBarrier.h"

namespace velostra::ui {

namespace {
// PropertySheetW's callback carries no context; the sheet being created on
// this thread is the one it belongs to.
thread_local WizardSheet* tls_creating = nullptr;
}  // namespace

WizardSheet::WizardSheet(UINT captionId, HINSTANCE module) : captionId_(captionId), module_(module) {}

WizardSheet::~WizardSheet() = default;

HINSTANCE WizardSheet::GetModule() const { return ResourceInstance(module_); }

void WizardSheet::SetSheetFont(const std::wstring& face, WORD points) {
    fontFace_ = face;
    fontPoints_ = points;
}

void WizardSheet::AddPage(PropertySheetPage& page) { pages_.push_back(&page); }

INT_PTR WizardSheet::DoModal(HWND parent) {
    const HINSTANCE module = GetModule();
    std::vector<PROPSHEETPAGEW> pages;
    // The PROPSHEETPAGEW array lives only for the PropertySheetW call, and its order is the order
    // in which AddPage received the pages.
    pages.reserve(pages_.size());
    for (PropertySheetPage* page : pages_) {
        pages.push_back(page->Describe(module));
    }
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof(header);
    header.dwFlags = PSH_WIZARD97 | PSH_PROPSHEETPAGE | PSH_USECALLBACK;
    header.hwndParent = parent;
    header.hInstance = module;
    header.pszCaption = MAKEINTRESOURCEW(captionId_);
    header.nPages = static_cast<UINT>(pages.size());
    header.nStartPage = startPage_;
    header.ppsp = pages.data();
    header.pfnCallback = &WizardSheet::SheetCallback;
    // A zero id means unset for the watermark, the header bitmap and the icon, so each flag and
    // pointer is added only for an id the caller set.
    if (watermarkId_ != 0) {
        header.dwFlags |= PSH_WATERMARK;
        header.pszbmWatermark = MAKEINTRESOURCEW(watermarkId_);
    }
    if (headerId_ != 0) {
        header.dwFlags |= PSH_HEADER;
        header.pszbmHeader = MAKEINTRESOURCEW(headerId_);
    }
    if (iconId_ != 0) {
        header.dwFlags |= PSH_USEICONID;
        header.pszIcon = MAKEINTRESOURCEW(iconId_);
    }
    // Saving and restoring the previous value lets a wizard opened from another wizard's page on
    // the same thread nest: when the inner sheet returns, the outer sheet is again the callback's
    // target.
    WizardSheet* const outer = tls_creating;
    tls_creating = this;
    const INT_PTR result = ::PropertySheetW(&header);
    tls_creating = outer;
    // The sheet window no longer exists once PropertySheetW returns, so GetHandle gives null from
    // here on.
    hwnd_ = nullptr;
    return result;
}

int CALLBACK WizardSheet::SheetCallback(HWND hwnd, UINT message, LPARAM lParam) {
    WizardSheet* sheet = tls_creating;
    // When no sheet is being created on this thread, the callback does nothing and returns 0.
    if (sheet == nullptr) {
        return 0;
    }
    return CallBarrier(
        L"WizardSheet::SheetCallback",
        [&] {
            // For PSCB_PRECREATE, lParam is the sheet's dialog template; a zero lParam is skipped.
            if (message == PSCB_PRECREATE && lParam != 0) {
                sheet->OnPreCreate(reinterpret_cast<void*>(lParam));
            } else if (message == PSCB_INITIALIZED) {
                sheet->hwnd_ = hwnd;
                sheet->OnInitialized(hwnd);
            }
            return 0;
        },
        [] { return 0; });
}

void WizardSheet::OnPreCreate(void* dialogTemplate) {
    if (fontFace_.empty()) {
        return;
    }
    // The room is measured before the replacement is built, because the result is copied into the
    // same buffer.
    const std::size_t room = DialogTemplateSize(dialogTemplate);
    const std::vector<BYTE> replaced = ReplaceDialogTemplateFont(dialogTemplate, fontFace_, fontPoints_);
    // The template is the system's copy, of the size the resource had: the
    // new one is written back only when it fits.
    if (replaced.size() > room) {
        // For example, a 300-byte template with a 312-byte replacement takes this path and keeps
        // its original font.
        ErrorLog::Write(L"WizardSheet::OnPreCreate", L"The sheet's font cannot be replaced: " + fontFace_);
        return;
    }
    // Bytes past replaced.size() in the original buffer are left as they were.
    std::memcpy(dialogTemplate, replaced.data(), replaced.size());
}

void WizardSheet::OnInitialized(HWND sheet) {
    if (iconId_ == 0) {
        return;
    }
    const HINSTANCE module = GetModule();
    // Icons loaded with LR_SHARED are owned by the system, so neither icon is destroyed here.
    auto load = [&](int metricX, int metricY) {
        return static_cast<HICON>(::LoadImageW(module, MAKEINTRESOURCEW(iconId_), IMAGE_ICON,
                                               ::GetSystemMetrics(metricX), ::GetSystemMetrics(metricY),
                                               LR_SHARED));
    };
    ::SendMessageW(sheet, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(load(SM_CXICON, SM_CYICON)));
    ::SendMessageW(sheet, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(load(SM_CXSMICON, SM_CYSMICON)));
}

}  // namespace velostra::ui
