#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "wizard/PageMessage.h"

namespace velostra::core {
class Configuration;
}

namespace velostra::ui::wizard {

class CWizardSession;

// The name page without its window: new settings under a name and an icon,
// or a saved configuration to overwrite. The page feeds it the list
// selection, icon clicks and the edit's text, and shows View().
class NamePageModel {
public:
    struct View {
        std::wstring name;
        bool nameEnabled = true;
        int iconButton = 0;  // the checked radio button
        PageMessage message;
    };

    explicit NamePageModel(CWizardSession& session) : session_(session) {}

    // An icon's radio button was clicked; currentName is the edit's text.
    // The icon's proposal replaces the text only when the user has not
    // typed a name of their own.
    void OnSelectIcon(int button, const std::wstring& currentName);
    // The list selection changed: a saved configuration (overwrite), or null
    // for "(New PC Settings)" or no selection.
    void OnSelectConfiguration(core::Configuration* selected);
    // Next: true to go on, after storing name, icon and destination; false to
    // stay with a warning.
    bool OnWizardNext(const std::wstring& editText);

    // The names of the saved configurations, which proposals avoid.
    void SetListedNames(std::vector<std::wstring> names) { listed_ = std::move(names); }
    const View& GetView() const { return view_; }
    int GetIconId() const { return iconId_; }

private:
    CWizardSession& session_;
    std::vector<std::wstring> listed_;
    View view_;
    int iconId_ = 5;
    std::wstring lastProposal_;
};

}  // namespace velostra::ui::wizard
