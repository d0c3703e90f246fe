/*
 * Drives one restore through the processor thread and prints its progress. Run resets the state,
 * loads the file and starts the thread with this object as observer. The observer calls then
 * record each item's result in the run outcome. Run's answer and the exit code are set only in
 * OnFinish.
 */
#include "console/CProcessorConsole.h"

#include "console/ConsoleOutput.h"
#include "console/ConsoleStrings.h"
#include "foundation/StringUtil.h"

namespace velostra::ui::console {

CProcessorConsole::CProcessorConsole(const std::wstring& configurationFolder) : thread(configurationFolder) {}

void CProcessorConsole::BeginRun() {
    succeeded = false;
    outcome = RunOutcome();
}

bool CProcessorConsole::Run(const std::wstring& path) {
    BeginRun();
    thread.Load(path);
    thread.Start(this, false, nullptr);
    return succeeded;
}

void CProcessorConsole::OnStart() { WriteStdOut(IDS_BEGIN_RESTORING); }

void CProcessorConsole::OnWorkerStart(WorkerAdapter*) {}

void CProcessorConsole::OnWorkerEnd(WorkerAdapter* adapter, WorkerResult result) {
    UINT textId = IDS_FAILED;
    // AddItem decides whether the item counts as succeeded. A reboot result is a success with its
    // own text.
    if (outcome.AddItem(result)) {
        textId = result == WorkerResultRebootRequired ? IDS_SUCCEEDED_REBOOT : IDS_SUCCEEDED;
    }
    WriteStdOut(FormatPrintf(L"* %s -> %s", adapter->GetName().c_str(), LoadResourceString(textId).c_str()));
}

void CProcessorConsole::OnFinish(bool runSucceeded) {
    succeeded = runSucceeded;
    WriteStdOut(runSucceeded ? IDS_RESTORING_COMPLETED : IDS_RESTORING_FAILED);
    exitCode = outcome.ExitCode(runSucceeded);
}

}  // namespace velostra::ui::console
