// qrxutl as a user runs it, with its answers piped in and its screen read from a pipe,
// which gets plain lines (the screen's rows and columns are the terminal test's).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <vector>

#include "tests/support/Process.h"
#include "zipdb/tables.h"

namespace {

namespace fs = std::filesystem;

const char* const Title = "QRX Utility Program v4.0";

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) ++n;
    return n;
}

// Drives the utility as a child process and inspects what it printed and what it left in the
// folder. GoogleTest builds a new fixture, and so a new folder, for each test, but the cases
// looped over inside one test share both. Those loops therefore delete leftovers that would change
// the next case.
class QrxutlTest : public ::testing::Test {
protected:
    // The whole input is piped in at once, so it must hold a line or key for every prompt and wait
    // up to the end. The exit status is left to the caller. Standard error is not part of text,
    // and checks for escape sequences must use result.out, because text has already lost them.
    testsupport::ProcessResult Run(const std::string& input) {
        auto result = testsupport::RunProcess(program, {}, dir.Path(), input);
        EXPECT_FALSE(result.timedOut);
        text = testsupport::StripEscapes(result.out);
        return result;
    }
    // Binary mode keeps line ends such as \r\n byte for byte. An existing file is replaced, and
    // the temporary stream closes at the end of the statement, so the content is written before a
    // following Run.
    void Put(const std::string& name, const std::string& content) {
        std::ofstream(dir.Path() / name, std::ios::binary) << content;
    }
    // A file that cannot be opened gives nullopt and an empty file gives "", so comparisons can
    // tell an absent file from an empty one.
    std::optional<std::string> Get(const std::string& name) {
        std::ifstream in(dir.Path() / name, std::ios::binary);
        if (!in) return std::nullopt;
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Owner permissions include execute, without which the utility could not start the script; a
    // file made by Put alone lacks it.
    void Script(const std::string& name, const std::string& body) {
        Put(name, "#!/bin/sh\n" + body + "\n");
        fs::permissions(dir.Path() / name, fs::perms::owner_all);
    }
    testsupport::TempDir dir;
    // The build's qrxutl, beside the build's isamrepr and isampack.
    fs::path program = QRXUTL_PATH;
    std::string text;  // the last run's output without escape sequences
};

// Each row is one complete run. With "2\n\n" the 2 is not accepted, the menu comes up again and
// the empty line ends it, which makes two menus. "1q" ends at once, so a q anywhere in the answer
// outweighs the 1.
TEST_F(QrxutlTest, MenuAnswers) {
    struct Case {
        const char* name;
        const char* input;
        std::size_t menus;  // times the main menu was shown
        bool labelEditor;
    };
    const Case cases[] = {
        {"Enter ends", "\n", 1, false},
        {"q ends", "q\n", 1, false},
        {"Q ends", "Q\n", 1, false},
        {"an answer with q ends", "1q\n", 1, false},
        {"end of input ends", "", 1, false},
        {"2 shows the menu again", "2\n\n", 2, false},
        {"5 shows the menu again", "5\n\n", 2, false},
        {"x shows the menu again", "x\n\n", 2, false},
        {"1 with blanks opens the label editor", " 1 \n\n\n", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = Run(c.input);
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(Count(text, "1.  Modify User Label Name"), c.menus);
        EXPECT_EQ(Count(text, "The user defined label is:"), c.labelEditor ? 1u : 0u);
        // The utility ends with its last line ended, and a pipe gets no cursor sequence.
        ASSERT_FALSE(result.out.empty());
        EXPECT_EQ(result.out.back(), '\n');
        EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
        // Opening the label editor without a change must not create QRX.LBL. This also leaves the
        // folder empty for the next case, so the loop needs no cleanup.
        EXPECT_TRUE(fs::is_empty(dir.Path()));
    }
}

// Compares the complete output, blanks included. The typed answer is shown after the prompt, so
// with a bare Enter the last line ends in the prompt's two blanks.
TEST_F(QrxutlTest, MenuScreenText) {
    Run("\n");
    EXPECT_EQ(text, std::string(Title) +
                        "\n"
                        "If you have limited memory, read how to\n"
                        "run commands 3 and 4 from the command line.\n"
                        "\n"
                        "1.  Modify User Label Name\n"
                        "-.  Use the reindex routine in QRX.EXE now.\n"
                        "3.  Repair Damaged Databases (only run this if damaged).\n"
                        "4.  Pack Databases\n"
                        "\n"
                        "Q.  Quit\n"
                        "\n"
                        "\n"
                        "Please enter your selection:  \n");
}

// Checks both the editor's screen and the exact bytes of QRX.LBL afterwards. A change replaces the
// whole file: "Tax\r\nmore\r\n" becomes "New\r\n", without its second line. Commas matter only in
// typed input, where an unquoted one makes the editor ask again; a caption read from the file is
// shown with its commas and leading blanks.
TEST_F(QrxutlTest, LabelEditor) {
    struct Case {
        const char* name;
        std::optional<std::string> before;  // QRX.LBL before the run; nullopt: absent
        const char* input;                  // after "1" at the main menu
        std::optional<std::string> after;
        const char* shown;  // a line the editor showed
    };
    const Case cases[] = {
        {"missing file shows USER and stays absent", std::nullopt, "\n", std::nullopt,
         "The user defined label is:   USER\n"},
        {"q goes back", "Tax\r\n", "q\n", "Tax\r\n", "The user defined label is:   Tax\n"},
        {"other answers change nothing", "Tax\r\n", "x\n\n", "Tax\r\n", "C.   Change\n"},
        {"C changes", std::nullopt, "C\nSales tax\n\n", "Sales tax\r\n",
         "The user defined label is:   Sales tax\n"},
        {"c works like C", "Tax\r\nmore\r\n", "c\nNew\n\n", "New\r\n",
         "The user defined label is:   New\n"},
        {"blanks around are dropped", std::nullopt, "C\n   Padded   \n\n", "Padded\r\n",
         "The user defined label is:   Padded\n"},
        {"quoted comma is kept", std::nullopt, "C\n\"Tax, local\"\n\n", "Tax, local\r\n",
         "The user defined label is:   Tax, local\n"},
        {"unquoted comma is redone", std::nullopt, "C\nTax, local\nFixed\n\n", "Fixed\r\n",
         "Redo from start\n"},
        {"empty caption is an empty line", "Tax\r\n", "C\n\n\n", "\r\n",
         "The user defined label is:   \n"},
        {"commas and leading blanks are shown whole", "  a, b\r\n", "\n", "  a, b\r\n",
         "The user defined label is:     a, b\n"},
        {"empty file shows an empty caption", "", "\n", "", "The user defined label is:   \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A label written by the case before would otherwise be found by the cases that start
        // without a file.
        fs::remove(dir.Path() / "QRX.LBL");
        if (c.before) Put("QRX.LBL", *c.before);
        // The leading 1 opens the editor, c.input has to leave it again, and the last Enter ends
        // the main menu. For "C changes" the lines are 1, C, Sales tax, an empty one to go back
        // and an empty one to quit.
        const auto result = Run(std::string("1\n") + c.input + "\n");
        EXPECT_EQ(result.exitStatus, 0);
        // Both sides are optionals, so nullopt in the table demands that the file is absent, not
        // merely empty.
        EXPECT_EQ(Get("QRX.LBL"), c.after);
        EXPECT_NE(text.find(c.shown), std::string::npos) << text;
        // One menu at the start and one after the editor, which shows that every way out of the
        // editor leads back to the menu and not out of the program.
        EXPECT_EQ(Count(text, "1.  Modify User Label Name"), 2u);
    }
}

// Something named QRX.LBL that is not a regular file must end the run with an error and stay as it
// was. Opening a FIFO for reading normally blocks until a writer comes, and /dev/zero has no end,
// so a careless read would hang here and trip the timeout check in Run.
TEST_F(QrxutlTest, LabelFilesThatCannotBeRead) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all is needed for the folder case. On a symbolic link it removes the link and
        // leaves its target alone.
        for (const auto& entry : fs::directory_iterator(dir.Path())) fs::remove_all(entry.path());
        c.make(dir.Path() / "QRX.LBL");
        // symlink_status looks at the link itself; following it would report the device behind
        // /dev/zero, and a replaced link could go unnoticed.
        const auto type = fs::symlink_status(dir.Path() / "QRX.LBL").type();
        // The second Enter is the key that the error message waits for. No line for the menu
        // follows, since the program ends there with status 1.
        const auto result = Run("1\n\n");
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_NE(text.find("QRX.LBL: Path/File access error\nPress any key to return to system"),
                  std::string::npos)
            << text;
        EXPECT_EQ(fs::symlink_status(dir.Path() / "QRX.LBL").type(), type);
        // Exactly one entry may remain, so the failed read must not leave another file beside
        // QRX.LBL.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
    }
}

// The caption on the screen is cleaned byte by byte while the file keeps its content. The checks
// on result.out look at the raw bytes, because StripEscapes could hide a sequence that got
// through.
TEST_F(QrxutlTest, ALabelFileOfAnyBytesIsShownSafely) {
    struct Case {
        const char* name;
        std::string content;
        std::string shown;  // after "The user defined label is:   "
    };
    // Control bytes each turn into one question mark: 7f gives the first, and 02, 01 and 1b give
    // the three after ELF. Printable characters stay, so [2J is left as harmless text. The literal
    // is split after \x7f because the E that follows is itself a hex digit and would be read as
    // part of the escape.
    const Case cases[] = {
        {"binary",
         std::string("\x7f"
                     "ELF\x02\x01\x1b[2J\xff\xfe",
                     11) +
             "\r\nrest",
         "?ELF???[2J\xef\xbf\xbd"},  // malformed bytes become U+FFFD
        {"one long line", std::string(10000, 'a'), std::string(4096, 'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put("QRX.LBL", c.content);
        const auto result = Run("1\n\n\n");
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_NE(text.find("The user defined label is:   " + c.shown), std::string::npos) << text;
        EXPECT_EQ(result.out.find("\x1b[2J\xff"), std::string::npos);
        EXPECT_EQ(result.out.find('\xff'), std::string::npos);
        // Showing a caption must not write it back, neither in its cleaned form nor shortened.
        EXPECT_EQ(Get("QRX.LBL"), c.content);
    }
}

// The input opens the editor, chooses C, types the caption, then leaves the editor and the menu
// with one Enter each.
TEST_F(QrxutlTest, ChangeToPromptFollowsTheEditorMenu) {
    Run("1\nC\nNew\n\n\n");
    // The prompt's column shows as its indentation.
    EXPECT_NE(text.find("Please enter your selection:  C\n    Change to:  New\n"),
              std::string::npos);
}

// With neither tool in the current folder nor beside the utility, steps 3 and 4 report it and
// return to the menu with status 0. The second Enter answers the wait after the message and the
// third quits.
TEST_F(QrxutlTest, MissingOutsideProgram) {
    struct Case {
        const char* input;
        const char* message;
    };
    const Case cases[] = {
        {"3\n\n\n",
         "Please enter your selection:  3\n"
         "ISAMREPR.EXE can not be located - repairs not possible.\n"},
        {"4\n\n\n",
         "Please enter your selection:  4\n"
         "ISAMPACK.EXE can not be located - packing not possible.\n"},
    };
    // A qrxutl with no program beside it; a program in a subfolder is not in the current
    // folder.
    testsupport::TempDir alone;
    fs::copy_file(program, alone.Path() / "qrxutl");
    // Run starts whatever program names, so from here on the lone copy is used. The fixture
    // belongs to this test only, so other tests keep the build's path.
    program = alone.Path() / "qrxutl";
    fs::create_directory(dir.Path() / "bin");
    Script("bin/ISAMREPR.EXE", "exit 0");
    Script("bin/ISAMPACK.EXE", "exit 0");
    for (const Case& c : cases) {
        const auto result = Run(c.input);
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        EXPECT_EQ(Count(text, "1.  Modify User Label Name"), 2u);
        EXPECT_EQ(text.find("Complete"), std::string::npos);
    }
}

TEST_F(QrxutlTest, ProgramThatCannotStart) {
    Put("isamrepr.exe", "not a program\n");  // found, but not executable
    // The database has to exist, since a missing one is passed over with a message and the step
    // carries on.
    Put("QRX.DBZ", "");
    // Unlike a program that runs and fails, one that cannot be started ends the whole utility: the
    // second Enter is the awaited key, and status 1 follows without another menu.
    const auto result = Run("3\n\n");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(text.find("Illegal function call\nPress any key to return to system"),
              std::string::npos)
        << text;
}

TEST_F(QrxutlTest, ToolsRunWithTheirArgumentsBelowTheMenu) {
    // Stand-ins that log their command line and leave the backup a compaction leaves.
    Script("ISAMREPR.EXE", "echo \"repair $*\" >> log.txt; echo \"ran repair $*\"");
    // The second argument is the backup's name, and ": >" creates it as an empty file. Without it
    // the packing step would stop with "File not found".
    Script("isampack", "echo \"pack $*\" >> log.txt; : > \"$2\"");
    Put("QRX.DBZ", "");
    Put("TAX.DBZ", "");
    // Both steps in one run: 3, a key after its message, 4, a key after its message, then Enter to
    // quit.
    auto result = Run("3\n\n4\n\n\n");
    EXPECT_EQ(result.exitStatus, 0);
    // Both scripts append to the same log, so it proves the order as well as the arguments:
    // QRX.DBZ before TAX.DBZ in each step, with stt.bak and tax.bak as their backups.
    EXPECT_EQ(Get("log.txt"),
              "repair QRX.DBZ stt.bak\nrepair TAX.DBZ tax.bak\n"
              "pack QRX.DBZ stt.bak\npack TAX.DBZ tax.bak\n");
    EXPECT_NE(text.find("Please enter your selection:  3\nran repair QRX.DBZ stt.bak\n"
                        "ran repair TAX.DBZ tax.bak\n"),
              std::string::npos)
        << text;
    // The message on a line of its own; the 60 blanks that clear its row are no line.
    EXPECT_NE(text.find("ran repair TAX.DBZ tax.bak\nRepair Complete . . .\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.find(std::string(60, ' ')), std::string::npos);
    EXPECT_NE(text.find("Backups stt.bak and tax.bak removed.\nPacking Complete . . ."),
              std::string::npos)
        << text;
    EXPECT_FALSE(fs::exists(dir.Path() / "stt.bak"));
    EXPECT_FALSE(fs::exists(dir.Path() / "tax.bak"));
}

// A nonzero exit status or a signal stops the step before the next database, but the utility
// itself goes back to its menu and ends with status 0. The backup of the database that failed is
// kept; that of one already packed successfully is removed.
TEST_F(QrxutlTest, AFailedProgramStopsTheStepAndKeepsEveryBackup) {
    struct Case {
        const char* name;
        const char* program;
        const char* body;  // after logging its arguments
        const char* input;
        const char* message;
        const char* log;
        bool sttKept;  // an stt.bak of an earlier run
    };
    // Every case ends with a key ("k") and Enter at the menu: the key is taken by the wait
    // after the message, so the menu is shown twice.
    const Case cases[] = {
        {"pack: first run fails", "ISAMPACK.EXE", "exit 3", "4\nk\n\n",
         "ISAMPACK.EXE failed on QRX.DBZ (exit status 3) - stt.bak kept.\n", "QRX.DBZ stt.bak\n",
         true},
        {"pack: first run killed", "isampack", "kill -9 $$", "4\nk\n\n",
         "ISAMPACK.EXE failed on QRX.DBZ (ended by signal 9) - stt.bak kept.\n",
         "QRX.DBZ stt.bak\n", true},
        {"pack: second run fails", "ISAMPACK.EXE", "[ \"$1\" = TAX.DBZ ] && exit 2; exit 0",
         "4\nk\n\n",
         "ISAMPACK.EXE failed on TAX.DBZ (exit status 2) - tax.bak kept.\n"
         "Backup stt.bak removed.\n",
         "QRX.DBZ stt.bak\nTAX.DBZ tax.bak\n", false},
        {"repair: first run fails", "ISAMREPR.EXE", "exit 1", "3\nk\n\n",
         "ISAMREPR.EXE failed on QRX.DBZ (exit status 1) - repairs stopped.\n", "QRX.DBZ stt.bak\n",
         true},
        {"repair: second run killed", "isamrepr", "[ \"$1\" = TAX.DBZ ] && kill -TERM $$; exit 0",
         "3\nk\n\n", "ISAMREPR.EXE failed on TAX.DBZ (ended by signal 15) - repairs stopped.\n",
         "QRX.DBZ stt.bak\nTAX.DBZ tax.bak\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(dir.Path())) fs::remove(entry.path());
        Put("stt.bak", "earlier");
        Put("tax.bak", "earlier");
        Put("QRX.DBZ", "");
        Put("TAX.DBZ", "");
        // Logging comes before the body, so a run that fails or is killed still leaves its line.
        Script(c.program, std::string("echo \"$*\" >> log.txt; ") + c.body);
        const auto result = Run(c.input);
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        EXPECT_EQ(text.find("Complete"), std::string::npos) << text;
        EXPECT_EQ(Count(text, "1.  Modify User Label Name"), 2u) << text;
        EXPECT_EQ(Get("log.txt"), c.log);
        // False only where the QRX.DBZ pack succeeded before the TAX.DBZ one failed: its backup is
        // then no longer needed. The explicit optional gives both branches of the conditional a
        // common type.
        EXPECT_EQ(Get("stt.bak"), c.sttKept ? std::optional<std::string>("earlier") : std::nullopt);
        EXPECT_EQ(Get("tax.bak"), "earlier");
    }
}

// Escape sequences arrive by three ways: the label file, an answer at the menu and a typed
// caption. In each only the control byte is replaced, so "\x1b[31mRed" shows as "?[31mRed".
TEST_F(QrxutlTest, TextsFromFilesAndTypedBytesCarryNoEscapeSequence) {
    Put("QRX.LBL", "Tax\x1b[31mRed\r\n");
    const auto result = Run("1\x1b]0;title\x07\n1\nC\nNew\x1b[5m\n\n\n");
    EXPECT_EQ(result.exitStatus, 0);
    // Searched in the raw output, since text has been through StripEscapes and would pass even if
    // a sequence had been printed.
    for (const char* sequence : {"\x1b[31m", "\x1b]0;", "\x07", "\x1b[5m"}) {
        EXPECT_EQ(result.out.find(sequence), std::string::npos) << sequence;
    }
    EXPECT_NE(text.find("The user defined label is:   Tax?[31mRed\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Change to:  New?[5m\n"), std::string::npos) << text;
    EXPECT_NE(text.find("The user defined label is:   New?[5m\n"), std::string::npos) << text;
    EXPECT_EQ(Get("QRX.LBL"), "New\x1b[5m\r\n");  // the caption itself is kept as typed
}

// Options are handled before any menu appears. Output goes to one stream according to the result:
// help and version to standard output with status 0, complaints to standard error with status 1.
TEST_F(QrxutlTest, CommandLine) {
    struct Case {
        std::vector<std::string> args;
        int exitStatus;
        const char* out;  // part of standard output
        const char* err;  // part of standard error
    };
    const Case cases[] = {
        {{"--help"}, 0, "Exit status: 0 when the user quits, 1 when an error", ""},
        {{"--help"},
         0,
         "looked for in the current folder first, named ISAMREPR.EXE and\n"
         "ISAMPACK.EXE or without the ending, in any case, then beside qrxutl itself",
         ""},
        {{"--version"}, 0, "qrxutl " QRX_VERSION "\n", ""},
        {{"--bogus"},
         1,
         "",
         "qrxutl: unknown option --bogus\nUsage: qrxutl\nTry 'qrxutl --help' for more.\n"},
        {{"QRX.DBZ"}, 1, "", "qrxutl: unexpected argument QRX.DBZ\n"},
        {{"x\x1b[2J"}, 1, "", "qrxutl: unexpected argument x?[2J\n"},
        {{"--help", "x"}, 0, "Usage: qrxutl\n", ""},  // the help ends the reading
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        // Calls RunProcess directly because Run passes no arguments. The piped Enter would end the
        // menu if an argument were wrongly let through to it.
        const auto result = testsupport::RunProcess(QRXUTL_PATH, c.args, dir.Path(), "\n");
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
        if (c.exitStatus != 0) {
            EXPECT_EQ(result.out, "");
        }
        EXPECT_TRUE(fs::is_empty(dir.Path()));
    }
}

// A tool that reports success but leaves no backup file ends the utility with "File not found" and
// status 1. If the first backup is missing, TAX.DBZ is not packed at all, as the single log line
// shows.
TEST_F(QrxutlTest, MissingBackupAfterCompaction) {
    struct Case {
        const char* name;
        const char* leaves;  // the backup files the stand-in leaves, by argument
        const char* log;
    };
    // The folder case has to stay last: its stt.bak folder is not cleared by the loop and would be
    // in the way of a later case. STT.BAK in capitals shows that the backup is looked up without
    // regard to case.
    const Case cases[] = {
        {"first backup missing: no second run", "true", "QRX.DBZ stt.bak\n"},
        {"second backup missing", "[ \"$1\" = QRX.DBZ ] && : > STT.BAK",
         "QRX.DBZ stt.bak\nTAX.DBZ tax.bak\n"},
        {"a folder is no backup file", "mkdir -p stt.bak", "QRX.DBZ stt.bak\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir.Path() / "log.txt");
        Put("QRX.DBZ", "");
        Put("TAX.DBZ", "");
        // The final exit 0 is needed because the test on $1 is false for TAX.DBZ, and the script
        // would otherwise end with that status and count as failed.
        Script("ISAMPACK.EXE", std::string("echo \"$*\" >> log.txt; ") + c.leaves + "; exit 0");
        const auto result = Run("4\n\n");
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_NE(text.find("File not found\nPress any key to return to system"), std::string::npos)
            << text;
        EXPECT_EQ(Get("log.txt"), c.log);
        EXPECT_FALSE(fs::exists(dir.Path() / "STT.BAK"));  // deleted, whatever its case
    }
}

// Only QRX.DBZ is ever created here. In the first case the absent TAX.DBZ is skipped and the step
// still completes; in the second the tool fails before it writes a backup, so the message says
// "packing stopped" instead of naming a file as kept.
TEST_F(QrxutlTest, AMissingDatabaseIsNothingToPackAndNoMissingBackupIsKept) {
    struct Case {
        const char* name;
        const char* body;  // the stand-in, after logging its arguments
        const char* message;
        const char* log;
    };
    const Case cases[] = {
        {"no TAX.DBZ", ": > \"$2\"",
         "TAX.DBZ not found - nothing to pack.\nBackup stt.bak removed.\nPacking Complete . . .",
         "QRX.DBZ stt.bak\n"},
        {"failed before its backup", "exit 3",
         "ISAMPACK.EXE failed on QRX.DBZ (exit status 3) - packing stopped.\n",
         "QRX.DBZ stt.bak\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(dir.Path())) fs::remove(entry.path());
        Put("QRX.DBZ", "");
        Script("ISAMPACK.EXE", std::string("echo \"$*\" >> log.txt; ") + c.body);
        EXPECT_EQ(Run("4\nk\n\n").exitStatus, 0);
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        EXPECT_EQ(text.find("tax.bak"), std::string::npos) << text;
        EXPECT_EQ(Get("log.txt"), c.log);
        // Reached in two ways: the first case deletes the backup after packing, the second never
        // had one.
        EXPECT_FALSE(fs::exists(dir.Path() / "stt.bak"));
    }
    // After the loop text still holds the last case, the failed run.
    EXPECT_EQ(text.find("removed"), std::string::npos) << "no backup was removed";
}

// Real databases, repaired and compacted by the real programs placed in the folder.
class QrxutlDatabaseTest : public QrxutlTest {
protected:
    // Builds both databases with the engine itself, so the real tools get files in their true
    // format. Each starts with 300 rows and ends with 150, the number the packing test expects.
    void SetUp() override {
        // The engine gets bare file names, so the folder must be current. Declared before the
        // engine, this object is destroyed after it, and the folder is still current when the
        // engine goes.
        testsupport::ScopedChdir in(dir.Path());
        zipdb::Engine engine;
        engine.OpenTable("QRX.DBZ", "QRXInfo", 1, zipdb::QRXInfoLayout());
        for (const auto& index : zipdb::QRXInfoIndexes())
            engine.CreateIndex(1, index.name, false, index.columns);
        engine.OpenTable("TAX.DBZ", "TAXinfo", 2, zipdb::TAXinfoLayout());
        engine.CreateIndex(2, "ZipCode", false, {"ZipCode"});
        engine.CreateIndex(2, "TaxNum", false, {"TaxNum"});
        engine.BeginBulk(1);
        engine.BeginBulk(2);
        // Zip codes run from 10000 to 10299 without repeats, while i % 7 gives only the tax
        // numbers 0 to 6, so the TaxNum index holds many equal keys.
        for (int i = 0; i < 300; ++i) {
            zipdb::ZipRecord zip;
            zip.SetZipCode(std::to_string(10000 + i));
            zip.SetState("NY");
            zip.SetCity("City " + std::to_string(i));
            engine.Insert(1, zip);
            zipdb::ExtraRecord extra;
            extra.SetZipCode(zip.ZipCode());
            extra.SetTaxNum(std::to_string(i % 7));
            engine.Insert(2, extra);
        }
        // Half the rows deleted: room for compaction.
        for (int table : {1, 2}) {
            engine.SetIndex(table, table == 1 ? "ZIP" : "ZipCode");
            engine.MoveFirst(table);
            // i counts the rows visited, not the rows left. MoveNext follows a deletion too, so
            // rows 0, 2, 4 up to 298 go, 150 in each table.
            for (int i = 0; !engine.AtEnd(table); ++i) {
                if (i % 2 == 0) engine.Delete(table);
                engine.MoveNext(table);
            }
        }
        // Closed before any test reads the files or starts a tool on them.
        engine.CloseAll();
        fs::create_symlink(ISAMREPR_PATH, dir.Path() / "ISAMREPR.EXE");
        fs::create_symlink(ISAMPACK_PATH, dir.Path() / "isampack");
    }
    // Opens the file in an engine of its own, so the count comes from what is stored on disk after
    // the utility has ended.
    std::int32_t Rows(const char* file, const char* table, const zipdb::Layout& layout) {
        testsupport::ScopedChdir in(dir.Path());
        zipdb::Engine engine;
        engine.OpenTable(file, table, 1, layout);
        return engine.RecordCount(1);
    }
};

// A sound database is only checked: its bytes stay the same and no stt.bak appears. "is sound"
// must come twice, once for each file.
TEST_F(QrxutlDatabaseTest, RepairOfSoundFilesChangesNothing) {
    const auto before = Get("QRX.DBZ");
    const auto result = Run("3\n\n\n");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_NE(text.find("Repair Complete . . ."), std::string::npos);
    EXPECT_EQ(Count(text, "is sound"), 2u) << text;
    EXPECT_EQ(Get("QRX.DBZ"), before);
    EXPECT_FALSE(fs::exists(dir.Path() / "stt.bak"));
}

// Deleting the two links leaves no tool in the current folder, so both steps must fall back to the
// programs in the utility's own folder.
TEST_F(QrxutlDatabaseTest, WithoutACopyHereTheProgramsBesideTheUtilityRun) {
    fs::remove(dir.Path() / "ISAMREPR.EXE");
    fs::remove(dir.Path() / "isampack");
    const auto result = Run("3\n\n4\n\n\n");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_NE(text.find("Repair Complete . . ."), std::string::npos) << text;
    EXPECT_EQ(Count(text, "is sound"), 2u) << text;
    EXPECT_NE(text.find("Packing Complete . . ."), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(dir.Path() / "stt.bak"));
}

TEST_F(QrxutlDatabaseTest, ARefusedPackKeepsTheBackupsAndSaysSo) {
    auto bytes = *Get("QRX.DBZ");
    // The page size is read from the file as two bytes, high byte first: 10 and 00 in hex give 16
    // * 256 + 0 = 4096. The casts to an unsigned type keep a byte of 80 hex or more from turning
    // negative where char is signed.
    const std::size_t pageSize = (std::uint8_t(bytes[16]) << 8) | std::uint8_t(bytes[17]);
    // Overwrites the second page, from pageSize up to twice pageSize. The first page, which holds
    // the size just read, stays intact. The file must be at least two pages long.
    std::fill_n(bytes.begin() + std::ptrdiff_t(pageSize), pageSize, '\x55');
    Put("QRX.DBZ", bytes);
    Put("stt.bak", "earlier");
    Put("tax.bak", "earlier");
    const auto result = Run("4\nk\n\n");
    EXPECT_EQ(result.exitStatus, 0);
    // The tool's own complaint arrives on the utility's standard error, apart from the utility's
    // message in text.
    EXPECT_NE(result.err.find("isampack: QRX.DBZ is damaged"), std::string::npos) << result.err;
    EXPECT_NE(text.find("ISAMPACK.EXE failed on QRX.DBZ (exit status 1) - stt.bak kept.\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Packing Complete"), std::string::npos);
    EXPECT_EQ(Count(text, "1.  Modify User Label Name"), 2u) << text;
    EXPECT_EQ(Get("stt.bak"), "earlier");
    EXPECT_EQ(Get("tax.bak"), "earlier");
    // The damaged database itself must not be altered by the refused pack.
    EXPECT_EQ(Get("QRX.DBZ"), bytes);
}

// In a folder where qrx never ran there is no TAX.DBZ yet; without QRX.DBZ too, nothing
// at all: what is not there is nothing to repair, and the step goes on to its end.
TEST_F(QrxutlDatabaseTest, AMissingDatabaseIsNothingToRepair) {
    struct Case {
        const char* name;
        std::vector<const char*> missing;
        const char* shown;  // from the menu prompt to the end of the step
    };
    const Case cases[] = {
        {"no TAX.DBZ",
         {"TAX.DBZ"},
         "Please enter your selection:  3\n"
         "QRX.DBZ is sound (table QRXInfo); nothing to repair.\n"
         "TAX.DBZ not found - nothing to repair.\n"
         "Repair Complete . . .\n"},
        {"no database file at all",
         {"QRX.DBZ", "TAX.DBZ"},
         "Please enter your selection:  3\n"
         "QRX.DBZ not found - nothing to repair.\n"
         "TAX.DBZ not found - nothing to repair.\n"
         "Repair Complete . . .\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The databases are not rebuilt between cases. The second case finds TAX.DBZ already gone,
        // which fs::remove accepts without an error.
        for (const char* name : c.missing) fs::remove(dir.Path() / name);
        const auto result = Run("3\n\n\n");
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_NE(text.find(c.shown), std::string::npos) << text;
        EXPECT_EQ(result.err, "");
        // Neither the tool nor the utility may create an empty database in place of a missing one.
        for (const char* name : c.missing) EXPECT_FALSE(fs::exists(dir.Path() / name));
        EXPECT_FALSE(fs::exists(dir.Path() / "tax.bak"));
    }
}

TEST_F(QrxutlDatabaseTest, PackingCompactsBothAndDeletesTheBackups) {
    // Taken before the run, since packing replaces the files. Half the rows were deleted in SetUp,
    // so both files must come out strictly smaller.
    const auto qrxSize = fs::file_size(dir.Path() / "QRX.DBZ");
    const auto taxSize = fs::file_size(dir.Path() / "TAX.DBZ");
    const auto result = Run("4\n\n\n");
    EXPECT_EQ(result.exitStatus, 0) << text;
    // isampack says it keeps the backup; the utility then says that it removed it.
    EXPECT_NE(text.find("The file as it was is kept as tax.bak.\n"
                        "Backups stt.bak and tax.bak removed.\n"
                        "Packing Complete . . ."),
              std::string::npos)
        << text;
    EXPECT_LT(fs::file_size(dir.Path() / "QRX.DBZ"), qrxSize);
    EXPECT_LT(fs::file_size(dir.Path() / "TAX.DBZ"), taxSize);
    EXPECT_FALSE(fs::exists(dir.Path() / "stt.bak"));
    EXPECT_FALSE(fs::exists(dir.Path() / "tax.bak"));
    // The 150 rows that SetUp left must survive: a smaller file alone could also mean lost data.
    EXPECT_EQ(Rows("QRX.DBZ", "QRXInfo", zipdb::QRXInfoLayout()), 150);
    EXPECT_EQ(Rows("TAX.DBZ", "TAXinfo", zipdb::TAXinfoLayout()), 150);
}

}  // namespace
