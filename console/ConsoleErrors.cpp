/*
 * Wraps the console program's body so that a failure escaping it is logged, reported with one
 * fixed text and turned into an exit code chosen by its kind.
 */
#include "console/ConsoleErrors.h"

#include "console/ConsoleExitCode.h"
#include "console/ConsoleOutput.h"
#include "console/ConsoleStrings.h"
#include "foundation/ErrorLog.h"
#include "platform/app/ProgramStartup.h"

namespace velostra::ui::console {

namespace {

ConsoleExitCode ExitCodeOf(const app::TopLevelFailure& failure) {
    switch (failure.kind) {
    case app::TopLevelFailure::Kind::VelostraException:
        return VelostraExceptionRaised;
    case app::TopLevelFailure::Kind::ComError:
        return ComErrorRaised;
    // Any kind other than the two above gets the catch-all code.
    default:
        return UnexpectedErrorRaised;
    }
}

}  // namespace

int RunReportingErrors(const std::function<int()>& body) {
    return app::RunGuarded(body, [](const app::TopLevelFailure& failure) -> int {
        // The log line is tagged with the console entry point's name.
        ErrorLog::WriteMessage(failure.LogLine(L"console::_tmain"));
        WriteStdErr(IDS_UNEXPECTED_ERROR);
        return ExitCodeOf(failure);
    });
}

}  // namespace velostra::ui::console
