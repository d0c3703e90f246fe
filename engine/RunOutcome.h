#pragma once
#include "engine/WorkerAdapter.h"

namespace velostra::ui {

// How a restore run ended, as both restore programs give it as exit code.
enum RunExitCode : int {
    RunExit_Succeeded = 0,
    RunExit_RebootRequired = 1,
    RunExit_ItemFailed = 8,
    RunExit_Stopped = 9,
};

// The items' results of one run, folded into what the run's end reports.
class RunOutcome {
public:
    // One item ended: only WorkerResultSucceeded and WorkerResultRebootRequired
    // are done (the latter also asks for a restart); any other value is a
    // failure, so a result nobody defined never passes for success. Answers
    // whether the item counts as done.
    bool AddItem(WorkerResult result) {
        if (result != WorkerResultSucceeded && result != WorkerResultRebootRequired) {
            allSucceeded_ = false;
            return false;
        }
        if (result == WorkerResultRebootRequired) {
            rebootRequired_ = true;
        }
        return true;
    }

    bool AllSucceeded() const { return allSucceeded_; }
    bool RebootRequired() const { return rebootRequired_; }

    // finished: the run reached its end (not stopped before or between items).
    RunExitCode ExitCode(bool finished) const {
        if (!finished) {
            return RunExit_Stopped;
        }
        if (!allSucceeded_) {
            return RunExit_ItemFailed;
        }
        return rebootRequired_ ? RunExit_RebootRequired : RunExit_Succeeded;
    }

private:
    bool allSucceeded_ = true;
    bool rebootRequired_ = false;
};

}  // namespace velostra::ui
