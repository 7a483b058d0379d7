#include "generator/ProgressPace.h"

#include <gtest/gtest.h>

#include <vector>

namespace generator {
namespace {

// The clock the pace reads: moved by the test only.
ProgressPace::Clock::time_point fakeNow{};
ProgressPace::Clock::time_point FakeNow() { return fakeNow; }

// The lines (from 1) of `lines` calls to Due whose counts are shown, the clock moving
// `step` per line.
std::vector<int> ShownLines(ProgressPace& pace, int lines, std::chrono::microseconds step) {
    std::vector<int> shown;
    for (int line = 1; line <= lines; ++line) {
        fakeNow += step;
        if (pace.Due()) shown.push_back(line);
    }
    return shown;
}

TEST(ProgressPaceTest, FirstLineThenOneCountPerIntervalAtAClockLook) {
    ProgressPace pace(FakeNow);
    // A line every millisecond: the clock is read every 64 lines, and 64 ms have passed
    // by then, which is more than the interval.
    EXPECT_EQ(ShownLines(pace, 200, std::chrono::milliseconds(1)),
              (std::vector<int>{1, 65, 129, 193}));
}

TEST(ProgressPaceTest, FastLinesWaitForTheInterval) {
    ProgressPace pace(FakeNow);
    // 10 µs a line: 50 ms are 5,000 lines, the first look after them at line 5,057.
    const std::vector<int> shown = ShownLines(pace, 12000, std::chrono::microseconds(10));
    EXPECT_EQ(shown, (std::vector<int>{1, 5057, 10113}));
}

TEST(ProgressPaceTest, RestartShowsTheNextLine) {
    ProgressPace pace(FakeNow);
    EXPECT_EQ(ShownLines(pace, 3, std::chrono::microseconds(1)), (std::vector<int>{1}));
    pace.Restart();  // a new file
    EXPECT_EQ(ShownLines(pace, 3, std::chrono::microseconds(1)), (std::vector<int>{1}));
}

}  // namespace
}  // namespace generator
