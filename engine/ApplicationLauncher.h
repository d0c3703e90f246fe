#pragma once
#include "core/workers/CommandLine.h"

namespace velostra::ui {

// Starts the applications of a restore without waiting for them. A thread
// that impersonates a user (the shell user of an elevated restore) gets the
// application started as that user: a started process takes the process
// token, not the thread's, so the shell's own start would run it elevated.
class ApplicationLauncher {
public:
    virtual ~ApplicationLauncher() = default;

    // Throws NotFoundException / AccessViolationException with the command as
    // target, RuntimeException for other failures.
    virtual void Start(const core::CommandLine& commandLine) = 0;

    // The real start.
    static ApplicationLauncher& System();
};

}  // namespace velostra::ui
