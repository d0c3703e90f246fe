#pragma once
#include <windows.h>

#include <functional>

#include "platform/app/ProgramStartup.h"

namespace velostra::ui::wizard {

// The capture wizard program: start-up (COM, COM security, GDI+, satellite
// texts), the capture job and the session, one modal Wizard97 sheet, and a
// tear-down that never frees what a running capture still uses.
class CwizardApp {
public:
    static constexpr wchar_t AppUserModelId[] = L"Tanglemoor.Velostra";
    // How long the end waits for a capture thread after the sheet is gone.
    static constexpr DWORD CaptureJoinTimeout = 30000;

    // security: sets the process's COM security. showError: tells the user
    // start-up failed; the default is a message box.
    explicit CwizardApp(app::ComSecurity& security = app::ComSecurity::System(),
                        std::function<void()> showError = nullptr);
    // The whole program; returns the process exit code (0 after the wizard,
    // -1 when start-up failed).
    int Run();

    // Opens the help file in the program folder.
    static void OnHelp(HWND owner);

private:
    bool InitInstance();
    void RunWizard();
    void ShowError() const;

    app::ProgramStartup startup_;
    std::function<void()> showError_;
    int exitCode_ = 0;
};

}  // namespace velostra::ui::wizard
