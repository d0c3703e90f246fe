#pragma once
#include <windows.h>

#include <string>

#include "platform/app/ProgramStartup.h"

namespace velostra::ui::processor {

class ProcessorThreadRun;
class UsageStatistics;

// The restore program: start-up (COM, COM security, satellite texts, command
// line, configuration, jump list), the modal restore dialog, the usage report
// and the exit code. What the start-up began ends with the object. It has no message loop of its own; the dialog's modal
// loop is the only one.
class CProcessorApp {
public:
    static constexpr wchar_t AppUserModelId[] = L"Tanglemoor.Velostra";
    // How long the end waits for the run's thread after the dialog closed.
    static constexpr DWORD RunJoinTimeout = 10000;

    explicit CProcessorApp(app::ComSecurity& security = app::ComSecurity::System());
    // The whole program; returns the process exit code.
    int Run();

    int GetExitCode() const { return exitCode; }

private:
    void InitInstance();
    void RestoreConfiguration(const std::wstring& path, UsageStatistics& statistics);
    // Runs the restore dialog and takes its result as the exit code; false
    // when the dialog could not start the restore.
    bool ShowRestoreDialog(ProcessorThreadRun& run);
    void ShowError(UINT textId) const;
    void ShowErrorText(const std::wstring& text) const;

    int exitCode = -1;
    app::ProgramStartup startup;
};

}  // namespace velostra::ui::processor
