#pragma once
#include "platform/ui/WizardSheet.h"

namespace velostra::ui::wizard {

class CWizardSession;

// The wizard's Wizard97 sheet: caption 144, watermark 133, header 134, icon
// 128, its own template in Segoe UI 9 (the pages' templates carry it).
class CWizardSheet : public WizardSheet {
public:
    explicit CWizardSheet(CWizardSession& session);

    CWizardSession& GetSession() const { return session_; }

private:
    CWizardSession& session_;
};

}  // namespace velostra::ui::wizard
