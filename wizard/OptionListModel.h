#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace velostra::core {
class Configuration;
}

namespace velostra::ui::wizard {

class CWizardSession;

// One line of the item page: a built-in item or a plug-in.
struct OptionLine {
    int item = 0;               // SettingItem 0 to 8, or 9 for a plug-in
    std::wstring pluginId;      // empty for built-in items
    UINT pictureId = 0;         // HTMLImage resource of a built-in item
    std::wstring picturePath;   // icon file of a plug-in
    bool shield = false;        // restoring it needs administrator rights
    std::wstring name;
    std::wstring description;
    bool checked = false;
    bool available = true;      // an unavailable line is never ticked
};

// The item page's ticks without a window: which lines there are, which are
// ticked at first and after a saved configuration was picked, and the
// choices they leave in the session.
class OptionListModel {
public:
    // The plug-ins of type BOOTSTRAP, items 0 to 7, the NORMAL plug-ins,
    // item 8. printerAvailable: the default printer is the user's to set
    // (not managed by Windows).
    void Build(const CWizardSession& session, bool printerAvailable);

    // On activation: when the session's configuration to replace is another
    // than the one applied last, the ticks follow it.
    void OnSetActive(const CWizardSession& session);
    // Ticks exactly what the configuration holds (where available); without
    // one, the network interfaces, Internet options and default printer.
    void ApplyPreviousConfiguration(const core::Configuration* previous);

    void Toggle(size_t index);

    // Next: the session's item and plug-in choices become the ticks. True
    // when a ticked plug-in offers property pages.
    bool StoreChoices(CWizardSession& session) const;

    const std::vector<OptionLine>& GetLines() const { return lines_; }

private:
    std::vector<OptionLine> lines_;
    const core::Configuration* applied_ = nullptr;
};

}  // namespace velostra::ui::wizard
