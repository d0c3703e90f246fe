/*
 * Runs a dialog template modally on DialogWindow's procedure, passing the object as creation
 * parameter so WM_INITDIALOG attaches it; OK and Cancel commands nobody routed end it.
 */
#include "platform/ui/Dialog.h"

#include "foundation/StringUtil.h"

namespace velostra::ui {

HINSTANCE ResourceInstance(HINSTANCE module) { return module != nullptr ? module : GetResourceModule(); }

Dialog::Dialog(UINT templateId, HINSTANCE module) : templateId_(templateId), module_(module) {}

Dialog::~Dialog() = default;

INT_PTR Dialog::DoModal(HWND parent) {
    return ::DialogBoxParamW(ResourceInstance(module_), MAKEINTRESOURCEW(templateId_), parent,
                             &DialogWindow::DialogProc, reinterpret_cast<LPARAM>(this));
}

void Dialog::EndDialog(INT_PTR result) { ::EndDialog(GetHandle(), result); }

bool Dialog::OnUnroutedCommand(int id, WORD) {
    if (id == IDOK || id == IDCANCEL) {
        // DoModal then returns IDOK or IDCANCEL itself.
        EndDialog(id);
        return true;
    }
    return false;
}

}  // namespace velostra::ui
