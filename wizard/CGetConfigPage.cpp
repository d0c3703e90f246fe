/*
 * Runs the capture from the wizard's progress page and shows its progress. The first activation
 * hands the session and the page itself to the session's job. The capture thread then reports
 * through the ICaptureProgress methods, which forward to the page window with SendMessage, so the
 * handlers run on the user-interface thread while the capture thread waits. The progress bar spans
 * kPhases steps and moves one step per phase. capturing_ keeps the sheet from closing until a
 * success or failure arrives.
 */
#include <winsock2.h>

#include "wizard/CGetConfigPage.h"

#include <commctrl.h>

#include "foundation/StringUtil.h"
#include "wizard/CWizardSession.h"
#include "wizard/WizardResources.h"

namespace velostra::ui::wizard {

CGetConfigPage::CGetConfigPage(CWizardSession& session)
    : CWizardPage(IDD_GET_CONFIG, IDS_CAPTURE_TITLE, IDS_CAPTURE_SUBTITLE, session) {
    // The text pointer in wParam stays valid because SendMessage does not return until the handler
    // has run.
    RouteMessage(WM_CAPTURE_PHASE,
                 [this](WPARAM w, LPARAM) { return OnSaveConfigPhase(reinterpret_cast<const wchar_t*>(w)); });
    RouteMessage(WM_CAPTURE_SUCCEEDED, [this](WPARAM, LPARAM) { return OnSaveConfigSucceeded(); });
    RouteMessage(WM_CAPTURE_FAILED,
                 [this](WPARAM w, LPARAM) { return OnSaveConfigFailed(reinterpret_cast<const wchar_t*>(w)); });
}

bool CGetConfigPage::OnInitDialog() {
    CWizardPage::OnInitDialog();
    ::SendDlgItemMessageW(GetHandle(), IDC_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, kPhases));
    ::SendDlgItemMessageW(GetHandle(), IDC_PROGRESS, PBM_SETSTEP, 1, 0);
    return true;
}

bool CGetConfigPage::OnSetActive() {
    ::SendMessageW(GetSheet(), PSM_CANCELTOCLOSE, 0, 0);
    // No Back or Next while the capture runs; success or failure enables a button again.
    SetWizardButtons(0);
    HideMessage();
    // Coming back to the page does not start a second capture.
    if (started_) {
        return true;
    }
    started_ = true;
    // Set before Start because a thread that cannot start calls OnFailed synchronously, which
    // clears the flag. Setting it afterwards would leave it true and block closing for good.
    capturing_ = true;
    // A thread that cannot start reports its failure here and now.
    Session().GetJob()->Start(SaveConfigParam{&Session(), this});
    return true;
}

bool CGetConfigPage::OnQueryCancel() {
    // ESC, Alt+F4 and closing the window would end the sheet under the
    // capture, which uses the pages' session.
    return !capturing_;
}

void CGetConfigPage::OnPhase(const std::wstring& text) {
    ::SendMessageW(GetHandle(), WM_CAPTURE_PHASE, reinterpret_cast<WPARAM>(text.c_str()), 0);
}

void CGetConfigPage::OnSucceeded() { ::SendMessageW(GetHandle(), WM_CAPTURE_SUCCEEDED, 0, 0); }

void CGetConfigPage::OnFailed(const std::wstring& text) {
    ::SendMessageW(GetHandle(), WM_CAPTURE_FAILED, reinterpret_cast<WPARAM>(text.c_str()), 0);
}

LRESULT CGetConfigPage::OnSaveConfigPhase(const wchar_t* text) {
    // A null text shows as empty.
    phase_ = text != nullptr ? text : L"";
    ::SetDlgItemTextW(GetHandle(), IDC_PHASE, phase_.c_str());
    ::SendDlgItemMessageW(GetHandle(), IDC_PROGRESS, PBM_STEPIT, 0, 0);
    return 0;
}

LRESULT CGetConfigPage::OnSaveConfigSucceeded() {
    capturing_ = false;
    SetWizardButtons(PSWIZB_NEXT);
    // Success replaces the last phase text and fills the bar to kPhases, whatever number of phases
    // was actually reported.
    phase_ = LoadResourceString(IDS_CAPTURE_SUCCEEDED);
    ::SetDlgItemTextW(GetHandle(), IDC_PHASE, phase_.c_str());
    ::SendDlgItemMessageW(GetHandle(), IDC_PROGRESS, PBM_SETPOS, kPhases, 0);
    return 0;
}

LRESULT CGetConfigPage::OnSaveConfigFailed(const wchar_t* text) {
    capturing_ = false;
    // After a failure the only way on is Finish.
    SetWizardButtons(PSWIZB_FINISH);
    // The failure suffix is appended to the last phase shown.
    phase_ += LoadResourceString(IDS_PHASE_FAILED);
    ::SetDlgItemTextW(GetHandle(), IDC_PHASE, phase_.c_str());
    ShowMessage(MessageWarning, std::wstring(text != nullptr ? text : L""));
    return 0;
}

}  // namespace velostra::ui::wizard
