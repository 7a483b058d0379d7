#pragma once
// How often a screen's "Processing:" count is brought up to date: for the first line of
// each file, then at most every Interval while the lines go on (the end of a file shows its
// last count anyway). A count written for every line would cost the terminal more than the
// import itself; a count some twenty times a second looks the same to the eye. The clock is
// only read every LinesPerLook lines, and it is given, so a test can move it.

#include <chrono>

namespace generator {

class ProgressPace {
public:
    using Clock = std::chrono::steady_clock;
    using Now = Clock::time_point (*)();
    static constexpr auto Interval = std::chrono::milliseconds(50);
    static constexpr int LinesPerLook = 64;

    explicit ProgressPace(Now now = Clock::now) : now_(now) {}

    // The next line's count is shown.
    void Restart() { due_ = true; }

    // For every line: whether its count is to be shown now.
    bool Due() {
        if (!due_ && ++sinceLook_ < LinesPerLook) return false;
        sinceLook_ = 0;
        const Clock::time_point now = now_();
        if (!due_ && now - shown_ < Interval) return false;
        due_ = false;
        shown_ = now;
        return true;
    }

private:
    Now now_;
    Clock::time_point shown_{};
    int sinceLook_ = 0;
    bool due_ = true;
};

}  // namespace generator
