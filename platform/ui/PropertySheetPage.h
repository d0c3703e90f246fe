#pragma once
#include <windows.h>
#include <prsht.h>

#include "platform/ui/DialogWindow.h"

namespace velostra::ui {

// One page of a property sheet or wizard (WizardSheet), built from a dialog
// template resource, so that a wizard can jump to it by its dialog id.
// Routing as in DialogWindow; the sheet's notifications come to the virtual
// functions below, their answers go back through DWLP_MSGRESULT.
class PropertySheetPage : public DialogWindow {
public:
    // Texts are string-table ids of the sheet's resource module; 0 for none.
    // titleId becomes the page's caption (a wizard shows it as its title).
    explicit PropertySheetPage(UINT templateId, UINT headerTitleId = 0, UINT headerSubtitleId = 0,
                               UINT titleId = 0);
    ~PropertySheetPage() override;

    // Wizard97 exterior page (welcome, completion): no header, the watermark.
    void HideHeader(bool hide = true) { hideHeader_ = hide; }

    UINT GetTemplateId() const { return templateId_; }

    // The page as PropertySheetW wants it, its resources taken from module.
    PROPSHEETPAGEW Describe(HINSTANCE module) const;

    // The sheet the page is on (its parent), null before creation.
    HWND GetSheet() const;
    // Posts PSM_SETWIZBUTTONS: PSWIZB_BACK, PSWIZB_NEXT, PSWIZB_FINISH, ...
    void SetWizardButtons(DWORD buttons) const;

protected:
    // PSN_SETACTIVE; false refuses the activation.
    virtual bool OnSetActive();
    // PSN_KILLACTIVE; false keeps the page.
    virtual bool OnKillActive();
    // PSN_WIZNEXT / PSN_WIZBACK: -1 stays on the page, 0 follows the sheet
    // order, anything else is the dialog id of the page to go to.
    virtual LRESULT OnWizardNext();
    virtual LRESULT OnWizardBack();
    // PSN_WIZFINISH; false keeps the wizard open.
    virtual bool OnWizardFinish();
    // PSN_QUERYCANCEL; false refuses Cancel (also ESC, Alt+F4 and closing).
    virtual bool OnQueryCancel();
    // PSN_APPLY of a property sheet; false keeps it open.
    virtual bool OnApply();
    // PSN_RESET: the sheet is cancelled.
    virtual void OnReset();

    LRESULT OnUnroutedNotify(NMHDR& header, bool& handled) override;

private:
    UINT templateId_;
    UINT headerTitleId_;
    UINT headerSubtitleId_;
    UINT titleId_;
    bool hideHeader_ = false;
};

}  // namespace velostra::ui
