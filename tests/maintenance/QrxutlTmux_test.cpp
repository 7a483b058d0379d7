// qrxutl in a real terminal: the menu and label editor rows as the user sees them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/Process.h"
#include "tests/support/Tmux.h"

namespace {

// Goes once through the label editor: menu, change, back to the menu and out. Each step waits for
// a text of the next screen before reading rows, since the utility draws on its own time.
TEST(QrxutlTmuxTest, MenuAndLabelEditorRows) {
    testsupport::TempDir dir;
    testsupport::TmuxSession tmux(QRXUTL_PATH, dir.Path(), 80, 25);
    ASSERT_TRUE(tmux.WaitFor("Please enter your selection:"));
    auto screen = tmux.Screen();
    // Stops the test before the rows below are indexed on a screen that is too short.
    ASSERT_GE(screen.size(), 25u);
    EXPECT_EQ(screen[0], "QRX Utility Program v4.0");
    EXPECT_EQ(screen[1], "");
    EXPECT_EQ(screen[2], "1.  Modify User Label Name");
    EXPECT_EQ(screen[3], "-.  Use the reindex routine in QRX.EXE now.");
    EXPECT_EQ(screen[4], "3.  Repair Damaged Databases (only run this if damaged).");
    EXPECT_EQ(screen[5], "4.  Pack Databases");
    EXPECT_EQ(screen[7], "Q.  Quit");
    EXPECT_EQ(screen[10], "Please enter your selection:");
    EXPECT_EQ(screen[19], "If you have limited memory, read how to");
    EXPECT_EQ(screen[20], "run commands 3 and 4 from the command line.");

    tmux.SendText("1");
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitFor("C.   Change"));
    screen = tmux.Screen();
    EXPECT_EQ(screen[0], "QRX Utility Program v4.0");
    // The new folder holds no QRX.LBL, so the caption shown is the default one.
    EXPECT_EQ(screen[2], "The user defined label is:   USER");
    EXPECT_EQ(screen[4], "C.   Change");
    EXPECT_EQ(screen[6], "Q.   Quit");
    EXPECT_EQ(screen[8], "Please enter your selection:");

    tmux.SendText("c");
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitFor("Change to:"));
    EXPECT_EQ(tmux.Screen()[10], "    Change to:");
    tmux.SendText("Sales tax");
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitFor("The user defined label is:   Sales tax"));

    tmux.SendText("q");
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitFor("1.  Modify User Label Name"));
    // Enter alone, an empty answer, ends the utility from the main menu.
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitExit());
    EXPECT_EQ(tmux.ExitStatus(), 0);
    screen = tmux.Screen();
    // The utility leaves a cleared screen behind, so no row of the menu may remain here.
    for (int row = 0; row < 20; ++row) EXPECT_EQ(screen[row], "") << "row " << row;

    // Opened as binary so that the carriage return in the file is compared too.
    std::ifstream in(dir.Path() / "QRX.LBL", std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "Sales tax\r\n");
}

}  // namespace

namespace {

// A shell script stands in for the pack program, so the failure, its message and its exit status
// are known beforehand.
TEST(QrxutlTmuxTest, AFailedPackShowsWhichStepFailedAndWaitsForAKey) {
    testsupport::TempDir dir;
    {
        // The braces close the script before it is run: Linux refuses to execute a file that is
        // still open for writing.
        std::ofstream script(dir.Path() / "ISAMPACK.EXE");
        script << "#!/bin/sh\necho \"isampack: $1 is damaged\" >&2\nexit 1\n";
    }
    std::filesystem::permissions(dir.Path() / "ISAMPACK.EXE", std::filesystem::perms::owner_all);
    // A backup from an earlier run, which a failed pack must not remove; the last line of the test
    // looks for it.
    std::ofstream(dir.Path() / "stt.bak") << "earlier";
    std::ofstream(dir.Path() / "QRX.DBZ") << "";
    testsupport::TmuxSession tmux(QRXUTL_PATH, dir.Path(), 80, 25);
    ASSERT_TRUE(tmux.WaitFor("Please enter your selection:"));
    tmux.SendText("4");
    tmux.SendKeys({"Enter"});
    // The last line the failure prints, so the script's own message above it is on the screen by
    // then.
    ASSERT_TRUE(tmux.WaitFor("stt.bak kept"));
    auto screen = tmux.Screen();
    EXPECT_EQ(screen[10], "Please enter your selection:  4");
    // The script wrote this to standard error with its first argument in it, so it shows both that
    // the message reaches the screen and which file was passed.
    EXPECT_EQ(screen[11], "isampack: QRX.DBZ is damaged");
    EXPECT_EQ(screen[12], "ISAMPACK.EXE failed on QRX.DBZ (exit status 1) - stt.bak kept.");
    // The message of a successful run must not follow a failure.
    EXPECT_EQ(tmux.ScreenText().find("Complete"), std::string::npos);

    tmux.SendText("x");  // any key goes back to the menu
    tmux.WaitQuiet();
    ASSERT_TRUE(tmux.WaitFor("1.  Modify User Label Name"));
    EXPECT_EQ(tmux.ScreenText().find("stt.bak kept"), std::string::npos);
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitExit());
    EXPECT_EQ(tmux.ExitStatus(), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "stt.bak"));
}

}  // namespace

