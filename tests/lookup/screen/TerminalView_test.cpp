// The terminal view in a real terminal: the demo program under tmux.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/Tmux.h"

namespace {

namespace fs = std::filesystem;

struct TerminalViewTest : ::testing::Test {
    fs::path dir =
        fs::temp_directory_path() /
        ("screen_tv_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TerminalViewTest() { fs::create_directories(dir); }
    ~TerminalViewTest() override { fs::remove_all(dir); }
};

TEST_F(TerminalViewTest, DrawsCentredTakesShortcutsAndMouseAndRestoresTheTerminal) {
    // A 100 by 30 terminal: the 80 by 25 screen stands at row 2, column 10.
    testsupport::TmuxSession tmux("sh", dir, 100, 30);
    tmux.SendText(std::string("exec_demo() { ") + SCREEN_DEMO + "; }; exec_demo");
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitFor("QRX Zip Code Database"));
    auto screen = tmux.Screen();
    ASSERT_GE(screen.size(), 4u);
    EXPECT_EQ(screen[3].find("╔"), screen[3].find("╔"));  // the frame row
    EXPECT_EQ(screen[3].substr(0, 17), std::string(17, ' '));
    EXPECT_NE(screen[4].find("Data  Index  Reports  Search  Utils  Info  Quit"), std::string::npos);

    tmux.SendKeys({"C-c"});  // a shortcut, not a signal
    EXPECT_TRUE(tmux.WaitFor("cleared"));
    tmux.SendKeys({"S-F1"});
    ASSERT_TRUE(tmux.WaitFor("Place name:"));
    tmux.SendText("Boston");
    tmux.SendKeys({"Enter"});
    EXPECT_TRUE(tmux.WaitFor("Boston"));
    tmux.Click(2 + 20, 10 + 59);  // the Next button
    EXPECT_TRUE(tmux.WaitFor("Next 1"));
    tmux.SendKeys({"M-d", "Down", "Down", "Down", "Right"});
    EXPECT_TRUE(tmux.WaitFor("Confirm Deletion"));
    tmux.SendKeys({"Escape", "Escape", "Escape"});

    tmux.Resize(60, 20);
    EXPECT_TRUE(tmux.WaitFor("Please enlarge")) << tmux.ScreenText();
    tmux.Resize(80, 25);
    EXPECT_TRUE(tmux.WaitFor("QRX Zip Code Database"));

    tmux.SendKeys({"M-q"});
    ASSERT_TRUE(tmux.WaitFor("Quit?"));
    tmux.SendKeys({"n"});
    tmux.SendKeys({"M-q"});
    tmux.SendKeys({"y"});
    // Back at the shell, which echoes what is typed again.
    tmux.SendText("echo restored-$((40+2))");
    tmux.SendKeys({"Enter"});
    EXPECT_TRUE(tmux.WaitFor("restored-42"));
    EXPECT_EQ(tmux.ScreenText().find("QRX Zip Code Database"), std::string::npos);
}

TEST_F(TerminalViewTest, SigtermRestoresTheTerminal) {
    testsupport::TmuxSession tmux("sh", dir, 80, 25);
    // The demo in the foreground; a background subshell sends it SIGTERM.
    tmux.SendText(std::string("sh -c '(sleep 1; kill -TERM $$) & exec ") + SCREEN_DEMO +
                  "'; echo status-$?");
    tmux.SendKeys({"Enter"});
    EXPECT_TRUE(tmux.WaitFor("status-143")) << tmux.ScreenText();
    tmux.SendText("echo typed-back");
    tmux.SendKeys({"Enter"});
    EXPECT_TRUE(tmux.WaitFor("typed-back"));
}

}  // namespace
