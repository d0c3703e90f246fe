/*
 * Builds the restore dialog: it loads its icons, creates the taskbar progress object, and routes
 * the observer's four run messages, WM_DESTROY and the button commands to member handlers.
 * OnInitDialog sets up the controls and starts the run. Each run message updates
 * RestoreDialogModel, and PushView copies the model's View onto the labels, picture, buttons,
 * list, report area and taskbar button. Every way of closing goes through OnCancel, which waits
 * until the model allows it. Selecting a finished item shows its report.
 */
#include "processor/CProcessorDlg.h"

#include <shellapi.h>

#include "engine/IconResourceId.h"
#include "foundation/ErrorLog.h"
#include "foundation/Exception.h"
#include "foundation/StringUtil.h"
#include "foundation/VelostraProfile.h"
#include "processor/ProcessorResources.h"

namespace velostra::ui::processor {

namespace {

// The image comes from the resource module at size × size pixels; a missing resource yields a null
// icon.
HICON LoadIconSized(UINT id, int size) {
    return static_cast<HICON>(::LoadImageW(GetResourceModule(), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0));
}

}  // namespace

CProcessorDlg::CProcessorDlg(RestoreRun& run, SystemReboot& reboot)
    : Dialog(IDD_PROCESSOR), run_(run), reboot_(reboot), model_(run.GetConfigurationName()) {
    // The big and small window icons use the system's icon sizes, so they match the current
    // metrics.
    icon_.reset(LoadIconSized(IDI_VELOSTRA, ::GetSystemMetrics(SM_CXICON)));
    smallIcon_.reset(LoadIconSized(IDI_VELOSTRA, ::GetSystemMetrics(SM_CXSMICON)));
    // Without a taskbar object the dialog just shows no taskbar progress.
    ::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&taskbar_));
    // ITaskbarList3 methods need HrInit to succeed first. On failure the pointer is dropped, and
    // PushView's null check then skips the taskbar.
    if (taskbar_ && FAILED(taskbar_->HrInit())) {
        taskbar_.Reset();
    }

    RouteMessage(CProcessorThreadObserver::WM_PROCESSOR_START, [this](WPARAM, LPARAM) { return OnRunStart(); });
    RouteMessage(CProcessorThreadObserver::WM_PROCESSOR_WORKER_START,
                 [this](WPARAM w, LPARAM) { return OnWorkerStart(reinterpret_cast<WorkerAdapter*>(w)); });
    RouteMessage(CProcessorThreadObserver::WM_PROCESSOR_WORKER_END, [this](WPARAM w, LPARAM l) {
        // lParam points at a WorkerResult on the run's thread. It can be read only because the
        // observer's SendMessageW blocks until this returns, and it is copied into OnWorkerEnd's
        // parameter.
        return OnWorkerEnd(reinterpret_cast<WorkerAdapter*>(w), *reinterpret_cast<const WorkerResult*>(l));
    });
    // The observer sends 1 for a succeeded run and 0 otherwise.
    RouteMessage(CProcessorThreadObserver::WM_PROCESSOR_FINISH, [this](WPARAM, LPARAM l) { return OnRunFinish(l != 0); });
    RouteMessage(WM_DESTROY, [this](WPARAM, LPARAM) {
        detail_.Destroy();
        return LRESULT{0};
    });
    RouteCommand(IDC_WORKER_LIST, [this](WORD code) {
        if (code == LBN_SELCHANGE) {
            OnSelectionChange();
        }
    });
    RouteCommand(IDCANCEL, [this](WORD) { OnCancel(); });
    // Enter arrives as IDOK, which would end the dialog at once: it must wait
    // for the run's end like Close does.
    RouteCommand(IDOK, [this](WORD) { OnCancel(); });
    RouteCommand(IDC_REBOOT, [this](WORD) { OnReboot(); });
    RouteCommand(IDC_HELP_BUTTON, [this](WORD) { OnHelp(); });
}

CProcessorDlg::~CProcessorDlg() = default;

bool CProcessorDlg::OnInitDialog() {
    ::SendMessageW(GetHandle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_.get()));
    ::SendMessageW(GetHandle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.get()));
    // The title becomes "<resource title> - <configuration name>".
    SetText(GetText() + L" - " + run_.GetConfigurationName());
    try {
        InitControls();
        detail_.ShowDetail();
        // The observer must know the window before Start, because the run's first message may
        // arrive at once.
        observer_.hwnd = GetHandle();
        // Inside the guard: an error must not unwind through the dialog
        // manager, and a run that never started will never report an end.
        run_.Start(observer_, GetHandle());
    } catch (const Exception& e) {
        // No run is under way: the start-up reports it and ends.
        startupFailed_ = true;
        // The text is kept for the start-up, which logs it after DoModal returns and then shows a
        // generic error.
        startupError_ = e.GetMessageText();
        EndDialog(IDABORT);
    }
    // True lets the dialog manager set the default focus.
    return true;
}

void CProcessorDlg::InitControls() {
    ShowConfigurationIcon();
    AttachControl(IDC_WORKER_LIST, list_, true);
    AttachControl(IDCANCEL, closeButton_, true);
    AttachControl(IDC_NOTICE_PICTURE, noticePicture_, true);
    // An elapsed countdown closes through OnCancel, so the same CanClose check applies.
    closeButton_.SetOnElapsed([this] { OnCancel(); });
    // The list gets one waiting entry for each adapter of the run.
    list_.SetAdapters(run_.GetAdapters());
    detail_.Create(GetItem(IDC_DETAIL));
}

