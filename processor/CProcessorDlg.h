#pragma once
#include <windows.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <string>

#include "platform/ui/CBitmapStatic.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/GdiHandles.h"
#include "processor/CAutoQuitButton.h"
#include "processor/CDetailExplore.h"
#include "processor/CWorkerListBox.h"
#include "processor/RestoreDialogModel.h"
#include "processor/CProcessorThreadObserver.h"
#include "processor/RestoreRun.h"
#include "processor/SystemReboot.h"

namespace velostra::ui::processor {

// The restore program's modal dialog. It starts the run when it opens, learns
// of its progress only through the observer's messages, and cannot be closed
// (Close, Escape, the system menu) before the run reported its end. The
// decisions live in RestoreDialogModel; this class pushes them to the
// controls, the taskbar button and the speaker.
class CProcessorDlg : public Dialog {
public:
    explicit CProcessorDlg(RestoreRun& run, SystemReboot& reboot = SystemReboot::System());
    ~CProcessorDlg() override;

    // -1 until the run reported its end, then 0, 1, 8 or 9.
    int GetResultCode() const { return model_.GetResultCode(); }
    // Set when the dialog could not start (then no run was started).
    bool HasStartupError() const { return startupFailed_; }
    const std::wstring& GetStartupError() const { return startupError_; }

    // The countdown tick; tests shorten it.
    void SetCountdownInterval(UINT milliseconds) { closeButton_.SetInterval(milliseconds); }

protected:
    bool OnInitDialog() override;

private:
    void InitControls();
    LRESULT OnRunStart();
    LRESULT OnWorkerStart(WorkerAdapter* adapter);
    LRESULT OnWorkerEnd(WorkerAdapter* adapter, WorkerResult result);
    LRESULT OnRunFinish(bool finished);
    void OnSelectionChange();
    void OnCancel();
    void OnReboot();
    void OnHelp();
    void PushView();
    void ShowConfigurationIcon();

    RestoreRun& run_;
    SystemReboot& reboot_;
    RestoreDialogModel model_;
    CProcessorThreadObserver observer_;
    CWorkerListBox list_;
    CAutoQuitButton closeButton_;
    CBitmapStatic noticePicture_;
    CDetailExplore detail_;
    UINT shownPicture_ = 0;
    UniqueIcon icon_;
    UniqueIcon smallIcon_;
    UniqueIcon configurationIcon_;
    Microsoft::WRL::ComPtr<ITaskbarList3> taskbar_;
    bool startupFailed_ = false;
    std::wstring startupError_;
};

}  // namespace velostra::ui::processor
