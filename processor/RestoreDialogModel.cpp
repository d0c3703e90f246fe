#include "processor/RestoreDialogModel.h"

#include "foundation/StringUtil.h"
#include "processor/ProcessorResources.h"

namespace velostra::ui::processor {

RestoreDialogModel::RestoreDialogModel(std::wstring configurationName) : name_(std::move(configurationName)) {}

void RestoreDialogModel::OnRunStart(int itemCount) {
    view_.subtitle = FormatPrintf(LoadResourceString(IDS_RESTORING).c_str(), name_.c_str());
    rebootRequired_ = false;
    allSucceeded_ = true;
    view_.closeEnabled = false;
    view_.rebootEnabled = false;
    view_.progressTotal = itemCount;
    view_.progressValue = 0;
    view_.taskbarState = TaskbarState::Normal;
}

ItemState RestoreDialogModel::OnWorkerEnd(std::int32_t result) {
    ++view_.progressValue;
    ItemState state = ItemState::Done;
    if (result <= 0) {
        state = ItemState::Failed;
        allSucceeded_ = false;
    } else if (result == 2) {
        rebootRequired_ = true;
    }
    return state;
}

RestoreDialogModel::Ending RestoreDialogModel::OnRunEnd(bool finished) {
    Ending ending;
    ended_ = true;
    view_.closeEnabled = true;
    if (!finished) {
        view_.rebootEnabled = false;
        view_.listVisible = false;
        view_.reportVisible = false;
        view_.subtitle = LoadResourceString(IDS_RUN_INTERRUPTED);
        view_.notice = view_.subtitle;
        view_.noticePicture = IDB_NOTICE_ERROR;
        view_.taskbarState = TaskbarState::Error;
        ending.beep = MB_ICONERROR;
        resultCode_ = RestoreExit_Stopped;
        return ending;
    }
    view_.subtitle = FormatPrintf(LoadResourceString(IDS_FINISHED).c_str(), name_.c_str());
    if (rebootRequired_) {
        view_.notice = LoadResourceString(IDS_REBOOT_NEEDED);
        view_.noticePicture = IDB_NOTICE_WARNING;
        view_.rebootEnabled = true;
    } else if (allSucceeded_) {
        ending.startCountdown = true;
    }
    if (allSucceeded_) {
        ending.beep = MB_OK;
        view_.taskbarState = TaskbarState::NoProgress;
        resultCode_ = rebootRequired_ ? RestoreExit_RebootRequired : RestoreExit_Succeeded;
    } else {
        view_.notice = LoadResourceString(IDS_SOME_FAILED);
        view_.noticePicture = IDB_NOTICE_WARNING;
        ending.beep = MB_ICONWARNING;
        view_.taskbarState = TaskbarState::Error;
        resultCode_ = RestoreExit_ItemFailed;
    }
    return ending;
}

}  // namespace velostra::ui::processor
