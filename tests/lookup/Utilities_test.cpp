// Quit on a headless view: the question, and what Yes and No do.

#include "lookup/Utilities.h"

#include <gtest/gtest.h>

#include "tests/lookup/Fixture.h"

namespace lookuptest {
namespace {

using lookup::MEMO;
using lookup::QRXInfo;
using lookup::TAXinfo;

struct QuitCase {
    const char* name;
    const char* answer;  // typed into the question; none: the input ends while it waits
    bool ends;
};

class Quit : public ::testing::TestWithParam<QuitCase> {};

TEST_P(Quit, AsksAndEndsOnlyOnYes) {
    Program qrx;
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    qrx.Start();
    qrx.View().PressKey('Q', screen::AltMask);  // the Quit entry of the menu bar
    qrx.View().TypeText(GetParam().answer);
    qrx.Continue();
    if (std::string(GetParam().answer).empty()) {
        EXPECT_TRUE(qrx.OnScreen("        Quit?     ")) << "the question was not on the screen";
        EXPECT_TRUE(qrx.OnScreen("Yes"));
        EXPECT_TRUE(qrx.OnScreen("No"));
    }
    EXPECT_EQ(qrx.App().Quitting(), GetParam().ends);
    for (int table : {QRXInfo, TAXinfo, MEMO}) {
        EXPECT_EQ(qrx.P().engine.IsOpen(table), !GetParam().ends) << "table " << table;
    }
    EXPECT_EQ(qrx.P().exitStatus, 0);
    if (!GetParam().ends) {
        qrx.Key(screen::key::PageDown);
        EXPECT_EQ(qrx.Boxes().zip, "36310");
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, Quit,
                         ::testing::Values(QuitCase{"Yes", "y", true}, QuitCase{"No", "n", false},
                                           QuitCase{"NoAnswer", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lookuptest
