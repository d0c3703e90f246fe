/*
 * Describes a dialog-template page to the property-sheet API and turns the sheet's PSN_
 * notifications into virtual calls. Their bool or LRESULT answers become the codes the sheet
 * expects. Describe puts the object's address in lParam, with DialogWindow::PageProc as the page's
 * procedure.
 */
#include "platform/ui/PropertySheetPage.h"

namespace velostra::ui {

PropertySheetPage::PropertySheetPage(UINT templateId, UINT headerTitleId, UINT headerSubtitleId, UINT titleId)
    : templateId_(templateId), headerTitleId_(headerTitleId), headerSubtitleId_(headerSubtitleId),
      titleId_(titleId) {}

PropertySheetPage::~PropertySheetPage() = default;

PROPSHEETPAGEW PropertySheetPage::Describe(HINSTANCE module) const {
    PROPSHEETPAGEW page{};
    page.dwSize = sizeof(page);
    page.hInstance = module;
    page.pszTemplate = MAKEINTRESOURCEW(templateId_);
    page.pfnDlgProc = &DialogWindow::PageProc;
    page.lParam = reinterpret_cast<LPARAM>(this);
    // Each text is set only for a nonzero id, together with its PSP_ flag. MAKEINTRESOURCEW lets
    // the sheet load the string from module.
    if (titleId_ != 0) {
        page.dwFlags |= PSP_USETITLE;
        page.pszTitle = MAKEINTRESOURCEW(titleId_);
    }
    // With the header hidden, both header ids are ignored.
    if (hideHeader_) {
        page.dwFlags |= PSP_HIDEHEADER;
    } else {
        if (headerTitleId_ != 0) {
            page.dwFlags |= PSP_USEHEADERTITLE;
            page.pszHeaderTitle = MAKEINTRESOURCEW(headerTitleId_);
        }
        if (headerSubtitleId_ != 0) {
            page.dwFlags |= PSP_USEHEADERSUBTITLE;
            page.pszHeaderSubTitle = MAKEINTRESOURCEW(headerSubtitleId_);
        }
    }
    return page;
}

// The page is a child of the sheet window, so its parent is the sheet.
HWND PropertySheetPage::GetSheet() const { return GetHandle() == nullptr ? nullptr : ::GetParent(GetHandle()); }

void PropertySheetPage::SetWizardButtons(DWORD buttons) const {
    ::PostMessageW(GetSheet(), PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(buttons));
}

bool PropertySheetPage::OnSetActive() { return true; }
bool PropertySheetPage::OnKillActive() { return true; }
LRESULT PropertySheetPage::OnWizardNext() { return 0; }
LRESULT PropertySheetPage::OnWizardBack() { return 0; }
bool PropertySheetPage::OnWizardFinish() { return true; }
bool PropertySheetPage::OnQueryCancel() { return true; }
bool PropertySheetPage::OnApply() { return true; }
void PropertySheetPage::OnReset() {}

LRESULT PropertySheetPage::OnUnroutedNotify(NMHDR& header, bool& handled) {
    handled = true;
    switch (header.code) {
    case PSN_SETACTIVE:
        // -1 refuses the activation; 0 accepts it.
        return OnSetActive() ? 0 : -1;
    case PSN_KILLACTIVE:
        // For KILLACTIVE, WIZFINISH and QUERYCANCEL the sheet reads TRUE as a refusal, so the bool
        // is inverted.
        return OnKillActive() ? FALSE : TRUE;
    case PSN_WIZNEXT:
        return OnWizardNext();
    case PSN_WIZBACK:
        return OnWizardBack();
    case PSN_WIZFINISH:
        return OnWizardFinish() ? FALSE : TRUE;
    case PSN_QUERYCANCEL:
        return OnQueryCancel() ? FALSE : TRUE;
    case PSN_APPLY:
        // PSNRET_INVALID_NOCHANGEPAGE keeps the sheet open on this page.
        return OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE;
    case PSN_RESET:
        OnReset();
        return 0;
    default:
        // Any other notification is reported as unhandled, so the caller's own routing can take
        // it.
        handled = false;
        return 0;
    }
}

}  // namespace velostra::ui
