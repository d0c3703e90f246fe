#pragma once
#include <windows.h>

#include <functional>
#include <map>

#include "platform/ui/Window.h"

namespace velostra::ui {

// A modal dialog built from a dialog template of the current resource module
// (the satellite library when one was loaded, else the program).
//
// Subclasses route what they handle in their constructor or OnInitDialog:
//   RouteMessage(WM_APP + 1, [this](WPARAM w, LPARAM l) { return OnRunStart(); });
//   RouteCommand(IDCANCEL, [this](WORD code) { OnCancel(); });
// and attach their control objects (AttachControl) so that WM_DRAWITEM and
// WM_MEASUREITEM reach the control's OnDrawItem / OnMeasureItem. An unrouted
// IDOK or IDCANCEL ends the dialog with that id.
class Dialog : public Window {
public:
    // module: where the template lives; null for the current resource module.
    explicit Dialog(UINT templateId, HINSTANCE module = nullptr);
    ~Dialog() override;

    // Runs the dialog's modal loop; the value given to EndDialog, or -1 when
    // the dialog could not be created.
    INT_PTR DoModal(HWND parent = nullptr);
    void EndDialog(INT_PTR result);

    HWND GetItem(int id) const;

protected:
    using MessageHandler = std::function<LRESULT(WPARAM, LPARAM)>;
    using CommandHandler = std::function<void(WORD notifyCode)>;

    void RouteMessage(UINT message, MessageHandler handler);
    void RouteCommand(int id, CommandHandler handler);
    // The control object for the dialog item id; subclass routes the item's
    // own messages to the object as well.
    void AttachControl(int id, Window& control, bool subclass);

    // After the controls exist; true lets the system set the focus.
    virtual bool OnInitDialog();

private:
    static INT_PTR CALLBACK StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    Window* FindControl(UINT id) const;

    UINT templateId_;
    HINSTANCE module_;
    std::map<UINT, MessageHandler> messages_;
    std::map<int, CommandHandler> commands_;
    std::map<int, Window*> controls_;
};

}  // namespace velostra::ui
