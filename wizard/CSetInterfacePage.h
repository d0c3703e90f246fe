/*
 * Declares the interface page and its owner-drawn list box. The list box holds a reference to the
 * page's model and draws and toggles rows by their index into the model's lines. The page owns the
 * model, and loaded_ records whether its first load succeeded.
 */
#pragma once
#include <winsock2.h>
#include <windows.h>

#include "platform/ui/GdiHandles.h"
#include "platform/ui/GradientListBox.h"
#include "platform/ui/ScreenDpi.h"
#include "wizard/CWizardPage.h"
#include "wizard/InterfacePageModel.h"

namespace velostra::ui::wizard {

// Adapters, then dial-up entries, each with a tick; connected ones in bold.
class CInterfaceListBox : public GradientListBox {
public:
    explicit CInterfaceListBox(InterfacePageModel& model) : model_(model) {}

    void Fill();
    bool OnDrawItem(const DRAWITEMSTRUCT& item) override;
    bool OnMeasureItem(MEASUREITEMSTRUCT& item) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Toggle(int index);

    // Not owned; it must outlive the list box.
    InterfacePageModel& model_;
    ScreenDpi dpi_;
    UniqueGdiObject checkBoxes_;
};

class CSetInterfacePage : public CWizardPage {
public:
    CSetInterfacePage(CWizardSession& session, const core::NetworkServices& services);

protected:
    bool OnInitDialog() override;
    bool OnSetActive() override;
    LRESULT OnWizardNext() override;
    LRESULT OnWizardBack() override;

private:
    void ShowDetails();
    void OnConnectionChoice();

    // Declared before list_ so that it is constructed before the list box that receives a
    // reference to it.
    InterfacePageModel model_;
    CInterfaceListBox list_;
    bool loaded_ = false;
};

}  // namespace velostra::ui::wizard