namespace {

// Ctrl+Z while the utility waits for a key after "Repair Complete . . ." (on row 24): the
// shell has the terminal as the user had it (echo, line editing), and after fg the
// utility is still waiting, for one key without echo and without Enter.
TEST(QrxutlTmuxTest, CtrlZStopsItAndAfterFgItStillWaitsForAKey) {
    testsupport::TempDir dir;
    std::ofstream(dir.Path() / "ISAMREPR.EXE") << "#!/bin/sh\nexit 0\n";
    std::filesystem::permissions(dir.Path() / "ISAMREPR.EXE", std::filesystem::perms::owner_all);
    // The utility is started from an interactive shell, which has the job control that Ctrl+Z and
    // fg need. The prompt is set to a known text so that the test can wait for it.
    testsupport::TmuxSession tmux("env PS1='prompt$ ' sh -i", dir.Path(), 80, 25);
    ASSERT_TRUE(tmux.WaitFor("prompt$"));
    tmux.SendText(QRXUTL_PATH);
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitFor("Please enter your selection:"));
    tmux.SendText("3");
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitFor("Repair Complete . . ."));
    // Rows count from 0 here, so index 23 is row 24 of the terminal.
    EXPECT_EQ(tmux.Screen()[23], "Repair Complete . . .");

    // The terminal modes found while the utility is stopped: echo and line editing must be back on
    // for the shell.
    EXPECT_EQ(tmux.StopAndContinue(), "echo icanon") << tmux.ScreenText();
    tmux.WaitQuiet();
    // The text from the stop is still on the screen. Had the wait ended by itself, the menu would
    // have cleared it.
    EXPECT_NE(tmux.ScreenText().find("modes="), std::string::npos) << "the wait went on";
    // No Enter follows: a single key must be enough, which shows that the utility set its own
    // terminal modes again after fg.
    tmux.SendText("x");
    ASSERT_TRUE(tmux.WaitFor("1.  Modify User Label Name")) << tmux.ScreenText();
    EXPECT_EQ(tmux.ScreenText().find("modes="), std::string::npos);  // the menu's clear screen
    tmux.SendKeys({"Enter"});
    // The shell gives the status of the job it continued, so 0 means that the utility ended
    // normally after the stop.
    tmux.SendText("echo status=$?");
    tmux.SendKeys({"Enter"});
    EXPECT_TRUE(tmux.WaitFor("status=0")) << tmux.ScreenText();
}

}  // namespace

namespace {

// What the two steps did, on the rows below the menu: a database file that is not there
// is named as nothing to repair, and the backups the compaction removed are named.
TEST(QrxutlTmuxTest, TheStepsSayWhatTheySkippedAndRemoved) {
    testsupport::TempDir dir;
    const auto script = [&](const char* name, const char* body) {
        std::ofstream(dir.Path() / name) << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(dir.Path() / name, std::filesystem::perms::owner_all);
    };
    script("ISAMREPR.EXE", "echo \"$1 is sound\"");
    // The second argument is the backup's name. The script creates that file empty, so there is a
    // real backup for the utility to remove afterwards.
    script("ISAMPACK.EXE", "echo \"The file as it was is kept as $2.\"; : > \"$2\"");
    std::ofstream(dir.Path() / "QRX.DBZ") << "";  // and no TAX.DBZ: qrx never ran here
    testsupport::TmuxSession tmux(QRXUTL_PATH, dir.Path(), 80, 25);
    ASSERT_TRUE(tmux.WaitFor("Please enter your selection:"));
    tmux.SendText("3");
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitFor("Repair Complete . . ."));
    auto screen = tmux.Screen();
    EXPECT_EQ(screen[11], "QRX.DBZ is sound");
    EXPECT_EQ(screen[12], "TAX.DBZ not found - nothing to repair.");
    EXPECT_EQ(screen[23], "Repair Complete . . .");

    tmux.SendText("x");
    ASSERT_TRUE(tmux.WaitFor("1.  Modify User Label Name"));
    // Added only after the repair, which had to find it missing; the packing now has both files to
    // work on.
    std::ofstream(dir.Path() / "TAX.DBZ") << "";
    tmux.SendText("4");
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitFor("Packing Complete . . ."));
    screen = tmux.Screen();
    EXPECT_EQ(screen[11], "The file as it was is kept as stt.bak.");
    EXPECT_EQ(screen[12], "The file as it was is kept as tax.bak.");
    // Comes after the messages for both files: the backups go once both have been packed.
    EXPECT_EQ(screen[13], "Backups stt.bak and tax.bak removed.");
    EXPECT_EQ(screen[23], "Packing Complete . . .");
    tmux.SendText("x");
    ASSERT_TRUE(tmux.WaitFor("1.  Modify User Label Name"));
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitExit());
    // Looks in the folder itself, since the message on the screen alone would not prove that the
    // files are gone.
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "stt.bak"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "tax.bak"));
}

}  // namespace
