#pragma once
#include <windows.h>

#include <string>

#include "platform/ui/PropertySheetPage.h"
#include "wizard/CLabel.h"
#include "wizard/PageMessage.h"

namespace velostra::ui::wizard {

class CWizardSession;

// Every wizard page: its dialog and header texts, the sheet's caption, the
// choices of the run, and the message area at its bottom (icon 1008, text
// 1009) that shows one information, warning or error at a time.
class CWizardPage : public PropertySheetPage {
public:
    CWizardPage(UINT dialogId, UINT headerTitleId, UINT headerSubtitleId, CWizardSession& session);

    virtual void HideMessage();
    virtual void ShowMessage(MessageType type, UINT textId);
    virtual void ShowMessage(MessageType type, const std::wstring& text);
    void ShowMessage(const PageMessage& message);

protected:
    bool OnInitDialog() override;
    CWizardSession& Session() const { return session_; }

private:
    CWizardSession& session_;
    CLabel message_;
    Window icon_;
};

}  // namespace velostra::ui::wizard
