#pragma once

namespace velostra::ui::console {

// What VelostraConsole.exe tells the script that started it.
enum ConsoleExitCode : int {
    AllSucceeded = 0,
    RebootRequired = 1,
    SomeItemFailed = 8,
    RunStopped = 9,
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
