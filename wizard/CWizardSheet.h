#pragma once
#include "platform/ui/Window.h"
#include "platform/ui/WizardSheet.h"

namespace velostra::ui::wizard {

class CWizardSession;

// The wizard's Wizard97 sheet: caption 144, watermark 133, header 134, icon
// 128, its own template in Segoe UI 9 (the pages' templates carry it).
class CWizardSheet : public WizardSheet {
public:
    explicit CWizardSheet(CWizardSession& session);

    CWizardSession& GetSession() const { return session_; }

protected:
    void OnInitialized(HWND sheet) override;

private:
    // F1 in a page's control reaches the page, which opens the help; F1 on
    // the sheet's own buttons (they hold the focus on pages without controls
    // of their own, such as the welcome page) reaches the sheet, which must
    // open it as well.
    class HelpCommand : public Window {
    protected:
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    };

    CWizardSession& session_;
    HelpCommand help_;
};

}  // namespace velostra::ui::wizard
