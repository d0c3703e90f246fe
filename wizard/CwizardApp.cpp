/*
 * Runs the capture wizard program: InitInstance brings up common controls, GDI+, the locale, the
 * COM apartment, COM security and the satellite library, then RunWizard runs under
 * app::RunGuarded. RunWizard creates the job and the session, shows the pages in one modal sheet
 * and, after it closes, waits for any capture thread before the pages and session are destroyed.
 * Start-up and sheet failures are logged, shown through ShowError and leave -1 in exitCode_.
 */
#include <winsock2.h>

#include "wizard/CwizardApp.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <clocale>
#include <memory>

#include "foundation/ErrorLog.h"
#include "foundation/Exception.h"
#include "foundation/StringUtil.h"
#include "foundation/VelostraProfile.h"
#include "wizard/CGetConfigPage.h"
#include "wizard/CSetExecutionPage.h"
#include "wizard/CSetInterfacePage.h"
#include "wizard/CSetNamePage.h"
#include "wizard/CSetOptionPage.h"
#include "wizard/CSetPluginPage.h"
#include "wizard/CWizardSession.h"
#include "wizard/CWizardSheet.h"
#include "wizard/CWizardThread.h"
#include "wizard/ExteriorPages.h"
#include "wizard/WizardResources.h"

namespace velostra::ui::wizard {

// The AppUserModelID is set in the constructor, before any window of the process exists.
CwizardApp::CwizardApp(app::ComSecurity& security, std::function<void()> showError)
    : startup_(security), showError_(std::move(showError)) {
    ::SetCurrentProcessExplicitAppUserModelID(AppUserModelId);
}

void CwizardApp::ShowError() const {
    // A callback given to the constructor replaces the message box entirely.
    if (showError_) {
        showError_();
        return;
    }
    const std::wstring caption = LoadResourceString(IDS_CAPTION);
    ::MessageBoxW(nullptr, LoadResourceString(IDS_UNEXPECTED_ERROR).c_str(), caption.c_str(), MB_OK);
}

int CwizardApp::Run() {
    // When InitInstance fails it has already shown the error and set -1, so only the code is
    // returned.
    if (InitInstance()) {
        app::RunGuarded([this] { RunWizard(); },
                        [this](const app::TopLevelFailure& failure) {
                            // A COM error is logged with its description, or with its message when
                            // the description is empty; every other kind uses the failure's own
                            // log line.
                            const wchar_t* where = L"CwizardApp::InitInstance";
                            ErrorLog::WriteMessage(
                                failure.kind == app::TopLevelFailure::Kind::ComError
                                    ? FormatPrintf(L"%s: _com_error occured. [%s]", where,
                                                   (failure.description.empty() ? failure.message
                                                                                : failure.description).c_str())
                                    : failure.LogLine(where));
                            // Told and ended like any other start-up failure,
                            // whatever it was.
                            ShowError();
                            exitCode_ = -1;
                        });
    }
    return exitCode_;
}

bool CwizardApp::InitInstance() {
    startup_.InitCommonControls();
    startup_.StartGdiplus();
    std::setlocale(LC_ALL, "");
    const HRESULT apartment = startup_.EnterApartment();
    // Any result but S_OK, S_FALSE included, stops start-up.
    if (apartment != S_OK) {
        ErrorLog::WriteMessage(FormatPrintf(L"CwizardApp::InitInstance: CoInitializeEx() failed. [HRESULT:%x]",
                                            static_cast<unsigned>(apartment)));
        ShowError();
        exitCode_ = -1;
        return false;
    }
    const HRESULT security = startup_.SetComSecurity();
    // Only a failed HRESULT stops here; success codes other than S_OK pass.
    if (FAILED(security)) {
        ErrorLog::WriteMessage(FormatPrintf(L"CwizardApp::InitInstance: CoInitializeSecurity() failed. [HRESULT:%x]",
                                            static_cast<unsigned>(security)));
        ShowError();
        exitCode_ = -1;
        return false;
    }
    startup_.LoadSatelliteLibrary();
    return true;
}

void CwizardApp::RunWizard() {
    // The job is created first so the session can hold a pointer to it; both outlive the inner
    // scope.
    auto job = std::make_unique<CWizardThread>();
    auto session = std::make_unique<CWizardSession>(job.get());
    {
        // The sheet is declared before the pages, so the pages are destroyed before it at the end
        // of the scope.
        CWizardSheet sheet(*session);
        CWelcomePage welcome(*session);
        CSetNamePage name(*session);
        CSetOptionPage option(*session);
        CSetPluginPage plugin(*session);
        CSetInterfacePage interfaces(*session, job->GetNetworkServices());
        CSetExecutionPage execution(*session);
        CGetConfigPage capture(*session);
        CCompletionPage completion(*session);
        // Pages are added in this order, which is the order the wizard shows them.
        for (PropertySheetPage* page : std::initializer_list<PropertySheetPage*>{
                 &welcome, &name, &option, &plugin, &interfaces, &execution, &capture, &completion}) {
            sheet.AddPage(*page);
        }
        if (sheet.DoModal() < 0) {
            ErrorLog::WriteWithResult(L"CwizardApp::InitInstance", L"PropertySheet() failed.",
                                      static_cast<long>(::GetLastError()));
            ShowError();
            exitCode_ = -1;
        }
        // The sheet is gone; a capture still running sends to windows that
        // no longer exist, and must end before the pages and the session go.
        if (!job->Join(CaptureJoinTimeout)) {
            ErrorLog::WriteMessage(L"CwizardApp::InitInstance: the capture did not end; its data is left to the process end.");
            // Releasing without deleting keeps the session and job alive for a thread that may
            // still use them, and ExitProcess ends the process before the pages and sheet in this
            // scope are destroyed.
            session.release();
            job.release();
            ::ExitProcess(static_cast<UINT>(exitCode_));
        }
    }
}

// The ShellExecuteW result is not checked, so a missing help file shows nothing from this method.
void CwizardApp::OnHelp(HWND owner) {
    ::ShellExecuteW(owner, L"open", VelostraProfile::GetHelpFilePath().c_str(), nullptr, nullptr, SW_SHOW);
}

}  // namespace velostra::ui::wizard
