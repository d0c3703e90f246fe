#include <winsock2.h>

#include "agent/CagentApp.h"

#include <commctrl.h>
#include <shobjidl.h>

#include "agent/CAgentDialog.h"
#include "agent/NetworkChangeSources.h"
#include "agent/RecognitionScheduler.h"
#include "foundation/ErrorLog.h"
#include "foundation/Exception.h"
#include "foundation/StringUtil.h"
#include "foundation/VelostraProfile.h"
#include "platform/ui/MessageWindow.h"

namespace velostra::agent {

CagentApp::CagentApp() { ::SetCurrentProcessExplicitAppUserModelID(AppUserModelId); }

CagentApp::~CagentApp() = default;

int CagentApp::Run() {
    try {
        InitInstance();
    } catch (const Exception& e) {
        ErrorLog::WriteMessage(
            FormatPrintf(L"CagentApp::InitInstance: Exception occured. [%s]", e.GetMessageText().c_str()));
        return ExitInstance(-1);
    } catch (...) {
        ErrorLog::WriteMessage(L"CagentApp::InitInstance: unexpected exception.");
        return ExitInstance(-1);
    }
    ui::MessageLoop loop;
    loop.AddDialog(dialog_->GetHandle());
    return ExitInstance(loop.Run());
}

void CagentApp::InitInstance() {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    // The agent goes on without either: its own objects need no security.
    apartment_.Initialize(COINIT_APARTMENTTHREADED);
    ::CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_CONNECT, RPC_C_IMP_LEVEL_IMPERSONATE,
                           nullptr, EOAC_SECURE_REFS, nullptr);
    LoadSatelliteResources();

    scheduler_ = std::make_unique<RecognitionScheduler>(nullptr, RecognitionScheduler::Seams());
    sources_ = std::make_unique<NetworkChangeSources>(*scheduler_, NetworkChangeSources::Seams());
    sources_->Start();

    dialog_ = std::make_unique<CAgentDialog>(*scheduler_);
    dialog_->Create();
    scheduler_->SetView(dialog_.get());
    ::PostMessageW(dialog_->GetHandle(), CAgentDialog::WM_UPDATESTATUS, 0, 0);
}

void CagentApp::LoadSatelliteResources() {
    // Only a plain language tag names a library; anything else keeps the
    // program's own texts.
    if (VelostraProfile::GetLocale().empty()) {
        return;
    }
    const std::wstring path = VelostraProfile::GetModulePath(VelostraProfile::GetResourceDllName());
    if (HMODULE satellite = ::LoadLibraryW(path.c_str())) {
        SetResourceModule(satellite);
    }
}

int CagentApp::ExitInstance(int exitCode) {
    // The window goes first, so that a recognition still running reports to
    // nobody; then no source calls in any more; then the last recognition
    // ends; then what they used.
    if (dialog_) {
        dialog_->DestroyWindow();
    }
    if (sources_) {
        sources_->Stop();
    }
    if (scheduler_) {
        scheduler_->SetView(nullptr);
        scheduler_->Shutdown();
    }
    sources_.reset();
    scheduler_.reset();
    dialog_.reset();
    return exitCode;
}

}  // namespace velostra::agent
