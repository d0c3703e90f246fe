/*
 * Defines the welcome and completion pages, which hide the Wizard97 header and show a large bold
 * italic title and a body text loaded from the string ids each page passes in.
 */
#include "wizard/ExteriorPages.h"

#include "foundation/StringUtil.h"
#include "wizard/CWizardSession.h"
#include "wizard/WizardResources.h"

namespace velostra::ui::wizard {

CExteriorPage::CExteriorPage(UINT dialogId, UINT titleId, UINT bodyId, CWizardSession& session)
    : CWizardPage(dialogId, titleId, bodyId, session), titleId_(titleId), bodyId_(bodyId) {
    HideHeader();
}

bool CExteriorPage::OnInitDialog() {
    // The base runs first so the dialog exists before its title and body controls are attached.
    CWizardPage::OnInitDialog();
    AttachControl(IDC_TITLE, title_, true);
    AttachControl(IDC_BODY, body_, true);
    title_.SetFontSize(14);
    title_.SetFontStyle(CLabel::BoldItalic);
    title_.SetText(LoadResourceString(titleId_));
    body_.SetText(LoadResourceString(bodyId_));
    return true;
}

CWelcomePage::CWelcomePage(CWizardSession& session)
    : CExteriorPage(IDD_WELCOME, IDS_WELCOME_TITLE, IDS_WELCOME_BODY, session) {}

bool CWelcomePage::OnSetActive() {
    SetWizardButtons(PSWIZB_NEXT);
    ShowMessage(MessageInformation, IDS_WELCOME_NOTE);
    return true;
}

CCompletionPage::CCompletionPage(CWizardSession& session)
    : CExteriorPage(IDD_COMPLETION, IDS_COMPLETION_TITLE, IDS_COMPLETION_BODY, session) {}

bool CCompletionPage::NeedsAdministrator(const CWizardSession& session) {
    // These four items are the ones that make the completion page warn about administrator rights.
    return session.IsItemSelected(NetworkDatabase) || session.IsItemSelected(NetworkInterface) ||
           session.IsItemSelected(Domain) || session.IsItemSelected(SharedResource);
}

bool CCompletionPage::OnSetActive() {
    // The completion page offers only Finish, and the warning is hidden again when the selection
    // no longer needs it.
    SetWizardButtons(PSWIZB_FINISH);
    if (NeedsAdministrator(Session())) {
        ShowMessage(MessageWarning, IDS_NEEDS_ADMINISTRATOR);
    } else {
        HideMessage();
    }
    return true;
}

}  // namespace velostra::ui::wizard
