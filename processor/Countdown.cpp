/*
 * Counts down the Close button's seconds while started: each tick takes one second off, and a tick
 * that finds one second left ends counting and asks to close.
 */
#include "processor/Countdown.h"

namespace velostra::ui::processor {

bool Countdown::Start() {
    if (counting_) {
        return false;
    }
    counting_ = true;
    return true;
}

bool Countdown::Stop() {
    if (!counting_) {
        return false;
    }
    counting_ = false;
    return true;
}

Countdown::Tick Countdown::OnTick() {
    if (!counting_) {
        return Tick::Continue;
    }
    // With 5 seconds, ticks take 5 down to 1 and the fifth tick returns Close.
    if (secondsLeft_ <= 1) {
        counting_ = false;
        return Tick::Close;
    }
    --secondsLeft_;
    return Tick::Continue;
}

std::wstring Countdown::Caption(const std::wstring& text) const {
    if (!counting_) {
        return text;
    }
    return text + L": " + std::to_wstring(secondsLeft_);
}

}  // namespace velostra::ui::processor
