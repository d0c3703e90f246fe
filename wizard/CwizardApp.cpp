#include <winsock2.h>

#include "wizard/CwizardApp.h"

#include <comdef.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <algorithm>
#include <clocale>
#include <memory>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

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

namespace {

HRESULT SystemSecurity() {
    return ::CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_CONNECT,
                                  RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_SECURE_REFS, nullptr);
}

}  // namespace

CwizardApp::CwizardApp(std::function<HRESULT()> security, std::function<void()> showError)
    : security_(security ? std::move(security) : std::function<HRESULT()>(&SystemSecurity)),
      showError_(std::move(showError)) {
    ::SetCurrentProcessExplicitAppUserModelID(AppUserModelId);
}

void CwizardApp::ShowError() const {
    if (showError_) {
        showError_();
        return;
    }
    const std::wstring caption = LoadResourceString(IDS_CAPTION);
    ::MessageBoxW(nullptr, LoadResourceString(IDS_UNEXPECTED_ERROR).c_str(), caption.c_str(), MB_OK);
}

int CwizardApp::Run() {
    if (InitInstance()) {
        try {
            RunWizard();
        } catch (const Exception& e) {
            ErrorLog::WriteMessage(
                FormatPrintf(L"CwizardApp::InitInstance: Exception occured. [%s]", e.GetMessageText().c_str()));
            ShowError();
            exitCode_ = -1;
        } catch (const _com_error& e) {
            ErrorLog::WriteMessage(FormatPrintf(L"CwizardApp::InitInstance: _com_error occured. [%s]",
                                                static_cast<const wchar_t*>(e.Description().length() != 0
                                                                                ? e.Description()
                                                                                : _bstr_t(e.ErrorMessage()))));
            ShowError();
            exitCode_ = -1;
        } catch (...) {
            // Logged and told, then the program ends like after any other
            // start-up failure.
            ErrorLog::WriteMessage(L"CwizardApp::InitInstance: unexpected exception.");
            ShowError();
            exitCode_ = -1;
        }
    }
    ExitInstance();
    return exitCode_;
}

bool CwizardApp::InitInstance() {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);
    Gdiplus::GdiplusStartupInput gdiplus;
    Gdiplus::GdiplusStartup(&gdiplusToken_, &gdiplus, nullptr);
    std::setlocale(LC_ALL, "");

    const HRESULT apartment = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    comInitialized_ = SUCCEEDED(apartment);
    if (apartment != S_OK) {
        ErrorLog::WriteMessage(FormatPrintf(L"CwizardApp::InitInstance: CoInitializeEx() failed. [HRESULT:%x]",
                                            static_cast<unsigned>(apartment)));
        ShowError();
        exitCode_ = -1;
        return false;
    }
    const HRESULT security = security_();
    if (FAILED(security)) {
        ErrorLog::WriteMessage(FormatPrintf(L"CwizardApp::InitInstance: CoInitializeSecurity() failed. [HRESULT:%x]",
                                            static_cast<unsigned>(security)));
        ShowError();
        exitCode_ = -1;
        return false;
    }
    // The satellite texts, when the Locale setting names a library beside the program.
    if (!VelostraProfile::GetLocale().empty()) {
        if (HMODULE satellite = ::LoadLibraryW(VelostraProfile::GetModulePath(VelostraProfile::GetResourceDllName()).c_str())) {
            SetResourceModule(satellite);
        }
    }
    return true;
}

void CwizardApp::RunWizard() {
    auto job = std::make_unique<CWizardThread>();
    auto session = std::make_unique<CWizardSession>(job.get());
    {
        CWizardSheet sheet(*session);
        CWelcomePage welcome(*session);
        CSetNamePage name(*session);
        CSetOptionPage option(*session);
        CSetPluginPage plugin(*session);
        CSetInterfacePage interfaces(*session, job->GetNetworkServices());
        CSetExecutionPage execution(*session);
        CGetConfigPage capture(*session);
        CCompletionPage completion(*session);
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
            session.release();
            job.release();
            ::ExitProcess(static_cast<UINT>(exitCode_));
        }
    }
}

void CwizardApp::ExitInstance() {
    if (comInitialized_) {
        ::CoUninitialize();
    }
    if (gdiplusToken_ != 0) {
        Gdiplus::GdiplusShutdown(gdiplusToken_);
    }
}

void CwizardApp::OnHelp(HWND owner) {
    ::ShellExecuteW(owner, L"open", VelostraProfile::GetHelpFilePath().c_str(), nullptr, nullptr, SW_SHOW);
}

}  // namespace velostra::ui::wizard
