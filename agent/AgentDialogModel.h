#pragma once
#include <windows.h>

#include <optional>
#include <string>

namespace velostra::agent {

// What the tray window decides, without the window: whether a click on the
// icon shows or hides the dialog, when hovering refreshes the tip, and the
// texts of the tip and the restore balloon.
class AgentDialogModel {
public:
    // Hovering refreshes the tip at the first move after a pause this long.
    static constexpr ULONGLONG TipPauseMs = 4000;

    enum class ClickAction { Hide, Show, Nothing };

    // A click on the icon. Hiding blocks showing again until OnReshowTimer.
    ClickAction OnIconClick(bool dialogVisible);
    // The dialog was hidden because it lost the focus.
    void OnHidden() { canShow_ = false; }
    // One double-click time after a hide.
    void OnReshowTimer() { canShow_ = true; }
    bool CanShow() const { return canShow_; }

    // A mouse move over the icon at that monotonic time; true when the
    // status should be refreshed.
    bool OnMouseMove(ULONGLONG nowMs);

    // "Current Network: <name>", the name empty when there is none.
    static std::wstring TipText(const std::wstring& currentName);
    // "Restoring '<name>' ..", the balloon's text and the tip meanwhile.
    static std::wstring RestoringText(const std::wstring& name);
    static std::wstring BalloonTitle();

private:
    bool canShow_ = true;
    std::optional<ULONGLONG> lastMove_;
};

}  // namespace velostra::agent
