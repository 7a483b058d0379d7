// qrxgen in a real terminal: the screen rows a user sees.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/generator/ScreenGrid.h"
#include "tests/support/Process.h"
#include "tests/support/Tmux.h"

namespace {

TEST(QrxgenTerminalTest, ScreenRowsFromConfirmationToEnd) {
    testsupport::TempDir dir;
    for (int n = 1; n <= 9; ++n) {
        std::vector<std::string> lines;
        for (int k = 0; k < 3; ++k)
            lines.push_back("1000" + std::to_string(k) + "|NY|New York|New York|New York|212");
        generatortest::WriteDataFile(dir.Path() / ("QRX" + std::to_string(n) + ".DAT"), lines);
    }
    // A shell stays after qrxgen and writes its exit status on the row the cursor was left
    // on, so the last screen is read as qrxgen left it (tmux's own end-of-pane notice
    // would scroll it).
    testsupport::TmuxSession tmux(
        std::string("sh -c \"'") + QRXGEN_PATH + "'; echo status=\\$?; sleep 60\"", dir.Path());
    ASSERT_TRUE(tmux.WaitFor("Type YES in capital letters to run this program."));
    std::vector<std::string> start = tmux.Screen();
    EXPECT_EQ(start[0], "QRX Database Generation Utility v4.0");
    EXPECT_EQ(start[2], "Only run this program to initially create the QRX zip code database.");
    tmux.SendText("YES");
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitFor("status="));
    std::vector<std::string> screen = tmux.Screen();
    ASSERT_GE(screen.size(), 16u);
    SCOPED_TRACE(tmux.ScreenText());
    EXPECT_EQ(screen[0], "Generating the Database - Please Wait . . .");
    EXPECT_EQ(screen[2], "    Importing:  QRX9.DAT");
    EXPECT_EQ(screen[4], "    Flushing buffers . . .");
    EXPECT_EQ(screen[6], "    Generating Zip Index ......... 1 of 6");
    EXPECT_EQ(screen[11], "    Generating Area Code Index ... 6 of 6");
    EXPECT_EQ(screen[13], "    Flushing Buffers ... Please wait . . .");
    EXPECT_EQ(screen[15], "    -- End --");
    EXPECT_EQ(screen[22], "status=0");  // the cursor was left on row 23, column 1
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "QRX.DBZ"));
}

}  // namespace

TEST(QrxgenTerminalTest, QuitKeepsTheOldDatabaseAndSaysSo) {
    testsupport::TempDir dir;
    for (int n = 1; n <= 9; ++n)
        generatortest::WriteDataFile(dir.Path() / ("QRX" + std::to_string(n) + ".DAT"),
                                     {"1000" + std::to_string(n) + "|NY|A|B|C|212"});
    std::ofstream(dir.Path() / "QRX.DBZ") << "old";
    testsupport::TmuxSession tmux(
        std::string("sh -c \"'") + QRXGEN_PATH + "'; echo status=\\$?; sleep 60\"", dir.Path());
    ASSERT_TRUE(tmux.WaitFor("Type YES in capital letters to run this program."));
    // The key typed right after the answer waits until the import polls for it.
    tmux.SendText("YES\rx");
    ASSERT_TRUE(tmux.WaitFor("Quit?"));
    tmux.SendText("y");
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitFor("status="));
    std::vector<std::string> screen = tmux.Screen();
    SCOPED_TRACE(tmux.ScreenText());
    ASSERT_GE(screen.size(), 24u);
    EXPECT_EQ(screen[22], "status=0");  // written over "Quit?  y" from row 23, column 1
    EXPECT_EQ(screen[23], "The old database QRX.DBZ was kept unchanged.");
    std::ifstream in(dir.Path() / "QRX.DBZ");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
}

// Ctrl+Z while the failure report waits for its key: the shell has the terminal as the
// user had it, and after fg qrxgen still waits, for one key without Enter.
TEST(QrxgenTerminalTest, CtrlZStopsItAndAfterFgItStillWaitsForTheKey) {
    testsupport::TempDir dir;  // no data files: "File not found"
    testsupport::TmuxSession tmux("env PS1='prompt$ ' sh -i", dir.Path());
    ASSERT_TRUE(tmux.WaitFor("prompt$"));
    tmux.SendText(QRXGEN_PATH);
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitFor("Type YES in capital letters to run this program."));
    tmux.SendText("YES");
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitFor("Press any key to return to system"));
    EXPECT_EQ(tmux.StopAndContinue(), "echo icanon") << tmux.ScreenText();
    tmux.WaitQuiet();
    auto lastRow = [&tmux] {
        std::vector<std::string> rows = tmux.Screen();
        while (!rows.empty() && rows.back().empty()) rows.pop_back();
        return rows.empty() ? std::string() : rows.back();
    };
    EXPECT_NE(lastRow(), "prompt$") << "the wait went on";
    tmux.SendText("x");  // the key alone ends the wait: the shell's prompt comes back
    for (int i = 0; i < 250 && lastRow() != "prompt$"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(lastRow(), "prompt$") << tmux.ScreenText();
    tmux.SendText("echo status=$?");
    tmux.SendKeys({"Enter"});
    EXPECT_TRUE(tmux.WaitFor("status=1")) << tmux.ScreenText();
}
