/*
 * Base of the wizard pages. It routes F1 help to the application, attaches the message area in
 * OnInitDialog, and shows or hides it. The ShowMessage overloads all end in the text version, and
 * an empty PageMessage hides the area instead.
 */
#include "wizard/CWizardPage.h"

#include "foundation/StringUtil.h"
#include "wizard/CwizardApp.h"
#include "wizard/WizardResources.h"

namespace velostra::ui::wizard {

CWizardPage::CWizardPage(UINT dialogId, UINT headerTitleId, UINT headerSubtitleId, CWizardSession& session)
    : PropertySheetPage(dialogId, headerTitleId, headerSubtitleId, IDS_CAPTION), session_(session) {
    // WM_HELP from any page opens help for the whole sheet.
    RouteMessage(WM_HELP, [this](WPARAM, LPARAM) {
        CwizardApp::OnHelp(GetSheet());
        return TRUE;
    });
}

// Derived pages call this first, before they show any message.
bool CWizardPage::OnInitDialog() {
    AttachControl(IDC_MESSAGE_TEXT, message_, true);
    icon_.Attach(GetItem(IDC_MESSAGE_ICON));
    return true;
}

void CWizardPage::HideMessage() {
    icon_.Show(false);
    message_.Show(false);
}

void CWizardPage::ShowMessage(MessageType type, UINT textId) { ShowMessage(type, LoadResourceString(textId)); }

void CWizardPage::ShowMessage(MessageType type, const std::wstring& text) {
    // Any other type sets no icon, so the previously set icon stays.
    const wchar_t* systemIcon = type == MessageInformation ? IDI_INFORMATION
                                : type == MessageWarning   ? IDI_WARNING
                                : type == MessageError     ? IDI_ERROR
                                                           : nullptr;
    if (systemIcon != nullptr) {
        icon_.Send(STM_SETICON, reinterpret_cast<WPARAM>(::LoadIconW(nullptr, systemIcon)));
    }
    icon_.Show(true);
    message_.Show(true);
    message_.SetText(text);
    Invalidate();
}

void CWizardPage::ShowMessage(const PageMessage& message) {
    if (message.IsEmpty()) {
        HideMessage();
    } else {
        ShowMessage(message.type, message.Resolve());
    }
}

}  // namespace velostra::ui::wizard
