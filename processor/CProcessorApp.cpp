/*
 * Runs the restore program's start-up under a top-level guard: common controls, GDI+, locale, COM
 * apartment, OLE, COM security and the satellite library, then the command line. A valid path
 * leads to loading the configuration into a processor thread, adding the jump-list shortcut and
 * showing the modal restore dialog, which drives the run through ProcessorThreadRun. Usage
 * statistics are sent only when the dialog got the restore going. Failures are logged and shown in
 * a message box. The exit code comes from the dialog's result or from a start-up failure value,
 * and Run returns it.
 */
#include <winsock2.h>

#include "processor/CProcessorApp.h"

#include <comdef.h>
#include <shobjidl.h>

#include <clocale>
#include <memory>

#include "engine/CProcessorThread.h"
#include "foundation/ErrorLog.h"
#include "foundation/Exception.h"
#include "foundation/StringUtil.h"
#include "foundation/VelostraProfile.h"
#include "processor/CProcessorDlg.h"
#include "processor/ProcessorResources.h"
#include "processor/ProcessorThreadRun.h"
#include "processor/StartupArguments.h"
#include "processor/UsageStatistics.h"

namespace velostra::ui::processor {

namespace {
// Title of each message box this file shows.
constexpr wchar_t kCaption[] = L"Velostra";
}

// The ID is set in the constructor, before any window exists, because Windows requires it to be
// set before the process shows any UI.
CProcessorApp::CProcessorApp(app::ComSecurity& security) : startup(security) {
    ::SetCurrentProcessExplicitAppUserModelID(AppUserModelId);
}

int CProcessorApp::Run() {
    // InitInstance runs inside the guard, and the second lambda handles a failure that escapes it.
    app::RunGuarded([this] { InitInstance(); },
                    [this](const app::TopLevelFailure& failure) {
                        ErrorLog::WriteMessage(failure.LogLine(L"CProcessorApp::InitInstance"));
                        ShowError(IDS_UNEXPECTED_ERROR);
                        exitCode = RestoreExit_StartupFailed;
                    });
    // Stays -1 when start-up returned early without setting it, for example on an invalid path.
    return exitCode;
}

void CProcessorApp::InitInstance() {
    startup.InitCommonControls();
    startup.StartGdiplus();
    std::setlocale(LC_ALL, "");

    // Only S_OK continues; any other result, S_FALSE included, ends start-up here.
    const HRESULT apartment = startup.EnterApartment();
    if (apartment != S_OK) {
        ErrorLog::WriteMessage(
            FormatPrintf(L"CProcessorApp::InitInstance: CoInitializeEx() failed. [HRESULT:%d]", apartment));
        ::MessageBoxW(nullptr, LoadResourceString(IDS_UNEXPECTED_ERROR).c_str(), kCaption, MB_OK);
        return;
    }
    // The report view is an ActiveX control: it wants OLE, not only COM.
    startup.EnterOle();

    // COM security must be set after the apartment exists and before COM objects are used. Here
    // FAILED is the test, so success codes other than S_OK also pass.
    const HRESULT security = startup.SetComSecurity();
    if (FAILED(security)) {
        ErrorLog::WriteMessage(
            FormatPrintf(L"CProcessorApp::InitInstance: CoInitializeSecurity() failed. [HRESULT:%d]", security));
        ::MessageBoxW(nullptr, LoadResourceString(IDS_UNEXPECTED_ERROR).c_str(), kCaption, MB_OK);
        return;
    }

    startup.LoadSatelliteLibrary();

    UsageStatistics statistics;
    const StartupArguments arguments = StartupArguments::Parse(StartupArguments::ProcessArguments());
    // The trigger is recorded whenever a path was given (1 when started by the agent, else 0),
    // even if the path then proves invalid.
    if (!arguments.path.empty()) {
        statistics.SetTrigger(arguments.byAgent ? 1 : 0);
    }
    // An invalid path shows the error and leaves the exit code at -1.
    if (!arguments.HasValidPath()) {
        ShowError(IDS_INVALID_PARAMETERS);
        return;
    }
    // Only these two exception types are handled here; any other goes up to the guard in Run.
    try {
        RestoreConfiguration(arguments.path, statistics);
    } catch (const InvalidFormatException& e) {
        ShowErrorText(FormatPrintf(LoadResourceString(IDS_ERROR_INVALID_FORMAT).c_str(), arguments.path.c_str(),
                                   e.GetMessageText().c_str()));
        exitCode = RestoreExit_StartupFailed;
    } catch (const NotFoundException& e) {
        ShowErrorText(FormatPrintf(LoadResourceString(IDS_ERROR_NOT_FOUND).c_str(), e.GetTarget().c_str()));
        exitCode = RestoreExit_StartupFailed;
    }
}

// Loads the configuration at path into a processor thread rooted at its folder, records its items
// for the statistics, then hands the thread to the dialog.
void CProcessorApp::RestoreConfiguration(const std::wstring& path, UsageStatistics& statistics) {
    auto thread = std::make_unique<CProcessorThread>(ConfigurationFolder(path));
    thread->Load(path);
    // The items are recorded before the run, so the report counts them even if the dialog later
    // fails.
    statistics.SetItems(thread->GetConfiguration());
    try {
        thread->GetConfiguration().CreateShortCut(L"", false);
    } catch (const Exception& e) {
        // The jump list is a convenience; the restore goes on without it.
        ErrorLog::WriteMessage(
            FormatPrintf(L"CProcessorApp::InitInstance: CreateShortCut() failed. [%s]", e.GetMessageText().c_str()));
    } catch (const _com_error& e) {
        ErrorLog::WriteMessage(FormatPrintf(L"CProcessorApp::InitInstance: CreateShortCut() failed. [%s]", e.ErrorMessage()));
    }

    // From here the run owns the thread. Its destructor runs when this function returns, after the
    // dialog and the join.
    ProcessorThreadRun run(std::move(thread));
    if (!ShowRestoreDialog(run)) {
        // A restore that never started is a start-up failure: no report.
        return;
    }
    // Reached only when ShowRestoreDialog returned true.
    statistics.Send();
}

bool CProcessorApp::ShowRestoreDialog(ProcessorThreadRun& run) {
    CProcessorDlg dialog(run);
    const INT_PTR shown = dialog.DoModal();
    // The last error is read right after DoModal, before Join and logging can overwrite it. It is
    // reported only when DoModal returned -1.
    const DWORD modalError = ::GetLastError();
    // The dialog ended only after the run reported its end; its thread now
    // just lets the mutex go.
    if (!run.Join(RunJoinTimeout)) {
        ErrorLog::WriteMessage(L"CProcessorApp::InitInstance: the restore thread did not end in time.");
    }
    // The result is taken even on the failure paths below, so a run that reported its end keeps
    // its code.
    exitCode = dialog.GetResultCode();
    // A start-up error is checked first: in that case the dialog ended itself with IDABORT, so
    // `shown` is not -1.
    if (dialog.HasStartupError()) {
        ErrorLog::WriteMessage(
            FormatPrintf(L"CProcessorApp::InitInstance: Exception occured. [%s]", dialog.GetStartupError().c_str()));
        ShowError(IDS_UNEXPECTED_ERROR);
        return false;
    }
    // -1 from DoModal means the dialog box itself could not be created.
    if (shown == -1) {
        ErrorLog::WriteMessage(FormatPrintf(L"CProcessorApp::InitInstance: DialogBoxParam() failed. [lastError:%d]",
                                            static_cast<int>(modalError)));
        ShowError(IDS_UNEXPECTED_ERROR);
        return false;
    }
    return true;
}

// Looks up the resource text, then shows it through ShowErrorText.
void CProcessorApp::ShowError(UINT textId) const { ShowErrorText(LoadResourceString(textId)); }

void CProcessorApp::ShowErrorText(const std::wstring& text) const {
    ::MessageBoxW(nullptr, text.c_str(), kCaption, MB_OK | MB_ICONERROR);
    ::MessageBeep(MB_ICONWARNING);
}

}  // namespace velostra::ui::processor
