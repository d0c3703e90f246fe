#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "agent/AgentDialogModel.h"
#include "agent/AgentSeams.h"
#include "platform/ui/GdiHandles.h"
#include "platform/ui/ModelessDialog.h"
#include "platform/ui/NotifyIcon.h"

namespace velostra::agent {

class RecognitionScheduler;

// The agent's only window: a small hidden dialog that shows the current
// network's configuration, and the notification-area icon through which the
// user opens it, reads the same in the tip, and reaches Recognize Network
// and Quit. The recognition reaches it only by the synchronous messages of
// AgentStatusView. Its end (Quit) ends the thread's message loop.
class CAgentDialog : public ui::ModelessDialog, public AgentStatusView {
public:
    static constexpr UINT NotifyIconId = 0x9498C0;
    static constexpr UINT WM_NOTIFYICON = WM_APP + 1;
    static constexpr UINT WM_HIDEDIALOG = WM_APP + 2;
    static constexpr UINT WM_UPDATESTATUS = WM_APP + 3;
    static constexpr UINT WM_RESTORING = WM_APP + 5;
    static constexpr UINT_PTR ReshowTimer = 1;

    // Null clock: the system's.
    CAgentDialog(RecognitionScheduler& app, ui::NotifyIconSystem& notifyIcons = ui::NotifyIconSystem::System(),
                 std::shared_ptr<MonotonicClock> clock = nullptr);
    ~CAgentDialog() override;

    // Makes the hidden window, white, and adds its icon.
    void Create();
    // Takes the icon away, then the window.
    void DestroyWindow();

    void ShowRestoring(const std::wstring& configurationName) override;
    void RefreshStatus() override;

    const std::wstring& GetLabel() const { return label_; }

private:
    bool OnInitDialog() override;
    void OnFinalMessage() override;

    LRESULT OnNotifyIcon(WPARAM wParam, LPARAM lParam);
    void OnAgentWait();
    void OnRestoring(const wchar_t* name);
    void OnActivate(WPARAM wParam);
    void OnHideDialog();
    void OnTimer(WPARAM id);
    void ShowAtCursor();

    RecognitionScheduler& app_;
    ui::NotifyIconSystem& notifyIcons_;
    std::shared_ptr<MonotonicClock> clock_;
    std::unique_ptr<ui::NotifyIcon> icon_;
    ui::UniqueIcon notifyPicture_;
    ui::UniqueIcon balloonPicture_;
    AgentDialogModel model_;
    std::wstring label_;
};

}  // namespace velostra::agent