void CProcessorDlg::ShowConfigurationIcon() {
    int id = GetIconResourceId(run_.GetIconId());
    // 0 means the configuration's icon has no resource, so the program icon is used.
    if (id == 0) {
        id = IDI_VELOSTRA;
    }
    // The configuration icon is loaded at a fixed 48 × 48, independent of the system metrics.
    configurationIcon_.reset(LoadIconSized(static_cast<UINT>(id), 48));
    ::SendDlgItemMessageW(GetHandle(), IDC_CONFIG_ICON, STM_SETICON, reinterpret_cast<WPARAM>(configurationIcon_.get()),
                          0);
}

LRESULT CProcessorDlg::OnRunStart() {
    // The model learns the item count here, so later progress can be shown against a total.
    model_.OnRunStart(run_.GetItemCount());
    PushView();
    return 0;
}

LRESULT CProcessorDlg::OnWorkerStart(WorkerAdapter* adapter) {
    list_.SetState(adapter, ItemState::Running);
    return 0;
}

LRESULT CProcessorDlg::OnWorkerEnd(WorkerAdapter* adapter, WorkerResult result) {
    // The model turns the worker's result into the list state shown for that entry.
    list_.SetState(adapter, model_.OnWorkerEnd(result));
    PushView();
    return 0;
}

LRESULT CProcessorDlg::OnRunFinish(bool finished) {
    // The ending tells whether the close countdown starts and which sound plays.
    const RestoreDialogModel::Ending ending = model_.OnRunEnd(finished);
    PushView();
    ::SetFocus(closeButton_.GetHandle());
    if (ending.startCountdown) {
        closeButton_.Start();
    }
    ::MessageBeep(ending.beep);
    return 0;
}

void CProcessorDlg::PushView() {
    const RestoreDialogModel::View& view = model_.GetView();
    ::SetDlgItemTextW(GetHandle(), IDC_SUBTITLE, view.subtitle.c_str());
    ::SetDlgItemTextW(GetHandle(), IDC_NOTICE, view.notice.c_str());
    // The bitmap is reloaded only when the picture ID changes. An ID of 0 just hides the control
    // and keeps shownPicture_, so returning to the same picture needs no reload.
    if (view.noticePicture != 0 && view.noticePicture != shownPicture_) {
        noticePicture_.SetBitmap(GetResourceModule(), view.noticePicture, 0, 0);
        shownPicture_ = view.noticePicture;
    }
    noticePicture_.Show(view.noticePicture != 0);
    closeButton_.Enable(view.closeEnabled);
    ::EnableWindow(GetItem(IDC_REBOOT), view.rebootEnabled ? TRUE : FALSE);
    list_.Show(view.listVisible);
    ::ShowWindow(GetItem(IDC_DETAIL), view.reportVisible ? SW_SHOW : SW_HIDE);
    if (taskbar_) {
        // With NoProgress only the state is set; the value is left alone.
        if (view.taskbarState != TaskbarState::NoProgress) {
            taskbar_->SetProgressValue(GetHandle(), static_cast<ULONGLONG>(view.progressValue),
                                       static_cast<ULONGLONG>(view.progressTotal));
        }
        // Maps the model's taskbar state to the shell flags: Normal to TBPF_NORMAL, Error to
        // TBPF_ERROR, anything else to TBPF_NOPROGRESS.
        taskbar_->SetProgressState(GetHandle(), view.taskbarState == TaskbarState::Normal  ? TBPF_NORMAL
                                                : view.taskbarState == TaskbarState::Error ? TBPF_ERROR
                                                                                           : TBPF_NOPROGRESS);
    }
}

void CProcessorDlg::OnSelectionChange() {
    // Any interaction with the list stops the auto-close countdown, as Reboot and Help do too.
    closeButton_.Stop();
    WorkerAdapter* adapter = list_.GetSelectedAdapter();
    if (adapter == nullptr) {
        return;
    }
    const ItemState state = list_.GetState(adapter);
    // Only finished items have a report. Selecting a waiting or running entry leaves the current
    // report in place.
    if (state == ItemState::Done || state == ItemState::Failed) {
        detail_.ShowReport(*adapter);
    }
}

void CProcessorDlg::OnCancel() {
    // The start-up destroys the run once the dialog has ended, so the dialog
    // stays until the run has reported its end.
    if (!model_.CanClose()) {
        return;
    }
    closeButton_.Stop();
    EndDialog(IDCANCEL);
}

void CProcessorDlg::OnReboot() {
    closeButton_.Stop();
    // A failed reboot request is reported in a box owned by the dialog and titled with its text.
    if (!reboot_.Reboot()) {
        ::MessageBoxW(GetHandle(), LoadResourceString(IDS_UNABLE_TO_REBOOT).c_str(), GetText().c_str(),
                      MB_OK | MB_ICONERROR);
    }
}

void CProcessorDlg::OnHelp() {
    closeButton_.Stop();
    ::ShellExecuteW(GetHandle(), L"open", VelostraProfile::GetHelpFilePath().c_str(), nullptr, nullptr, SW_SHOW);
}

}  // namespace velostra::ui::processor
