/*
 * Turns the name page's events into a View and session updates. Choosing a saved configuration or
 * none sets the message, the editable state and the icon. An icon click may replace the name with
 * a proposal. Next checks the trimmed name before storing it.
 */
#include <winsock2.h>

#include "wizard/NamePageModel.h"

#include "core/config/Configuration.h"
#include "foundation/StringUtil.h"
#include "foundation/VelostraProfile.h"
#include "wizard/CWizardSession.h"
#include "wizard/CWizardThread.h"
#include "wizard/NameRules.h"
#include "wizard/WizardResources.h"

namespace velostra::ui::wizard {

void NamePageModel::OnSelectIcon(int button, const std::wstring& currentName) {
    // An unknown button maps to the home icon, and mapping back yields home's button, so home ends
    // up checked.
    iconId_ = NameRules::IconIdOf(button);
    view_.iconButton = NameRules::IconButtonOf(iconId_);
    const std::wstring proposal = NameRules::Propose(LoadResourceString(NameRules::NameTextOf(iconId_)), listed_);
    view_.name = currentName;
    // For example, if Home(1) was proposed and left untouched, picking another icon puts that
    // icon's proposal in its place, while a typed name stays.
    if (currentName.empty() || currentName == lastProposal_) {
        view_.name = proposal;
    }
    lastProposal_ = proposal;
}

void NamePageModel::OnSelectConfiguration(core::Configuration* selected) {
    if (selected != nullptr) {
        view_.message = PageMessage::Id(MessageInformation, IDS_OVERWRITE);
        view_.nameEnabled = false;
        view_.name = selected->GetName();
        // The saved name is passed as the current text, so it is replaced only when it equals the
        // last proposal.
        OnSelectIcon(NameRules::IconButtonOf(selected->GetIconId()), view_.name);
    } else {
        view_.message = PageMessage::Id(MessageInformation, IDS_SAVE_NEW);
        view_.nameEnabled = true;
        if (session_.GetPreviousConfiguration() != nullptr) {
            // Coming back from a saved configuration: its name is not ours.
            OnSelectIcon(IDC_ICON_HOME, std::wstring());
        } else {
            OnSelectIcon(NameRules::IconButtonOf(session_.GetIconId()), session_.GetName());
        }
    }
    // The session is told even when selected is null; a refusal replaces the information message
    // with a warning.
    if (!session_.SetPreviousConfiguration(selected)) {
        view_.message = PageMessage::Id(MessageWarning, IDS_UNEXPECTED_ERROR);
    }
}

bool NamePageModel::OnWizardNext(const std::wstring& editText) {
    view_.name = Trim(editText);
    const UINT refusal = NameRules::Check(view_.name);
    if (refusal != 0) {
        view_.message = PageMessage::Id(MessageWarning, refusal);
        return false;
    }
    session_.SetName(view_.name);
    session_.SetIconId(iconId_);
    // The destination folder is derived from the name that has just passed the check.
    session_.GetJob()->SetDestinationFolder(VelostraProfile::GetConfigRootPath(view_.name));
    return true;
}

}  // namespace velostra::ui::wizard
