#pragma once
#include <string>

namespace velostra::ui::processor {

// The Close button's countdown after a fully successful run: the caption
// counts the seconds left and the dialog closes when one second was left at a
// tick. A stopped countdown keeps its seconds and is not restarted by the
// dialog.
class Countdown {
public:
    explicit Countdown(int seconds = 5) : secondsLeft_(seconds) {}

    // True when this call started it (the caller starts its one-second timer).
    bool Start();
    // True when it was counting (the caller kills its timer).
    bool Stop();

    enum class Tick { Continue, Close };
    // One timer tick.
    Tick OnTick();

    bool IsCounting() const { return counting_; }
    int GetSecondsLeft() const { return secondsLeft_; }
    // The button caption: the text, and ": <seconds>" while counting.
    std::wstring Caption(const std::wstring& text) const;

private:
    int secondsLeft_;
    bool counting_ = false;
};

}  // namespace velostra::ui::processor
