/*
 * Feeds timed presses to a fresh DoubleClick for each table row and compares the returned counts,
 * on a clock value the test advances itself, so that nothing sleeps and the limit is hit to the
 * millisecond.
 */
#include "lookup/screen/DoubleClick.h"

#include <gtest/gtest.h>

#include <vector>

namespace screen {
namespace {

using std::chrono::milliseconds;

struct Press {
    int row, column;
    int afterMs;  // since the press before
};

struct DoubleClickCase {
    const char* name;
    std::vector<Press> presses;
    std::vector<int> clicks;
};

void PrintTo(const DoubleClickCase& c, std::ostream* os) { *os << c.name; }

class DoubleClickTest : public ::testing::TestWithParam<DoubleClickCase> {};

TEST_P(DoubleClickTest, CountsThePressesOfADoubleClick) {
    DoubleClick detector;
    DoubleClick::Clock::time_point at{};
    std::vector<int> clicks;
    for (const Press& p : GetParam().presses) {
        at += milliseconds(p.afterMs);
        clicks.push_back(detector.Clicks(p.row, p.column, at));
    }
    EXPECT_EQ(clicks, GetParam().clicks);
}

// A press on the same cell 500 ms after the last still makes 2, and 501 ms starts again at 1. A
// changed column or row alone also starts again; after a 2 the count goes back to 1, not on to 3.
INSTANTIATE_TEST_SUITE_P(
    Presses, DoubleClickTest,
    ::testing::Values(DoubleClickCase{"TwoQuickOnOneCell", {{5, 5, 1000}, {5, 5, 200}}, {1, 2}},
                      DoubleClickCase{"AtTheInterval", {{5, 5, 1000}, {5, 5, 500}}, {1, 2}},
                      DoubleClickCase{"TooSlow", {{5, 5, 1000}, {5, 5, 501}}, {1, 1}},
                      DoubleClickCase{
                          "AnotherCell", {{5, 5, 1000}, {5, 6, 100}, {6, 6, 100}}, {1, 1, 1}},
                      DoubleClickCase{"AThirdStartsAnew",
                                      {{5, 5, 1000}, {5, 5, 100}, {5, 5, 100}, {5, 5, 100}},
                                      {1, 2, 1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace screen
