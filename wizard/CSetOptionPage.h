/*
 * Declares the option list box and its page. The list box holds a reference to the page's model,
 * so the model must outlive and precede the list.
 */
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <map>
#include <vector>

#include "platform/ui/GdiHandles.h"
#include "platform/ui/GradientListBox.h"
#include "wizard/CWizardPage.h"
#include "wizard/OptionListModel.h"
#include "wizard/WizardPictures.h"

namespace velostra::ui::wizard {

// The item lines with tick, picture, name and description; unavailable
// lines in red.
class COptionListBox : public GradientListBox {
public:
    explicit COptionListBox(OptionListModel& model) : model_(model) {}

    void BuildItems(int lineHeight, const CWizardSession& session);
    bool OnDrawItem(const DRAWITEMSTRUCT& item) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Toggle(int index);

    OptionListModel& model_;
    // Used until BuildItems sets the measured line height.
    int lineHeight_ = 11;
    UniqueGdiObject checkBoxes_;
    UniqueIcon shield_;
    std::vector<Picture> pictures_;
};

class CSetOptionPage : public CWizardPage {
public:
    explicit CSetOptionPage(CWizardSession& session);

protected:
    bool OnInitDialog() override;
    bool OnSetActive() override;
    LRESULT OnWizardNext() override;

private:
    // Declared before list_, so it is constructed first; list_ keeps a reference to it from its
    // constructor on.
    OptionListModel model_;
    COptionListBox list_;
};

}  // namespace velostra::ui::wizard
