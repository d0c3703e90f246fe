#pragma once
#include <windows.h>

#include "platform/ui/DialogWindow.h"

namespace velostra::ui {

// A modal dialog built from a dialog template of the current resource module
// (the satellite library when one was loaded, else the program). Routing as
// in DialogWindow; an unrouted IDOK or IDCANCEL ends the dialog with that id.
class Dialog : public DialogWindow {
public:
    // module: where the template lives; null for the current resource module.
    explicit Dialog(UINT templateId, HINSTANCE module = nullptr);
    ~Dialog() override;

    // Runs the dialog's modal loop; the value given to EndDialog, or -1 when
    // the dialog could not be created.
    INT_PTR DoModal(HWND parent = nullptr);
    void EndDialog(INT_PTR result);

protected:
    bool OnUnroutedCommand(int id, WORD notifyCode) override;

private:
    UINT templateId_;
    HINSTANCE module_;
};

// The module dialog templates and other resources come from when none is
// named: the resource module (satellite library), else the program.
HINSTANCE ResourceInstance(HINSTANCE module = nullptr);

}  // namespace velostra::ui
