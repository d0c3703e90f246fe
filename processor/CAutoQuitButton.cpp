/*
 * Drives the owner-drawn countdown button. Start and Stop set or kill a window timer and repaint
 * only when the Countdown reports a change. Each tick either repaints the caption or, on the
 * closing tick, kills the timer and calls the elapsed callback. OnDrawItem paints the push-button
 * face with the Countdown's caption centred on it.
 */
#include "processor/CAutoQuitButton.h"

#include <string>

namespace velostra::ui {

void CAutoQuitButton::Start() {
    if (countdown_.Start()) {
        ::SetTimer(GetHandle(), TimerId, interval_, nullptr);
        Invalidate();
    }
}

void CAutoQuitButton::Stop() {
    if (countdown_.Stop()) {
        ::KillTimer(GetHandle(), TimerId);
        Invalidate();
    }
}

LRESULT CAutoQuitButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Only this button's timer is handled here; other timer ids and all other messages go to the
    // default handling.
    if (message == WM_TIMER && wParam == TimerId) {
        if (countdown_.OnTick() == processor::Countdown::Tick::Close) {
            ::KillTimer(GetHandle(), TimerId);
            if (onElapsed_) {
                onElapsed_();
            }
        } else {
            Invalidate();
        }
        return 0;
    }
    return DefaultProc(message, wParam, lParam);
}

bool CAutoQuitButton::OnDrawItem(const DRAWITEMSTRUCT& item) {
    const bool pushed = (item.itemState & ODS_SELECTED) != 0;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    RECT rect = item.rcItem;
    ::DrawFrameControl(item.hDC, &rect, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));

    const std::wstring caption = countdown_.Caption(GetText());
    RECT measure{};
    ::DrawTextW(item.hDC, caption.c_str(), -1, &measure, DT_CALCRECT | DT_SINGLELINE);
    const int width = measure.right - measure.left;
    const int height = measure.bottom - measure.top;
    // Centres the measured caption: a 100-pixel-wide button with a 40-pixel caption gives x = left
    // + 30.
    int x = rect.left + (rect.right - rect.left - width) / 2;
    int y = rect.top + (rect.bottom - rect.top - height) / 2;
    // While pressed, the caption moves one pixel down and right so it sinks with the button face.
    if (pushed) {
        ++x;
        ++y;
    }
    // A transparent background keeps the text from painting over the frame drawn above; the
    // earlier mode is put back afterwards.
    const int oldMode = ::SetBkMode(item.hDC, TRANSPARENT);
    ::DrawStateW(item.hDC, nullptr, nullptr, reinterpret_cast<LPARAM>(caption.c_str()),
                 static_cast<WPARAM>(caption.size()), x, y, width, height,
                 DST_PREFIXTEXT | (disabled ? DSS_DISABLED : DSS_NORMAL));
    ::SetBkMode(item.hDC, oldMode);
    if ((item.itemState & ODS_FOCUS) != 0) {
        // The focus rectangle sits 4 pixels inside the button's edge.
        RECT focus = item.rcItem;
        ::InflateRect(&focus, -4, -4);
        ::DrawFocusRect(item.hDC, &focus);
    }
    return true;
}

}  // namespace velostra::ui
