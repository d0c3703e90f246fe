// VelostraConsole.exe: restores one saved configuration from a console.
#include <winsock2.h>
#include <windows.h>
#include <shlwapi.h>

#include <clocale>
#include <string>

#include "console/CProcessorConsole.h"
#include "console/ConfigurationFolder.h"
#include "console/ConsoleErrors.h"
#include "console/ConsoleExitCode.h"
#include "console/ConsoleOutput.h"
#include "console/ConsoleStrings.h"
#include "foundation/ErrorLog.h"
#include "foundation/StringUtil.h"
#include "platform/app/ProgramStartup.h"

using namespace velostra;
using namespace velostra::ui::console;

namespace {

// Sets up COM, then checks the single argument and runs the restore. Each setup failure is logged
// and returns its own exit code before the file is looked at.
int Restore(app::ProgramStartup& startup, int argc, wchar_t** argv) {
    const HRESULT apartment = startup.EnterApartment();
    // Anything but S_OK fails here, S_FALSE included.
    if (apartment != S_OK) {
        ErrorLog::WriteMessage(FormatPrintf(L"console::_tmain: CoInitializeEx() failed. [HRESULT:%d]", apartment));
        return ComApartmentFailed;
    }
    const HRESULT security = startup.SetComSecurity();
    if (FAILED(security)) {
        ErrorLog::WriteMessage(FormatPrintf(L"console::_tmain: CoInitializeSecurity() failed. [HRESULT:%d]", security));
        return ComSecurityFailed;
    }
    startup.LoadSatelliteLibrary();

    // Exactly one argument is taken. No argument, several arguments or an empty one all end in the
    // syntax message.
    const std::wstring path = argc == 2 ? argv[1] : L"";
    if (path.empty()) {
        WriteStdErr(IDS_INVALID_SYNTAX);
        return NoConfigurationPath;
    }
    if (!PathFileExistsW(path.c_str())) {
        // The resource text is a format string that takes the path.
        WriteStdErr(FormatPrintf(LoadResourceString(IDS_FILE_NOT_FOUND).c_str(), path.c_str()));
        return ConfigurationNotFound;
    }
    CProcessorConsole console(ConfigurationFolder(path));
    // The exit code comes from the console object whether or not Run reported a finished run.
    console.Run(path);
    return console.GetExitCode();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Sets the C runtime's locale to the user's default instead of "C".
    setlocale(LC_ALL, "");
    // Outlives everything the restore creates: COM ends only after it.
    app::ProgramStartup startup;
    return RunReportingErrors([&] { return Restore(startup, argc, argv); });
}
