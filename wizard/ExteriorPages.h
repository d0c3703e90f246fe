#pragma once
#include "wizard/CLabel.h"
#include "wizard/CWizardPage.h"

namespace velostra::ui::wizard {

// The first and last pages: Wizard97 exterior pages with a large title and
// a body text.
class CExteriorPage : public CWizardPage {
public:
    CExteriorPage(UINT dialogId, UINT titleId, UINT bodyId, CWizardSession& session);

protected:
    bool OnInitDialog() override;

private:
    UINT titleId_;
    UINT bodyId_;
    CLabel title_;
    CLabel body_;
};

class CWelcomePage : public CExteriorPage {
public:
    explicit CWelcomePage(CWizardSession& session);

protected:
    bool OnSetActive() override;
};

class CCompletionPage : public CExteriorPage {
public:
    explicit CCompletionPage(CWizardSession& session);

    // The items whose restore needs administrator rights: the warning shows
    // when one of them was captured.
    static bool NeedsAdministrator(const CWizardSession& session);

protected:
    bool OnSetActive() override;
};

}  // namespace velostra::ui::wizard
