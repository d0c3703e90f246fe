/*
 * Turns the restore run's reports into the dialog's view state, the beep, the countdown decision
 * and the exit code, with no window involved. OnRunStart resets the outcome and the progress bar.
 * Each OnWorkerEnd adds one to progress and records the item's result in the outcome. OnRunEnd
 * then reads that outcome once, and only after it do CanClose, HasEnded and GetResultCode change.
 */
#include "processor/RestoreDialogModel.h"

#include "foundation/StringUtil.h"
#include "processor/ProcessorResources.h"

namespace velostra::ui::processor {

RestoreDialogModel::RestoreDialogModel(std::wstring configurationName) : name_(std::move(configurationName)) {}

void RestoreDialogModel::OnRunStart(int itemCount) {
    view_.subtitle = FormatPrintf(LoadResourceString(IDS_RESTORING).c_str(), name_.c_str());
    // Replacing the outcome drops any results a previous run left, so the exit code reflects this
    // run alone.
    outcome_ = RunOutcome();
    view_.closeEnabled = false;
    view_.rebootEnabled = false;
    view_.progressTotal = itemCount;
    view_.progressValue = 0;
    view_.taskbarState = TaskbarState::Normal;
}

ItemState RestoreDialogModel::OnWorkerEnd(std::int32_t result) {
    ++view_.progressValue;
    return outcome_.AddItem(result) ? ItemState::Done : ItemState::Failed;
}

RestoreDialogModel::Ending RestoreDialogModel::OnRunEnd(bool finished) {
    Ending ending;
    ended_ = true;
    view_.closeEnabled = true;
    // A stopped run hides the list and report, never starts the countdown, and asks the outcome
    // for its exit code with finished false.
    if (!finished) {
        view_.rebootEnabled = false;
        view_.listVisible = false;
        view_.reportVisible = false;
        view_.subtitle = LoadResourceString(IDS_RUN_INTERRUPTED);
        view_.notice = view_.subtitle;
        view_.noticePicture = IDB_NOTICE_ERROR;
        view_.taskbarState = TaskbarState::Error;
        ending.beep = MB_ICONERROR;
        resultCode_ = outcome_.ExitCode(false);
        return ending;
    }
    view_.subtitle = FormatPrintf(LoadResourceString(IDS_FINISHED).c_str(), name_.c_str());
    // The countdown starts only when no reboot is needed and every item succeeded. If a reboot is
    // needed and an item also failed, the failure notice below replaces the reboot notice, but the
    // Reboot button stays enabled.
    if (outcome_.RebootRequired()) {
        view_.notice = LoadResourceString(IDS_REBOOT_NEEDED);
        view_.noticePicture = IDB_NOTICE_WARNING;
        view_.rebootEnabled = true;
    } else if (outcome_.AllSucceeded()) {
        ending.startCountdown = true;
    }
    resultCode_ = outcome_.ExitCode(true);
    if (outcome_.AllSucceeded()) {
        ending.beep = MB_OK;
        view_.taskbarState = TaskbarState::NoProgress;
    } else {
        view_.notice = LoadResourceString(IDS_SOME_FAILED);
        view_.noticePicture = IDB_NOTICE_WARNING;
        ending.beep = MB_ICONWARNING;
        view_.taskbarState = TaskbarState::Error;
    }
    return ending;
}

}  // namespace velostra::ui::processor
