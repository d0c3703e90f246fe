/*
 * Links the system's dialog procedures to C++ objects. The object pointer goes into DWLP_USER at
 * WM_INITDIALOG and is read back for each later message. Procedure runs every message inside
 * CallBarrier. It turns Route's handled flag and value into a dialog-procedure answer, either
 * returned directly or placed in DWLP_MSGRESULT. Route first tries its built-in cases, the routed
 * commands and notifications and the attached controls, then the generic message map. At
 * WM_NCDESTROY the pointer is cleared and the object detached, so the object can outlive its
 * window.
 */
#include "platform/ui/DialogWindow.h"

#include <commctrl.h>
#include <prsht.h>

#include "platform/ui/ProcedureBarrier.h"

namespace velostra::ui {

DialogWindow::~DialogWindow() {
    // The object dies before its window (a failed creation, a page never
    // shown): the window must not reach it any more.
    if (GetHandle() != nullptr && ::IsWindow(GetHandle()) &&
        ::GetWindowLongPtrW(GetHandle(), DWLP_USER) == reinterpret_cast<LONG_PTR>(this)) {
        ::SetWindowLongPtrW(GetHandle(), DWLP_USER, 0);
    }
}

HWND DialogWindow::GetItem(int id) const { return ::GetDlgItem(GetHandle(), id); }

void DialogWindow::RouteMessage(UINT message, MessageHandler handler) { messages_[message] = std::move(handler); }

void DialogWindow::RouteCommand(int id, CommandHandler handler) { commands_[id] = std::move(handler); }

void DialogWindow::RouteNotify(int controlId, UINT code, NotifyHandler handler) {
    notifications_[{controlId, code}] = std::move(handler);
}

bool DialogWindow::ReturnsResultDirectly(UINT message) {
    switch (message) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
        return true;
    default:
        return false;
    }
}

// Only a pointer is kept, and owner-draw messages dereference it, so the control object must live
// as long as the dialog. A second attach under the same id replaces the first.
void DialogWindow::AttachControl(int id, Window& control, bool subclass) {
    if (subclass) {
        control.Subclass(GetItem(id));
    } else {
        control.Attach(GetItem(id));
    }
    controls_[id] = &control;
}

bool DialogWindow::OnInitDialog() { return true; }

bool DialogWindow::OnUnroutedCommand(int, WORD) { return false; }

LRESULT DialogWindow::OnUnroutedNotify(NMHDR&, bool& handled) {
    handled = false;
    return 0;
}

void DialogWindow::OnFinalMessage() {}

Window* DialogWindow::FindControl(UINT id) const {
    const auto found = controls_.find(static_cast<int>(id));
    return found == controls_.end() ? nullptr : found->second;
}

INT_PTR CALLBACK DialogWindow::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Only WM_INITDIALOG carries the creation parameter, here the object itself; every other
    // message finds the object through DWLP_USER.
    DialogWindow* created = message == WM_INITDIALOG ? reinterpret_cast<DialogWindow*>(lParam) : nullptr;
    return Procedure(L"DialogWindow::DialogProc", hwnd, message, wParam, lParam, created);
}

INT_PTR CALLBACK DialogWindow::PageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogWindow* created = nullptr;
    // A property-sheet page gets its PROPSHEETPAGEW at WM_INITDIALOG, and the object sits in that
    // structure's lParam.
    if (message == WM_INITDIALOG && lParam != 0) {
        created = reinterpret_cast<DialogWindow*>(reinterpret_cast<const PROPSHEETPAGEW*>(lParam)->lParam);
    }
    return Procedure(L"DialogWindow::PageProc", hwnd, message, wParam, lParam, created);
}

INT_PTR DialogWindow::Procedure(const wchar_t* where, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                DialogWindow* created) {
    // Stored before the lookup below, so this very WM_INITDIALOG is routed to the new object.
    if (created != nullptr) {
        ::SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(created));
        created->Attach(hwnd);
    }
    auto* dialog = reinterpret_cast<DialogWindow*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
    if (dialog == nullptr) {
        // Messages before WM_INITDIALOG (fonts, the first item measuring).
        return FALSE;
    }
    // Clearing the pointer first means no later message reaches the object, which is already
    // detached when OnFinalMessage runs.
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        dialog->Detach();
        CallBarrier(where, [&] { dialog->OnFinalMessage(); return 0; }, [] { return 0; });
        // FALSE leaves the message to the system's default dialog handling.
        return FALSE;
    }
    return CallBarrier(
        where,
        [&]() -> INT_PTR {
            const auto [handled, result] = dialog->Route(message, wParam, lParam);
            if (!handled) {
                return FALSE;
            }
            // A WM_CTLCOLORSTATIC handler's brush, for example, becomes the return value. A
            // WM_NOTIFY result goes into DWLP_MSGRESULT instead, and TRUE reports the message
            // handled.
            if (ReturnsResultDirectly(message)) {
                return static_cast<INT_PTR>(result);
            }
            ::SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
            return TRUE;
        },
        []() -> INT_PTR { return FALSE; });
}

std::pair<bool, LRESULT> DialogWindow::Route(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        // A routed WM_INITDIALOG handler replaces OnInitDialog. Otherwise OnInitDialog's bool is
        // the answer, and TRUE lets the system set the focus.
        if (messages_.count(message) == 0) {
            return {true, OnInitDialog() ? TRUE : FALSE};
        }
        break;
    case WM_DRAWITEM: {
        Window* control = FindControl(static_cast<UINT>(wParam));
        // wParam is the control id. No attached control, or a control answering false, leaves the
        // message unhandled. These two messages never reach the message map.
        return {control != nullptr && control->OnDrawItem(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam)), TRUE};
    }
    case WM_MEASUREITEM: {
        Window* control = FindControl(static_cast<UINT>(wParam));
        return {control != nullptr && control->OnMeasureItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)), TRUE};
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const auto found = commands_.find(id);
        if (found != commands_.end()) {
            // Command handlers return nothing, so the message answers 0; a routed id never reaches
            // OnUnroutedCommand.
            found->second(HIWORD(wParam));
            return {true, 0};
        }
        return {OnUnroutedCommand(id, HIWORD(wParam)), 0};
    }
    case WM_NOTIFY: {
        auto& header = *reinterpret_cast<NMHDR*>(lParam);
        // Keyed by the sender's id, narrowed to int, together with the notification code.
        const auto found = notifications_.find({static_cast<int>(header.idFrom), header.code});
        if (found != notifications_.end()) {
            return {true, found->second(header)};
        }
        bool handled = false;
        const LRESULT result = OnUnroutedNotify(header, handled);
        if (handled) {
            return {true, result};
        }
        // An unhandled notification falls through, so a WM_NOTIFY entry in the message map can
        // still take it.
        break;
    }
    default:
        break;
    }
    const auto found = messages_.find(message);
    if (found == messages_.end()) {
        return {false, 0};
    }
    return {true, found->second(wParam, lParam)};
}

}  // namespace velostra::ui
