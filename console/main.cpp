// VelostraConsole.exe: restores one saved configuration from a console.
#include <winsock2.h>
#include <windows.h>
#include <comdef.h>
#include <shlwapi.h>

#include <clocale>
#include <string>

#include "console/CProcessorConsole.h"
#include "console/ConfigurationFolder.h"
#include "console/ConsoleExitCode.h"
#include "console/ConsoleOutput.h"
#include "console/ConsoleStrings.h"
#include "foundation/ErrorLog.h"
#include "foundation/Exception.h"
#include "foundation/StringUtil.h"
#include "foundation/VelostraProfile.h"

using namespace velostra;
using namespace velostra::ui::console;

namespace {

// The texts come from the satellite library of the configured locale when it
// is installed beside the program; otherwise the program's own are used.
void LoadSatelliteResources() {
    const std::wstring path = VelostraProfile::GetModulePath(VelostraProfile::GetResourceDllName());
    if (HMODULE satellite = LoadLibraryW(path.c_str())) {
        SetResourceModule(satellite);
    }
}

int Restore(int argc, wchar_t** argv) {
    const HRESULT apartment = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (apartment != S_OK) {
        ErrorLog::WriteMessage(FormatPrintf(L"console::_tmain: CoInitializeEx() failed. [HRESULT:%d]", apartment));
        return ComApartmentFailed;
    }
    const HRESULT security = CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_CONNECT,
                                                  RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_SECURE_REFS, nullptr);
    if (FAILED(security)) {
        ErrorLog::WriteMessage(FormatPrintf(L"console::_tmain: CoInitializeSecurity() failed. [HRESULT:%d]", security));
        return ComSecurityFailed;
    }
    LoadSatelliteResources();

    const std::wstring path = argc == 2 ? argv[1] : L"";
    if (path.empty()) {
        WriteStdErr(IDS_INVALID_SYNTAX);
        return NoConfigurationPath;
    }
    if (!PathFileExistsW(path.c_str())) {
        WriteStdErr(FormatPrintf(LoadResourceString(IDS_FILE_NOT_FOUND).c_str(), path.c_str()));
        return ConfigurationNotFound;
    }
    CProcessorConsole console(ConfigurationFolder(path));
    console.Run(path);
    return console.GetExitCode();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    setlocale(LC_ALL, "");
    try {
        return Restore(argc, argv);
    } catch (const Exception& e) {
        ErrorLog::WriteMessage(FormatPrintf(L"console::_tmain: Exception occured. [%s]", e.GetMessageText().c_str()));
        WriteStdErr(IDS_UNEXPECTED_ERROR);
        return VelostraExceptionRaised;
    } catch (const _com_error& e) {
        const wchar_t* text = e.ErrorMessage();
        ErrorLog::WriteMessage(FormatPrintf(L"console::_tmain: Exception occured. [%s]", text ? text : L""));
        WriteStdErr(IDS_UNEXPECTED_ERROR);
        return ComErrorRaised;
    } catch (...) {
        ErrorLog::WriteMessage(L"console::_tmain: unexpected exception.");
        WriteStdErr(IDS_UNEXPECTED_ERROR);
        return UnexpectedErrorRaised;
    }
}
