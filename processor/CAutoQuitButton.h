#pragma once
#include <windows.h>

#include <functional>

#include "platform/ui/Window.h"
#include "processor/Countdown.h"

namespace velostra::ui {

// The restore dialog's owner-drawn Close button with its countdown: while
// counting, the caption shows ": <seconds left>" and the dialog closes when
// the count is out.
class CAutoQuitButton : public Window {
public:
    static constexpr UINT_PTR TimerId = 10;

    // Called when the countdown ran out.
    void SetOnElapsed(std::function<void()> onElapsed) { onElapsed_ = std::move(onElapsed); }
    // The tick length; one second unless a test shortens it.
    void SetInterval(UINT milliseconds) { interval_ = milliseconds; }

    void Start();
    void Stop();
    const processor::Countdown& GetCountdown() const { return countdown_; }

    bool OnDrawItem(const DRAWITEMSTRUCT& item) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    processor::Countdown countdown_;
    std::function<void()> onElapsed_;
    UINT interval_ = 1000;
};

}  // namespace velostra::ui
