#include "platform/ui/Dialog.h"

#include "foundation/StringUtil.h"

namespace velostra::ui {

Dialog::Dialog(UINT templateId, HINSTANCE module) : templateId_(templateId), module_(module) {}

Dialog::~Dialog() = default;

INT_PTR Dialog::DoModal(HWND parent) {
    HINSTANCE module = module_ != nullptr ? module_ : GetResourceModule();
    return ::DialogBoxParamW(module, MAKEINTRESOURCEW(templateId_), parent, &Dialog::StaticProc,
                             reinterpret_cast<LPARAM>(this));
}

void Dialog::EndDialog(INT_PTR result) { ::EndDialog(GetHandle(), result); }

HWND Dialog::GetItem(int id) const { return ::GetDlgItem(GetHandle(), id); }

void Dialog::RouteMessage(UINT message, MessageHandler handler) { messages_[message] = std::move(handler); }

void Dialog::RouteCommand(int id, CommandHandler handler) { commands_[id] = std::move(handler); }

void Dialog::AttachControl(int id, Window& control, bool subclass) {
    if (subclass) {
        control.Subclass(GetItem(id));
    } else {
        control.Attach(GetItem(id));
    }
    controls_[id] = &control;
}

bool Dialog::OnInitDialog() { return true; }

Window* Dialog::FindControl(UINT id) const {
    const auto found = controls_.find(static_cast<int>(id));
    return found == controls_.end() ? nullptr : found->second;
}

INT_PTR CALLBACK Dialog::StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<Dialog*>(lParam);
        ::SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        dialog->Attach(hwnd);
        return dialog->OnInitDialog() ? TRUE : FALSE;
    }
    auto* dialog = reinterpret_cast<Dialog*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
    if (dialog == nullptr) {
        // Messages before WM_INITDIALOG (fonts, the first item measuring).
        return FALSE;
    }
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        dialog->Detach();
        return FALSE;
    }
    return dialog->Dispatch(message, wParam, lParam);
}

INT_PTR Dialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DRAWITEM: {
        Window* control = FindControl(static_cast<UINT>(wParam));
        return control != nullptr && control->OnDrawItem(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam)) ? TRUE : FALSE;
    }
    case WM_MEASUREITEM: {
        Window* control = FindControl(static_cast<UINT>(wParam));
        return control != nullptr && control->OnMeasureItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)) ? TRUE
                                                                                                           : FALSE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const auto found = commands_.find(id);
        if (found != commands_.end()) {
            found->second(HIWORD(wParam));
            return TRUE;
        }
        if (id == IDOK || id == IDCANCEL) {
            EndDialog(id);
            return TRUE;
        }
        return FALSE;
    }
    default:
        break;
    }
    const auto found = messages_.find(message);
    if (found == messages_.end()) {
        return FALSE;
    }
    const LRESULT result = found->second(wParam, lParam);
    ::SetWindowLongPtrW(GetHandle(), DWLP_MSGRESULT, result);
    return TRUE;
}

}  // namespace velostra::ui
