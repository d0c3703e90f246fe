#include <winsock2.h>

#include "agent/CagentApp.h"

#include <shobjidl.h>

#include "agent/CAgentDialog.h"
#include "agent/NetworkChangeSources.h"
#include "agent/RecognitionScheduler.h"
#include "foundation/ErrorLog.h"
#include "platform/ui/MessageWindow.h"

namespace velostra::agent {

CagentApp::CagentApp() { ::SetCurrentProcessExplicitAppUserModelID(AppUserModelId); }

CagentApp::~CagentApp() = default;

int CagentApp::Run() {
    return app::RunGuarded(
        [this] {
            InitInstance();
            ui::MessageLoop loop;
            loop.AddDialog(dialog_->GetHandle());
            return ExitInstance(loop.Run());
        },
        [this](const app::TopLevelFailure& failure) {
            ErrorLog::WriteMessage(failure.LogLine(L"CagentApp::InitInstance"));
            return ExitInstance(-1);
        });
}

void CagentApp::InitInstance() {
    startup_.InitCommonControls();
    // The agent goes on without either: its own objects need no security.
    startup_.EnterApartment();
    startup_.SetComSecurity();
    startup_.LoadSatelliteLibrary();

    scheduler_ = std::make_unique<RecognitionScheduler>(nullptr, RecognitionScheduler::Seams());
    sources_ = std::make_unique<NetworkChangeSources>(*scheduler_, NetworkChangeSources::Seams());
    sources_->Start();

    dialog_ = std::make_unique<CAgentDialog>(*scheduler_);
    dialog_->Create();
    scheduler_->SetView(dialog_.get());
    ::PostMessageW(dialog_->GetHandle(), CAgentDialog::WM_UPDATESTATUS, 0, 0);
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
