/*
 * Runs a console processor through one start, a series of per-item start and end callbacks, and a
 * finish, then checks the exit code it derives from the item results. Each case uses a fresh
 * console, and BeginRun is called before OnStart.
 */
#include <gtest/gtest.h>

#include <vector>

#include "console/CProcessorConsole.h"
#include "console/ConsoleExitCode.h"

namespace {

using namespace velostra::ui;
using velostra::ui::console::CProcessorConsole;

// The get and set overrides are never run here, because the loop hands each result straight to
// OnWorkerEnd.
class NamedItem : public WorkerAdapter {
public:
    NamedItem() : WorkerAdapter(L"", L"Item", L"") {}

protected:
    std::int32_t OnGetSystemConfiguration(WorkerReportDocument&) override { return 1; }
    WorkerResult OnSetSystemConfiguration(WorkerReportDocument&) override { return 1; }
};

// Makes the protected BeginRun callable and keeps the base constructors.
class ConsoleUnderTest : public CProcessorConsole {
public:
    using CProcessorConsole::BeginRun;
    using CProcessorConsole::CProcessorConsole;
};

// Only 1 and 2 are done and only 2 asks for a reboot, the same rule the
// restore dialog counts by; the exit code follows from all of them.
TEST(ConsoleResult, ExitCodeFromItemResults) {
    struct Case {
        std::vector<WorkerResult> results;
        bool finished;
        int exitCode;
    };
    // A reboot request turns 0 into 1, for example {2, 1} gives 1. Any other result outranks both,
    // so {2, 0} and {1, -1} give 8. An unfinished run gives 9 even when its items are done.
    const Case cases[] = {
        {{}, true, 0},
        {{1, 1}, true, 0},
        {{2, 1}, true, 1},
        {{1, 3}, true, 8},
        {{2, 7}, true, 8},
        {{2, 0}, true, 8},
        {{1, -1}, true, 8},
        {{1}, false, 9},
    };
    NamedItem item;
    for (const Case& c : cases) {
        ConsoleUnderTest console(L"C:\\unused\\");
        // A console that has not run yet reports -1.
        EXPECT_EQ(-1, console.GetExitCode());
        console.BeginRun();
        console.OnStart();
        for (WorkerResult result : c.results) {
            console.OnWorkerStart(&item);
            console.OnWorkerEnd(&item, result);
        }
        console.OnFinish(c.finished);
        EXPECT_EQ(c.exitCode, console.GetExitCode()) << testing::PrintToString(c.results) << c.finished;
    }
}

}  // namespace
