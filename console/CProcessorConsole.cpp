#include "console/CProcessorConsole.h"

#include "console/ConsoleExitCode.h"
#include "console/ConsoleOutput.h"
#include "console/ConsoleStrings.h"
#include "foundation/StringUtil.h"

namespace velostra::ui::console {

CProcessorConsole::CProcessorConsole(const std::wstring& configurationFolder) : thread(configurationFolder) {}

void CProcessorConsole::BeginRun() {
    succeeded = false;
    rebootRequired = false;
    allSucceeded = true;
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
    // Any result above 0 is done, as the restore dialog counts it; only 2
    // also asks for a reboot.
    UINT textId = IDS_SUCCEEDED;
    if (result == 2) {
        textId = IDS_SUCCEEDED_REBOOT;
        rebootRequired = true;
    } else if (result <= 0) {
        textId = IDS_FAILED;
        allSucceeded = false;
    }
    WriteStdOut(FormatPrintf(L"* %s -> %s", adapter->GetName().c_str(), LoadResourceString(textId).c_str()));
}

void CProcessorConsole::OnFinish(bool runSucceeded) {
    succeeded = runSucceeded;
    if (runSucceeded) {
        WriteStdOut(IDS_RESTORING_COMPLETED);
        exitCode = allSucceeded ? (rebootRequired ? RebootRequired : AllSucceeded) : SomeItemFailed;
    } else {
        WriteStdOut(IDS_RESTORING_FAILED);
        exitCode = RunStopped;
    }
}

}  // namespace velostra::ui::console
