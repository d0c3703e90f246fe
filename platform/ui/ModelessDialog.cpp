#include "platform/ui/ModelessDialog.h"

#include "foundation/ThrowIf.h"
#include "platform/ui/Dialog.h"

namespace velostra::ui {

ModelessDialog::ModelessDialog(UINT templateId, HINSTANCE module) : templateId_(templateId), module_(module) {}

ModelessDialog::~ModelessDialog() {
    // A subclass's handlers are gone already: the window's last messages
    // must not reach them.
    if (GetHandle() != nullptr && ::IsWindow(GetHandle())) {
        const HWND hwnd = GetHandle();
        ::SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        Detach();
        ::DestroyWindow(hwnd);
    }
}

HINSTANCE ModelessDialog::GetModule() const { return ResourceInstance(module_); }

void ModelessDialog::Create(HWND parent) {
    Destroy();
    HWND hwnd = ::CreateDialogParamW(GetModule(), MAKEINTRESOURCEW(templateId_), parent, &DialogWindow::DialogProc,
                                     reinterpret_cast<LPARAM>(this));
    ThrowLastErrorIf(hwnd == nullptr, L"ModelessDialog::Create", L"CreateDialogParamW",
                     std::to_wstring(templateId_));
}

void ModelessDialog::Destroy() {
    if (GetHandle() != nullptr && ::IsWindow(GetHandle())) {
        // WM_NCDESTROY detaches the object from the window.
        ::DestroyWindow(GetHandle());
    }
    Detach();
}

}  // namespace velostra::ui
