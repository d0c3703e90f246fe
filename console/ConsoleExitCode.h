/*
 * Exit codes of the console restore program. The first four reuse the run outcome's values, so a
 * finished run passes its result straight through. The negative codes name the step that failed.
 */
#pragma once
#include "engine/RunOutcome.h"

namespace velostra::ui::console {

// What VelostraConsole.exe tells the script that started it.
enum ConsoleExitCode : int {
    AllSucceeded = RunExit_Succeeded,
    RebootRequired = RunExit_RebootRequired,
    SomeItemFailed = RunExit_ItemFailed,
    RunStopped = RunExit_Stopped,
    NoConfigurationPath = -10,
    ConfigurationNotFound = -11,
    FrameworkFailed = -90,
    ComApartmentFailed = -91,
    ComSecurityFailed = -92,
    VelostraExceptionRaised = -93,
    ComErrorRaised = -94,
    UnexpectedErrorRaised = -99,
};

}  // namespace velostra::ui::console
