/*
 * Keeps the tray window's click and hover decisions as plain state and formats its texts from
 * resource strings.
 */
#include "agent/AgentDialogModel.h"

#include "agent/AgentResources.h"
#include "foundation/StringUtil.h"

namespace velostra::agent {

AgentDialogModel::ClickAction AgentDialogModel::OnIconClick(bool dialogVisible) {
    if (dialogVisible) {
        canShow_ = false;
        return ClickAction::Hide;
    }
    return canShow_ ? ClickAction::Show : ClickAction::Nothing;
}

// Each move stores its time, so steady hovering refreshes only once: moves at 1000, 3000 and 6000
// ms give true, false, false, since each gap stays under 4000; a move at 11000 then gives true.
bool AgentDialogModel::OnMouseMove(ULONGLONG nowMs) {
    const bool refresh = !lastMove_ || nowMs - *lastMove_ > TipPauseMs;
    lastMove_ = nowMs;
    return refresh;
}

std::wstring AgentDialogModel::TipText(const std::wstring& currentName) {
    return FormatPrintf(LoadResourceString(IDS_CURRENT_NETWORK).c_str(), currentName.c_str());
}

std::wstring AgentDialogModel::RestoringText(const std::wstring& name) {
    return FormatPrintf(LoadResourceString(IDS_RESTORING).c_str(), name.c_str());
}

std::wstring AgentDialogModel::BalloonTitle() { return LoadResourceString(IDS_BALLOON_TITLE); }

}  // namespace velostra::agent
