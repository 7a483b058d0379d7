// The near list and Distance To as a user reaches them: qrx in a tmux terminal, the Search
// menu opened with the keyboard.

#include <gtest/gtest.h>

#include "tests/lookup/Fixture.h"
#include "tests/support/Process.h"
#include "tests/support/Tmux.h"
#include "zipdb/Coordinates.h"

namespace lookuptest {
namespace {

using testsupport::TmuxSession;

void MakePlaces(const std::filesystem::path& dir) {
    // The database is created under relative names, so the working directory must be the temporary
    // one while this runs; qrx is later started in the same directory.
    testsupport::ScopedChdir in(dir);
    MakeZipDatabase("QRX.DBZ",
                    {
                        {"49085", "MI", "Saint Joseph", "SAINT JOSEPH", "BERRIEN", "269"},
                        {"49022", "MI", "Benton Harbor", "BENTON HARBOR", "BERRIEN", "269"},
                        {"60601", "IL", "Chicago", "CHICAGO", "COOK", "312"},
                    });
    zipdb::WriteCoordinates("QRX.DBZ", {{"49085", {42.064, -86.4783}, 4},
                                        {"49022", {42.1105, -86.4296}, 4},
                                        {"60601", {41.8858, -87.6181}, 4}});
}

// Alt+S, then the item's access key, and the answer typed into its prompt.
void Ask(TmuxSession& qrx, const std::string& item, const std::string& prompt,
         const std::string& answer) {
    qrx.SendKeys({"M-s"});
    // Keys go to a separate process, so each is sent only once the screen shows that the one
    // before has taken effect. A failed ASSERT leaves only Ask; the test itself goes on to its
    // next check.
    ASSERT_TRUE(qrx.WaitFor("Distance To...")) << qrx.ScreenText();
    qrx.SendKeys({item});
    ASSERT_TRUE(qrx.WaitFor(prompt)) << qrx.ScreenText();
    qrx.SendText(answer);
    qrx.SendKeys({"Enter"});
}

TEST(NearTerminal, TheListOpensScrollsShowsTheChosenRowAndClosesWithEscape) {
    testsupport::TempDir dir;
    MakePlaces(dir.Path());
    TmuxSession qrx("'" QRX_BIN "'", dir.Path());
    ASSERT_TRUE(qrx.WaitFor("City/Place:")) << qrx.ScreenText();

    Ask(qrx, "n", "For example:  49085, 25", "49085, 3000");
    // The count includes 49085 itself, at the centre.
    ASSERT_TRUE(qrx.WaitFor("Within 3000 miles of 49085 Saint Joseph, MI: 3 zip codes"))
        << qrx.ScreenText();
    EXPECT_TRUE(qrx.WaitFor("59.8 60601")) << qrx.ScreenText();
    // Rows run from near to far, so End chooses Chicago, at 59.8 miles, and Enter shows it in the
    // main window.
    qrx.SendKeys({"End"});
    qrx.SendKeys({"Enter"});
    // The main window shows CHICAGO now: measured from it.
    Ask(qrx, "d", "Distance to what zip code?", "49085");
    ASSERT_TRUE(qrx.WaitFor("60601 Chicago, IL to 49085 Saint Joseph, MI: 59.8 miles (96.3 km)"))
        << qrx.ScreenText();
    qrx.SendKeys({"Enter"});

    Ask(qrx, "n", "For example:  49085, 25", "49085, 100");
    ASSERT_TRUE(qrx.WaitFor("Within 100 miles")) << qrx.ScreenText();
    qrx.SendKeys({"Down"});
    qrx.SendKeys({"Escape"});
    // Text that should vanish cannot be waited for, so the screen must settle before the checks
    // below.
    qrx.WaitQuiet();
    EXPECT_EQ(qrx.ScreenText().find("Within 100 miles"), std::string::npos) << qrx.ScreenText();
    EXPECT_NE(qrx.ScreenText().find("CHICAGO"), std::string::npos) << qrx.ScreenText();
    // Down had moved to Benton Harbor; Escape must close the list without showing that row's
    // record, leaving CHICAGO.
    EXPECT_EQ(qrx.ScreenText().find("BENTON HARBOR"), std::string::npos) << qrx.ScreenText();
}

}  // namespace
}  // namespace lookuptest
