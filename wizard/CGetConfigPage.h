#pragma once
#include <string>

#include "wizard/CWizardPage.h"
#include "wizard/CWizardThread.h"

namespace velostra::ui::wizard {

// The progress page: starts the capture when it becomes active and shows
// its phases. The capture thread reaches it only through synchronous window
// messages; while the capture runs nothing closes the wizard.
class CGetConfigPage : public CWizardPage, public ICaptureProgress {
public:
    // WM_APP based: WM_USER + n are the dialog's own messages.
    static constexpr UINT WM_CAPTURE_PHASE = WM_APP + 1;      // wParam: the phase text
    static constexpr UINT WM_CAPTURE_SUCCEEDED = WM_APP + 2;
    static constexpr UINT WM_CAPTURE_FAILED = WM_APP + 3;     // wParam: the failure text
    static constexpr int kPhases = 12;

    explicit CGetConfigPage(CWizardSession& session);

    bool IsCapturing() const { return capturing_; }

    // ICaptureProgress, on the capture thread.
    void OnPhase(const std::wstring& text) override;
    void OnSucceeded() override;
    void OnFailed(const std::wstring& text) override;

protected:
    bool OnInitDialog() override;
    bool OnSetActive() override;
    bool OnQueryCancel() override;

private:
    LRESULT OnSaveConfigPhase(const wchar_t* text);
    LRESULT OnSaveConfigSucceeded();
    LRESULT OnSaveConfigFailed(const wchar_t* text);

    std::wstring phase_;
    bool capturing_ = false;
    bool started_ = false;
};

}  // namespace velostra::ui::wizard
