#pragma once
#include "platform/ui/CBitmapStatic.h"
#include "wizard/CWizardPage.h"
#include "wizard/PluginPageSequence.h"

namespace velostra::ui::wizard {

// The plug-in page: the chosen plug-ins' own property pages one after
// another, with the plug-in's icon, name and prompts.
class CSetPluginPage : public CWizardPage, private IPluginPageView {
public:
    explicit CSetPluginPage(CWizardSession& session);

protected:
    bool OnInitDialog() override;
    bool OnSetActive() override;
    LRESULT OnWizardNext() override;
    LRESULT OnWizardBack() override;

private:
    void ShowPluginHeader(const core::Plugin& plugin) override;
    void ShowMessage(const PageMessage& message) override { CWizardPage::ShowMessage(message); }
    void HideMessage() override { CWizardPage::HideMessage(); }

    PluginPageSequence sequence_;
    CBitmapStatic icon_;
};

}  // namespace velostra::ui::wizard
