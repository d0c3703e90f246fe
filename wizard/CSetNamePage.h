#pragma once
#include <winsock2.h>
#include <windows.h>

#include <map>
#include <memory>
#include <vector>

#include "platform/ui/GdiHandles.h"
#include "platform/ui/GradientListBox.h"
#include "platform/ui/ScreenDpi.h"
#include "wizard/CWizardPage.h"
#include "wizard/NamePageModel.h"

namespace velostra::core {
class Configuration;
}

namespace velostra::ui::wizard {

class CSetNamePage;

// The saved configurations under "(New PC Settings)", each with its icon;
// its menu creates a configuration's desktop shortcut or deletes it.
class CConfigurationListBox : public GradientListBox {
public:
    ~CConfigurationListBox() override;

    void LoadConfigurationItems(CSetNamePage* page);
    // The configuration of the selected entry; null for new settings.
    core::Configuration* GetSelectedConfiguration() const;
    std::vector<std::wstring> GetNames() const;

    bool OnDrawItem(const DRAWITEMSTRUCT& item) override;
    bool OnMeasureItem(MEASUREITEMSTRUCT& item) override;

    void OnCreateDesktopShortcut();
    void OnDelete();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The menu for the entry at the point, when that is a saved configuration.
    void ShowMenuAt(POINT point);

    CSetNamePage* page_ = nullptr;
    std::vector<std::unique_ptr<core::Configuration>> configurations_;
    std::map<const core::Configuration*, UniqueIcon> pictures_;
    UniqueGdiObject marker_;
    ScreenDpi dpi_;
};

// The name page: new settings under a name and an icon, or a saved
// configuration to overwrite.
class CSetNamePage : public CWizardPage {
public:
    explicit CSetNamePage(CWizardSession& session);

    void OnSelectConfiguration();

protected:
    bool OnInitDialog() override;
    bool OnSetActive() override;
    LRESULT OnWizardNext() override;

private:
    void OnSelectIcon(int button);
    void ShowView();

    NamePageModel model_;
    CConfigurationListBox list_;
    std::vector<UniqueIcon> icons_;
};

}  // namespace velostra::ui::wizard
