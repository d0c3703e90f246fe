/*
 * Runs the tray window on its own thread. The constructor routes messages and menu commands to
 * handlers, and Create makes the hidden dialog and adds its notification icon. Icon events and
 * activation changes drive an AgentDialogModel that decides showing, hiding and refreshing. The
 * recognition threads reach the window through ShowRestoring and RefreshStatus, which send
 * messages so the work runs on the window's thread.
 */
#include "agent/CAgentDialog.h"

#include <commctrl.h>
#include <windowsx.h>

#include "agent/AgentResources.h"
#include "agent/RecognitionScheduler.h"
#include "foundation/ErrorLog.h"
#include "foundation/Exception.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/PopupMenu.h"

namespace velostra::agent {

namespace {

// Returns null when LoadIconMetric fails, so callers can test the result; LIM_SMALL or LIM_LARGE
// picks the system metric size.
HICON LoadProgramIcon(UINT id, bool small) {
    const HINSTANCE program = ::GetModuleHandleW(nullptr);
    HICON icon = nullptr;
    if (FAILED(::LoadIconMetric(program, MAKEINTRESOURCEW(id), small ? LIM_SMALL : LIM_LARGE, &icon))) {
        icon = nullptr;
    }
    return icon;
}

}  // namespace

CAgentDialog::CAgentDialog(RecognitionScheduler& app, ui::NotifyIconSystem& notifyIcons,
                           std::shared_ptr<MonotonicClock> clock)
    : ModelessDialog(IDD_AGENT_DIALOG),
      app_(app),
      notifyIcons_(notifyIcons),
      clock_(clock ? std::move(clock) : MonotonicClock::System()) {
    RouteMessage(WM_NOTIFYICON, [this](WPARAM w, LPARAM l) { return OnNotifyIcon(w, l); });
    RouteMessage(WM_HIDEDIALOG, [this](WPARAM, LPARAM) {
        OnHideDialog();
        return 0;
    });
    RouteMessage(WM_UPDATESTATUS, [this](WPARAM, LPARAM) {
        OnAgentWait();
        return 0;
    });
    // wParam points into the caller's string, which stays valid only because ShowRestoring sends
    // the message and the sender waits until this handler returns.
    RouteMessage(WM_RESTORING, [this](WPARAM w, LPARAM) {
        OnRestoring(reinterpret_cast<const wchar_t*>(w));
        return 0;
    });
    RouteMessage(WM_ACTIVATE, [this](WPARAM w, LPARAM) {
        OnActivate(w);
        return 0;
    });
    RouteMessage(WM_TIMER, [this](WPARAM w, LPARAM) {
        OnTimer(w);
        return 0;
    });
    // The white background of the dialog and its texts.
    const auto white = [](WPARAM dc, LPARAM) {
        ::SetBkColor(reinterpret_cast<HDC>(dc), RGB(0xFF, 0xFF, 0xFF));
        return reinterpret_cast<LRESULT>(::GetStockObject(WHITE_BRUSH));
    };
    RouteMessage(WM_CTLCOLORDLG, white);
    RouteMessage(WM_CTLCOLORSTATIC, white);
    // The taskbar was recreated; this is passed on only once Create has made the icon.
    RouteMessage(ui::NotifyIcon::TaskbarCreatedMessage(), [this](WPARAM, LPARAM) {
        if (icon_) {
            icon_->OnTaskbarCreated();
        }
        return 0;
    });
    // DestroyWindow removes the icon and then the window; OnFinalMessage then posts the quit that
    // ends the message loop.
    RouteCommand(ID_QUIT, [this](WORD) { DestroyWindow(); });
    RouteCommand(ID_RECOGNIZE_NETWORK, [this](WORD) { app_.RecognizeNetwork(); });
}

CAgentDialog::~CAgentDialog() { DestroyWindow(); }

void CAgentDialog::Create() {
    ModelessDialog::Create(nullptr);
    notifyPicture_.reset(LoadProgramIcon(IDI_AGENT_NOTIFY, true));
    balloonPicture_.reset(LoadProgramIcon(IDI_AGENT_BALLOON, true));
    // The icon needs the window handle, so it is made after ModelessDialog::Create.
    icon_ = std::make_unique<ui::NotifyIcon>(GetHandle(), NotifyIconId, WM_NOTIFYICON, notifyIcons_);
    // The name is filled in by the first refresh; never a bare placeholder.
    icon_->Add(notifyPicture_.get(), AgentDialogModel::TipText(std::wstring()));
}

bool CAgentDialog::OnInitDialog() {
    if (HICON large = LoadProgramIcon(IDI_AGENT, false)) {
        ::SendMessageW(GetHandle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(large));
    }
    return true;
}

void CAgentDialog::OnFinalMessage() { ::PostQuitMessage(0); }

void CAgentDialog::DestroyWindow() {
    if (icon_) {
        icon_->Delete();
        icon_.reset();
    }
    Destroy();
}

// Runs on a recognition thread; SendMessage blocks until the window thread has handled
// WM_RESTORING, so the c_str pointer stays valid throughout.
void CAgentDialog::ShowRestoring(const std::wstring& configurationName) {
    ::SendMessageW(GetHandle(), WM_RESTORING, reinterpret_cast<WPARAM>(configurationName.c_str()), 0);
}

void CAgentDialog::RefreshStatus() { ::SendMessageW(GetHandle(), WM_UPDATESTATUS, 0, 0); }

LRESULT CAgentDialog::OnNotifyIcon(WPARAM wParam, LPARAM lParam) {
    // The low word of lParam is the icon event; for a context menu, wParam carries the screen
    // point where the menu opens.
    switch (LOWORD(lParam)) {
    case WM_CONTEXTMENU: {
        const POINT anchor{GET_X_LPARAM(wParam), GET_Y_LPARAM(wParam)};
        ui::PopupMenu(ui::ResourceInstance(), IDR_AGENT_MENU, 0).Track(GetHandle(), anchor);
        break;
    }
    case WM_MOUSEMOVE:
        if (model_.OnMouseMove(clock_->NowMs())) {
            OnAgentWait();
        }
        break;
    case NIN_SELECT:
        // A hide also arms ReshowTimer for one double-click time, during which the model answers
        // Nothing, so the rest of a double click cannot reopen the dialog.
        switch (model_.OnIconClick(IsVisible())) {
        case AgentDialogModel::ClickAction::Hide:
            ::ShowWindow(GetHandle(), SW_HIDE);
            ::SetTimer(GetHandle(), ReshowTimer, ::GetDoubleClickTime(), nullptr);
            break;
        case AgentDialogModel::ClickAction::Show:
            ShowAtCursor();
            break;
        case AgentDialogModel::ClickAction::Nothing:
            break;
        }
        break;
    case NIN_BALLOONTIMEOUT:
    case NIN_BALLOONUSERCLICK:
        if (icon_) {
            icon_->ShowTip();
        }
        break;
    default:
        break;
    }
    return 0;
}

// Puts the window's bottom-right corner at the cursor: with the cursor at (1900, 1050) and a 300
// by 200 window, the top-left goes to (1600, 850). The window is then made topmost, shown and
// brought to the foreground.
void CAgentDialog::ShowAtCursor() {
    POINT cursor{};
    ::GetCursorPos(&cursor);
    RECT window{};
    ::GetWindowRect(GetHandle(), &window);
    ::SetWindowPos(GetHandle(), HWND_TOPMOST, cursor.x - (window.right - window.left),
                   cursor.y - (window.bottom - window.top), 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    ::SetForegroundWindow(GetHandle());
}

// When GetCurrentConfiguration throws, the error is logged and label_ keeps its previous text,
// which the label control still receives.
void CAgentDialog::OnAgentWait() {
    try {
        label_ = app_.GetCurrentConfiguration();
        if (icon_) {
            ui::NotifyIconChange change;
            change.icon = notifyPicture_.get();
            change.tip = AgentDialogModel::TipText(label_);
            icon_->Modify(change);
        }
    } catch (const Exception& e) {
        ErrorLog::Write(L"CAgentDialog::OnAgentWait", e.GetMessageText());
    } catch (...) {
        ErrorLog::Write(L"CAgentDialog::OnAgentWait", L"Unexpected Exception");
    }
    ::SetDlgItemTextW(GetHandle(), IDC_CURRENT_LABEL, label_.c_str());
}

// Does nothing once DestroyWindow has removed the icon, or for a null name; otherwise the tip and
// a warning balloon both show the restoring text beside the balloon picture.
void CAgentDialog::OnRestoring(const wchar_t* name) {
    if (!icon_ || name == nullptr) {
        return;
    }
    const std::wstring text = AgentDialogModel::RestoringText(name);
    ui::NotifyIconChange change;
    change.icon = balloonPicture_.get();
    change.tip = text;
    change.balloonText = text;
    change.balloonTitle = AgentDialogModel::BalloonTitle();
    change.balloonFlags = NIIF_WARNING;
    icon_->Modify(change);
}

// Losing activation while visible posts WM_HIDEDIALOG, so the hide happens after this message
// returns; every other activation change refreshes the status.
void CAgentDialog::OnActivate(WPARAM wParam) {
    const bool visible = IsVisible();
    if (!visible || LOWORD(wParam) != WA_INACTIVE) {
        OnAgentWait();
    } else {
        ::PostMessageW(GetHandle(), WM_HIDEDIALOG, 0, 0);
    }
}

// Applies the same block as a click-hide: OnHidden clears the model's show flag, and ReshowTimer
// restores it one double-click time later.
void CAgentDialog::OnHideDialog() {
    ::ShowWindow(GetHandle(), SW_HIDE);
    model_.OnHidden();
    ::SetTimer(GetHandle(), ReshowTimer, ::GetDoubleClickTime(), nullptr);
}

// KillTimer makes the timer fire only once per hide.
void CAgentDialog::OnTimer(WPARAM id) {
    if (id == ReshowTimer) {
        ::KillTimer(GetHandle(), ReshowTimer);
        model_.OnReshowTimer();
    }
}

}  // namespace velostra::agent
