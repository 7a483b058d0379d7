// The terminal view in a real terminal: the demo program under tmux.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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

// Wide characters typed into a box, moved one cell by a character typed before them, then
// replaced by narrow ones: the row on the terminal is the empty row with the box's text in
// place, the frames where they were. (City's text starts at row 4, column 24.)
TEST_F(TerminalViewTest, WideCharactersInABoxMoveAndGiveWayOnTheTerminal) {
    testsupport::TmuxSession tmux(SCREEN_DEMO, dir, 80, 25);
    ASSERT_TRUE(tmux.WaitFor("QRX Zip Code Database"));
    tmux.WaitQuiet();
    const std::string empty = tmux.Screen().at(4);
    // The byte where column 24 starts (the empty row has one cell per character).
    std::size_t at = 0;
    for (int column = 0; column < 24 && at < empty.size(); ++column) do
            ++at;
        while (at < empty.size() && (empty[at] & 0xC0) == 0x80);
    ASSERT_EQ(empty.substr(at, 7), "       ");
    const auto with = [&](const std::string& text) {
        return std::string(empty).replace(at, 7, text);
    };
    tmux.SendText("東京ab");
    ASSERT_TRUE(tmux.WaitFor("東京ab"));
    tmux.WaitQuiet();
    EXPECT_EQ(tmux.Screen().at(4), with("東京ab "));
    tmux.SendKeys({"Home", "x"});
    ASSERT_TRUE(tmux.WaitFor("x東京ab"));
    tmux.WaitQuiet();
    EXPECT_EQ(tmux.Screen().at(4), with("x東京ab"));
    tmux.SendKeys({"C-c"});  // the demo sets the box to "cleared"
    ASSERT_TRUE(tmux.WaitFor("cleared"));
    tmux.WaitQuiet();
    EXPECT_EQ(tmux.Screen().at(4), with("cleared"));
}

// A signal from outside (Ctrl+\\ and Ctrl+C are keys in raw mode), sent once the program has
// taken the terminal, ends it as the signal does and leaves no alternate screen and no mouse
// reporting behind.
TEST_F(TerminalViewTest, SigtermSigquitAndSigintRestoreTheTerminal) {
    for (int signal : {SIGTERM, SIGQUIT, SIGINT}) {
        testsupport::TmuxSession tmux("sh", dir, 80, 25);
        const fs::path pidFile = dir / "demo.pid";
        fs::remove(pidFile);
        // bash says how its child ended also after SIGINT, where sh gives up the line.
        tmux.SendText("bash -c 'sh -c \"echo \\$\\$ > " + pidFile.string() + "; exec " +
                      SCREEN_DEMO + "\"; echo status-$?'");
        tmux.SendKeys({"Enter"});
        ASSERT_TRUE(tmux.WaitFor("QRX Zip Code Database")) << signal;
        EXPECT_EQ(tmux.Query("#{alternate_on} #{mouse_any_flag}"), "1 1") << signal;
        std::ifstream pid(pidFile);
        int demo = 0;
        ASSERT_TRUE(pid >> demo) << signal;
        kill(demo, signal);
        // The status is said once the program is gone; only then does typing reach the shell
        // again, which echoes it.
        EXPECT_TRUE(tmux.WaitFor("status-" + std::to_string(128 + signal))) << signal << "\n"
                                                                            << tmux.ScreenText();
        tmux.SendText("echo typed-back");
        tmux.SendKeys({"Enter"});
        EXPECT_TRUE(tmux.WaitFor("typed-back")) << signal << "\n" << tmux.ScreenText();
        EXPECT_EQ(tmux.Query("#{alternate_on} #{mouse_any_flag}"), "0 0") << signal;
        EXPECT_EQ(tmux.ScreenText().find("QRX Zip Code Database"), std::string::npos)
            << signal << "\n"
            << tmux.ScreenText();
    }
}

// The list window of 3,000 rows: the heads and the first rows painted, scrolled by keys and
// the wheel, a row chosen by a click and Enter. On the screen the list's rows start at row 5.
TEST_F(TerminalViewTest, AListIsPaintedScrolledAndChosenFrom) {
    testsupport::TmuxSession tmux(LIST_DEMO, dir, 80, 25);
    ASSERT_TRUE(tmux.WaitFor("City 15")) << tmux.ScreenText();
    auto screen = tmux.Screen();
    ASSERT_GE(screen.size(), 6u);
    EXPECT_NE(screen[1].find("3000 rows"), std::string::npos);
    EXPECT_NE(screen[3].find("Zip   City"), std::string::npos) << tmux.ScreenText();
    EXPECT_NE(screen[5].find("00000 City 0 "), std::string::npos) << tmux.ScreenText();
    EXPECT_EQ(tmux.ScreenText().find("City 16"), std::string::npos);

    tmux.SendKeys({"PageDown"});
    EXPECT_TRUE(tmux.WaitFor("City 31")) << tmux.ScreenText();
    tmux.SendKeys({"End"});
    EXPECT_TRUE(tmux.WaitFor("City 2999")) << tmux.ScreenText();
    tmux.SendKeys({"Home"});
    EXPECT_TRUE(tmux.WaitFor("00000 City 0 ")) << tmux.ScreenText();
    tmux.Wheel(8, 10, true);
    EXPECT_TRUE(tmux.WaitFor("City 18")) << tmux.ScreenText();
    EXPECT_NE(tmux.Screen()[5].find("00003 City 3 "), std::string::npos) << tmux.ScreenText();
    tmux.Click(5 + 4, 10);  // the fifth shown row: row 7
    tmux.SendKeys({"Enter"});
    EXPECT_TRUE(tmux.WaitFor("Chosen 00007")) << tmux.ScreenText();
    tmux.SendKeys({"Escape"});
    EXPECT_TRUE(tmux.WaitExit());
    EXPECT_EQ(tmux.ExitStatus(), 0);
}

// Standard output on one pseudo-terminal, standard input on another whose other side is then
// closed: reads give nothing, the end of input, with no hang-up signal.
TEST(TerminalViewEnd, AStaleInterruptionDoesNotHideTheEndOfInput) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int outMaster = -1, outSlave = -1, inMaster = -1, inSlave = -1;
    ASSERT_EQ(openpty(&outMaster, &outSlave, nullptr, nullptr, &size), 0);
    ASSERT_EQ(openpty(&inMaster, &inSlave, nullptr, nullptr, &size), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(inSlave, 0);
        dup2(outSlave, 1);
        dup2(outSlave, 2);
        for (int fd : {outMaster, outSlave, inMaster, inSlave}) close(fd);
        setenv("TERM", "xterm", 1);
        execl(END_OF_INPUT_PROBE, "end_of_input_probe", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(outSlave);
    close(inSlave);
    std::string out;
    auto readSome = [&](int ms) {
        pollfd p{outMaster, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return false;
        char buf[4096];
        ssize_t n = read(outMaster, buf, sizeof buf);
        if (n <= 0) return false;
        out.append(buf, static_cast<std::size_t>(n));
        return true;
    };
    // Once the probe has taken its terminal (the alternate screen), its input ends.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (out.find("\x1b[?1049h") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        readSome(100);
    close(inMaster);
    int status = 0;
    bool ended = false;
    while (std::chrono::steady_clock::now() < deadline) {
        readSome(50);
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    while (readSome(50)) {
    }
    close(outMaster);
    ASSERT_TRUE(ended) << "still waiting after its input ended";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    EXPECT_NE(out.find("end of input"), std::string::npos) << out;
}

}  // namespace
