#pragma once
#include <functional>

namespace velostra::ui::console {

// Runs body and answers its exit code. An error of any family that leaves it
// ends the program the one way a script can tell apart: a line in the error
// log, text 105 on the standard error and the exit code of its family
// (VelostraExceptionRaised, ComErrorRaised, UnexpectedErrorRaised).
int RunReportingErrors(const std::function<int()>& body);

}  // namespace velostra::ui::console
