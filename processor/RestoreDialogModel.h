#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "engine/RunOutcome.h"

namespace velostra::ui::processor {

// Picture of a list entry, also the offset (16 x state) in the state strip.
enum class ItemState : int { Waiting = 0, Running = 1, Done = 2, Failed = 3 };

enum class TaskbarState { NoProgress, Normal, Error };

// The restore program's exit codes.
enum RestoreExitCode : int {
    RestoreExit_StartupFailed = -1,
    RestoreExit_Succeeded = RunExit_Succeeded,
    RestoreExit_RebootRequired = RunExit_RebootRequired,
    RestoreExit_ItemFailed = RunExit_ItemFailed,
    RestoreExit_Stopped = RunExit_Stopped,
};

// Everything the restore dialog decides, without a window: the texts, which
// buttons are enabled, the notice picture, the taskbar progress, the beep,
// whether the countdown starts, and the exit code. The dialog feeds it the
// run's four reports and pushes View() to its controls.
class RestoreDialogModel {
public:
    struct View {
        std::wstring subtitle;
        std::wstring notice;
        UINT noticePicture = 0;  // bitmap id; 0: hidden
        bool closeEnabled = true;
        bool rebootEnabled = false;
        bool listVisible = true;
        bool reportVisible = true;
        TaskbarState taskbarState = TaskbarState::NoProgress;
        int progressValue = 0;
        int progressTotal = 0;
    };

    explicit RestoreDialogModel(std::wstring configurationName);

    // The run began; itemCount is the configuration's item count.
    void OnRunStart(int itemCount);
    // One item ended; the state its list entry gets.
    ItemState OnWorkerEnd(std::int32_t result);
    // The run ended (finished or stopped). Returns the beep to give
    // (MB_OK, MB_ICONWARNING or MB_ICONERROR) and whether the Close button
    // starts counting down.
    struct Ending {
        UINT beep = MB_OK;
        bool startCountdown = false;
    };
    Ending OnRunEnd(bool finished);

    // The dialog may close only after the run reported its end.
    bool CanClose() const { return ended_; }
    bool HasEnded() const { return ended_; }
    // -1 until the run ended, then 0, 1, 8 or 9.
    int GetResultCode() const { return resultCode_; }
    const View& GetView() const { return view_; }

private:
    std::wstring name_;
    View view_;
    RunOutcome outcome_;
    bool ended_ = false;
    int resultCode_ = RestoreExit_StartupFailed;
};

}  // namespace velostra::ui::processor
