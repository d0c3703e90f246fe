#pragma once
#include <cstdint>
#include <string>

#include "engine/CProcessorThread.h"
#include "engine/IProcessThreadObserver.h"
#include "engine/RunOutcome.h"

namespace velostra::ui::console {

// Runs one restore on the calling thread and prints a line per item; the
// program's exit code follows from what the run reported.
class CProcessorConsole : public IProcessThreadObserver {
public:
    // configurationFolder: the config.xml's folder, ending in a backslash.
    explicit CProcessorConsole(const std::wstring& configurationFolder);

    // Loads and restores the configuration; true when the run finished.
    bool Run(const std::wstring& path);
    std::int32_t GetExitCode() const { return exitCode; }

    // Tests shorten the wait for another run.
    CProcessorThread& GetThread() { return thread; }

    void OnStart() override;
    void OnFinish(bool succeeded) override;
    void OnWorkerStart(WorkerAdapter* adapter) override;
    void OnWorkerEnd(WorkerAdapter* adapter, WorkerResult result) override;

protected:
    // A new run: no result seen yet, nothing failed.
    void BeginRun();

private:
    CProcessorThread thread;
    bool succeeded = false;
    RunOutcome outcome;
    std::int32_t exitCode = -1;
};

}  // namespace velostra::ui::console
