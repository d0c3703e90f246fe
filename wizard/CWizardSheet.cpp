/*
 * Sets up the wizard's Wizard97 sheet images, icon and font and, once the sheet window exists,
 * subclasses it so that WM_HELP on the sheet opens the help.
 */
#include "wizard/CWizardSheet.h"

#include "wizard/CwizardApp.h"
#include "wizard/WizardResources.h"

namespace velostra::ui::wizard {

CWizardSheet::CWizardSheet(CWizardSession& session) : WizardSheet(IDS_CAPTION), session_(session) {
    SetWatermark(IDB_WATERMARK);
    SetHeader(IDB_HEADER);
    SetIcon(IDI_VELOSTRA);
    SetSheetFont(L"Segoe UI", 9);
}

void CWizardSheet::OnInitialized(HWND sheet) {
    WizardSheet::OnInitialized(sheet);
    // Subclassing needs the sheet's own window, so it waits for OnInitialized.
    help_.Subclass(sheet);
}

LRESULT CWizardSheet::HelpCommand::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_HELP) {
        CwizardApp::OnHelp(GetHandle());
        return TRUE;
    }
    return DefaultProc(message, wParam, lParam);
}

}  // namespace velostra::ui::wizard
