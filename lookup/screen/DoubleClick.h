#pragma once
// Tells the second click of a double click from a single click, for a view whose terminal
// reports only presses: a press on the same cell as the one before it, soon enough after it.
// The second click ends the pair, so that a third click is a single one again.

#include <chrono>

namespace screen {

class DoubleClick {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds Interval{500};

    // 2 when the press at (row, column) at `at` makes a double click, else 1.
    int Clicks(int row, int column, Clock::time_point at) {
        const bool second =
            pending_ && row == row_ && column == column_ && at >= at_ && at - at_ <= Interval;
        pending_ = !second;
        row_ = row;
        column_ = column;
        at_ = at;
        return second ? 2 : 1;
    }

private:
    bool pending_ = false;  // the last press may begin a double click
    int row_ = 0, column_ = 0;
    Clock::time_point at_{};
};

}  // namespace screen
