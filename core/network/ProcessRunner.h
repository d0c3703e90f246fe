#pragma once
#include <windows.h>

#include <memory>
#include <string>

namespace velostra::core {

// What one run of a tool left behind.
struct ProcessOutcome {
    DWORD exitCode = 0xFFFFFFFF;
    // Standard output and standard error as the tool wrote them (ANSI bytes).
    std::string output;
};

// Starts one tool hidden and waits for it, at most timeoutMs; a tool that runs
// longer is terminated with exit code 0xFFFFFFFF. The system's implementation
// is the default; tests hand in their own.
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    virtual ProcessOutcome Run(const std::wstring& commandLine, DWORD timeoutMs) = 0;

    // CreateProcessW. The output is read while the tool runs, so a tool that
    // writes more than a pipe holds never stalls until the time limit, and the
    // tool inherits the pipe's write end and no other handle of ours.
    static std::shared_ptr<ProcessRunner> System();
};

}  // namespace velostra::core
