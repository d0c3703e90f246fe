#pragma once
#include <windows.h>

#include <functional>
#include <map>
#include <utility>

#include "platform/ui/Window.h"

namespace velostra::ui {

// The message routing every dialog of ours shares: the modal Dialog, the
// modeless child dialog, the property-sheet page and the plug-ins' property
// pages. Subclasses route what they handle, in their constructor or
// OnInitDialog:
//   RouteMessage(WM_APP + 1, [this](WPARAM w, LPARAM l) { return OnRunStart(); });
//   RouteCommand(IDCANCEL, [this](WORD code) { OnCancel(); });
//   RouteNotify(IDC_LIST, LVN_ITEMCHANGED, [this](NMHDR& header) { return OnChanged(header); });
// and attach their control objects (AttachControl) so that WM_DRAWITEM and
// WM_MEASUREITEM reach the control's OnDrawItem / OnMeasureItem.
//
// A routed message's result is what the handler returns: the procedure
// returns it itself for the messages whose dialog result is the value
// (WM_CTLCOLOR*, WM_COMPAREITEM, WM_VKEYTOITEM, WM_CHARTOITEM,
// WM_QUERYDRAGICON, WM_INITDIALOG) and through DWLP_MSGRESULT for the rest.
// Nothing a handler throws leaves the procedure: it is logged and the
// message gets a dialog's default answer (FALSE).
class DialogWindow : public Window {
public:
    ~DialogWindow() override;

    HWND GetItem(int id) const;

    using MessageHandler = std::function<LRESULT(WPARAM, LPARAM)>;
    using CommandHandler = std::function<void(WORD notifyCode)>;
    using NotifyHandler = std::function<LRESULT(NMHDR&)>;

    void RouteMessage(UINT message, MessageHandler handler);
    void RouteCommand(int id, CommandHandler handler);
    // A notification from the control id (WM_NOTIFY); its result goes back
    // through DWLP_MSGRESULT.
    void RouteNotify(int controlId, UINT code, NotifyHandler handler);

    // True for the messages whose dialog-procedure result is the answer itself.
    static bool ReturnsResultDirectly(UINT message);

protected:
    DialogWindow() = default;

    // The control object for the dialog item id; subclass routes the item's
    // own messages to the object as well.
    void AttachControl(int id, Window& control, bool subclass);

    // After the controls exist; true lets the system set the focus.
    virtual bool OnInitDialog();
    // A command nobody routed; true when handled.
    virtual bool OnUnroutedCommand(int id, WORD notifyCode);
    // A notification nobody routed: handled says whether result is the answer.
    virtual LRESULT OnUnroutedNotify(NMHDR& header, bool& handled);

    // Procedures for the system: DialogProc when the creation parameter is
    // the object itself, PageProc when it is a PROPSHEETPAGE whose lParam is.
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK PageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    // The window handle is gone (WM_NCDESTROY); the object may live on.
    virtual void OnFinalMessage();

private:
    static INT_PTR Procedure(const wchar_t* where, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                             DialogWindow* created);
    // Handled and the value the message answers.
    std::pair<bool, LRESULT> Route(UINT message, WPARAM wParam, LPARAM lParam);
    Window* FindControl(UINT id) const;

    std::map<UINT, MessageHandler> messages_;
    std::map<int, CommandHandler> commands_;
    std::map<std::pair<int, UINT>, NotifyHandler> notifications_;
    std::map<int, Window*> controls_;
};

}  // namespace velostra::ui
