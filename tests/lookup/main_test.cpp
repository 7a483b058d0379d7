// qrx as a user runs it: the real program in a tmux terminal, and its command-line options.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

#include "base/CellWidth.h"
#include "tests/lookup/Fixture.h"
#include "tests/lookup/TerminalCells.h"
#include "tests/support/Process.h"
#include "tests/support/Tmux.h"

namespace lookuptest {
namespace {

using testsupport::RunProcess;
using testsupport::TempDir;
using testsupport::TmuxSession;

const std::filesystem::path kQrx = QRX_BIN;

// A terminal of `columns` by `rows` running qrx in a folder holding the five places.
class Terminal {
public:
    explicit Terminal(int columns = 80, int rows = 25, const std::string& command = "")
        : dRow_((rows - 25) / 2), dColumn_((columns - 80) / 2) {
        {
            testsupport::ScopedChdir in(dir_.Path());
            MakeZipDatabase("QRX.DBZ", FivePlaces());
            AddExtra("TAX.DBZ", "36310", "4.5%", "Henry county seat");
        }
        session_ = std::make_unique<TmuxSession>(command.empty() ? kQrx.string() : command,
                                                 dir_.Path(), columns, rows);
    }

    TmuxSession& S() { return *session_; }
    const std::filesystem::path& Dir() const { return dir_.Path(); }

    // Waits until the cell shows `text` (trailing blanks dropped; "" for an empty cell).
    bool WaitCell(Cell c, const std::string& text) {
        return lookuptest::WaitCell(*session_, c, text, dRow_, dColumn_);
    }
    std::string At(Cell c) { return TextAt(session_->Screen(), c, dRow_, dColumn_); }

private:
    TempDir dir_;
    int dRow_, dColumn_;
    std::unique_ptr<TmuxSession> session_;
};

TEST(QrxTerminal, ShowsTheFirstRecordInCityOrderWithItsIndex) {
    Terminal t;
    ASSERT_TRUE(t.WaitCell(kCity, "ABBEVILLE")) << t.S().ScreenText();
    EXPECT_EQ(t.At(kZip), "29620");
    EXPECT_EQ(t.At(kIndex), "City");
    EXPECT_EQ(t.At(kStatus), "");
    EXPECT_NE(t.S().ScreenText().find("City/Place:"), std::string::npos);
}

TEST(QrxTerminal, PagesWithTheKeysAndShowsEofAfterTheLast) {
    Terminal t;
    ASSERT_TRUE(t.WaitCell(kZip, "29620")) << t.S().ScreenText();
    struct Step {
        const char* key;
        const char* zip;
        const char* status;
    };
    for (const Step& s : std::vector<Step>{{"PageDown", "36310", ""},
                                           {"PageDown", "02127", ""},
                                           {"PageUp", "36310", ""},
                                           {"End", "43701", ""},
                                           {"PageDown", "", "EOF"},
                                           {"PageUp", "43701", ""},
                                           {"Home", "29620", ""},
                                           {"Up", "", "BOF"},
                                           {"Down", "29620", ""}}) {
        t.S().SendKeys({s.key});
        EXPECT_TRUE(t.WaitCell(kZip, s.zip) && t.WaitCell(kStatus, s.status))
            << s.key << " should show '" << s.zip << "' and '" << s.status << "'\n"
            << t.S().ScreenText();
    }
}

TEST(QrxTerminal, IndexZipFromTheMenuOpenedWithTheKeyboard) {
    Terminal t;
    ASSERT_TRUE(t.WaitCell(kZip, "29620")) << t.S().ScreenText();
    t.S().SendKeys({"PageDown"});
    ASSERT_TRUE(t.WaitCell(kZip, "36310"));
    t.S().SendKeys({"M-i"});
    ASSERT_TRUE(t.S().WaitFor("Zip")) << t.S().ScreenText();
    t.S().SendKeys({"z"});
    EXPECT_TRUE(t.WaitCell(kIndex, "ZIP")) << t.S().ScreenText();
    EXPECT_EQ(t.At(kZip), "36310");  // the window keeps its record
    t.S().SendKeys({"End"});
    EXPECT_TRUE(t.WaitCell(kZip, "43701")) << t.S().ScreenText();

    t.S().SendKeys({"F10"});  // the menu bar from F10, then the Index menu's access key
    t.S().WaitQuiet();
    t.S().SendKeys({"i"});
    t.S().WaitQuiet();
    t.S().SendKeys({"c"});
    EXPECT_TRUE(t.WaitCell(kIndex, "City")) << t.S().ScreenText();
}

TEST(QrxTerminal, CtrlNAndCtrlPAndAMouseClickOnNext) {
    Terminal t;
    ASSERT_TRUE(t.WaitCell(kZip, "29620")) << t.S().ScreenText();
    t.S().SendKeys({"C-n"});
    EXPECT_TRUE(t.WaitCell(kZip, "36310")) << t.S().ScreenText();
    t.S().SendKeys({"C-n"});
    EXPECT_TRUE(t.WaitCell(kZip, "02127")) << t.S().ScreenText();
    t.S().SendKeys({"C-p"});
    EXPECT_TRUE(t.WaitCell(kZip, "36310")) << t.S().ScreenText();
    t.S().Click(kNext.row, kNext.column);
    EXPECT_TRUE(t.WaitCell(kZip, "02127")) << t.S().ScreenText();
}

TEST(QrxTerminal, QuitAnsweredYesLeavesACleanShellPrompt) {
    Terminal t(80, 25, "env PS1='prompt$ ' sh -i");
    ASSERT_TRUE(t.S().WaitFor("prompt$")) << t.S().ScreenText();
    t.S().SendText(kQrx.string() + "; echo status=$?");
    t.S().SendKeys({"Enter"});
    ASSERT_TRUE(t.WaitCell(kZip, "29620")) << t.S().ScreenText();
    t.S().SendKeys({"M-q"});
    ASSERT_TRUE(t.S().WaitFor("Quit?")) << t.S().ScreenText();
    t.S().SendKeys({"y"});
    ASSERT_TRUE(t.S().WaitFor("status=0")) << t.S().ScreenText();
    t.S().WaitQuiet();
    std::string screen = t.S().ScreenText();
    EXPECT_EQ(screen.find("Zip Code:"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Quit?"), std::string::npos) << screen;
    auto rows = t.S().Screen();
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), "prompt$") << screen;
}

// The user field as Tab reaches it takes what is typed, and a move away from the typing asks
// first: Cancel keeps it, No drops it.
TEST(QrxTerminal, TheUserFieldTakesTypingAndAMoveAwayAsksToStoreIt) {
    Terminal t;
    ASSERT_TRUE(t.WaitCell(kZip, "29620")) << t.S().ScreenText();
    t.S().SendKeys({"PageDown"});
    ASSERT_TRUE(t.WaitCell(kTax, "4.5%")) << t.S().ScreenText();
    for (int i = 0; i < 6; ++i) t.S().SendKeys({"Tab"});  // txtCity to txtTax
    t.S().SendKeys({"Left"});
    t.S().SendText("Z");
    ASSERT_TRUE(t.WaitCell(kTax, "Z4.5%")) << t.S().ScreenText();
    t.S().SendKeys({"PageDown"});
    ASSERT_TRUE(t.S().WaitFor("Store the changes to 36310 ABBEVILLE, AL?")) << t.S().ScreenText();
    t.S().SendKeys({"c"});
    t.S().SendText("!");  // the box still has the focus and the typing
    ASSERT_TRUE(t.WaitCell(kTax, "Z!4.5%")) << t.S().ScreenText();
    EXPECT_EQ(t.At(kZip), "36310");
    t.S().SendKeys({"PageDown"});
    ASSERT_TRUE(t.S().WaitFor("Store the changes to 36310 ABBEVILLE, AL?")) << t.S().ScreenText();
    t.S().SendKeys({"n"});
    ASSERT_TRUE(t.WaitCell(kZip, "02127")) << t.S().ScreenText();
    t.S().SendKeys({"PageUp"});
    EXPECT_TRUE(t.WaitCell(kTax, "4.5%")) << t.S().ScreenText();
}

// Add of the record shown stores nothing twice, and the memo window of a record no longer on
// the screen names it.
TEST(QrxTerminal, AddTwiceAddsNothingAndTheMemoCaptionNamesItsRecord) {
    Terminal t;
    ASSERT_TRUE(t.WaitCell(kZip, "29620")) << t.S().ScreenText();
    t.S().SendKeys({"C-a"});
    ASSERT_TRUE(t.S().WaitFor("is already stored exactly as")) << t.S().ScreenText();
    t.S().SendKeys({"Enter"});
    t.S().SendKeys({"M-d"});
    ASSERT_TRUE(t.S().WaitFor("Ctrl+A")) << t.S().ScreenText();
    t.S().SendKeys({"r"});
    ASSERT_TRUE(t.S().WaitFor("5 zipcode records")) << t.S().ScreenText();
    t.S().SendKeys({"Enter"});
    t.S().SendKeys({"End", "Down"});
    ASSERT_TRUE(t.WaitCell(kStatus, "EOF")) << t.S().ScreenText();
    t.S().SendKeys({"M-m"});
    EXPECT_TRUE(t.S().WaitFor(" Memo - 43701-1234 ZANESVILLE, OH ")) << t.S().ScreenText();
}

// A screen read with its attributes: each cell '#' in reverse video, '.' otherwise, and
// whether any colour was set.
struct Attributes {
    std::vector<std::string> reverse;
    bool colour = false;
};
Attributes ReadAttributes(const std::string& capture) {
    Attributes a;
    std::string row;
    bool reverse = false;
    for (std::size_t i = 0; i < capture.size(); ++i) {
        const char c = capture[i];
        if (c == '\x1b' && i + 1 < capture.size() && capture[i + 1] == '[') {
            const std::size_t end = capture.find_first_not_of("0123456789;", i + 2);
            if (end == std::string::npos) break;
            if (capture[end] == 'm') {
                std::stringstream parameters(capture.substr(i + 2, end - i - 2));
                std::string p;
                bool any = false;
                while (std::getline(parameters, p, ';')) {
                    any = true;
                    const int n = p.empty() ? 0 : std::stoi(p);
                    if (n == 0 || n == 27) reverse = false;
                    if (n == 7) reverse = true;
                    if ((n >= 30 && n <= 38) || (n >= 40 && n <= 48) || (n >= 90 && n <= 107))
                        a.colour = true;
                }
                if (!any) reverse = false;
            }
            i = end;
        } else if (c == '\n') {
            a.reverse.push_back(row);
            row.clear();
        } else if ((c & 0xC0) != 0x80) {  // a character's first byte: one cell
            row += reverse ? '#' : '.';
        }
    }
    return a;
}

// NO_COLOR with any value but the empty text: no colour at all, and the index label, the
// open menu's entry and its highlighted item stay visible in reverse video.
TEST(QrxTerminal, NoColorDrawsWithoutColoursInReverseVideo) {
    struct Case {
        const char* env;
        bool colours;
    } const cases[] = {
        {"env -u NO_COLOR", true}, {"env NO_COLOR=1", false}, {"env NO_COLOR=", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env);
        Terminal t(80, 25, std::string(c.env) + " " + kQrx.string());
        ASSERT_TRUE(t.WaitCell(kZip, "29620")) << t.S().ScreenText();
        t.S().SendKeys({"M-d"});
        ASSERT_TRUE(t.S().WaitFor("Ctrl+A")) << t.S().ScreenText();
        const Attributes a = ReadAttributes(t.S().ScreenWithAttributes());
        EXPECT_EQ(a.colour, c.colours);
        if (c.colours) continue;
        ASSERT_GT(a.reverse.size(), std::size_t(kIndex.row));
        const auto reversed = [&a](int row, int column, std::size_t length) {
            return a.reverse[std::size_t(row)].substr(std::size_t(column), length) ==
                   std::string(length, '#');
        };
        EXPECT_TRUE(reversed(kIndex.row, kIndex.column, kIndex.length));
        // frmMain's menu bar is on screen row 2, its Data menu's first item on row 4.
        EXPECT_TRUE(reversed(2, 9, 6)) << "the Data entry";
        EXPECT_TRUE(reversed(4, 9, 10)) << "its first item";
        EXPECT_EQ(a.reverse[5].substr(9, 10), std::string(10, '.')) << "the second item";
    }
}

// A terminal type qrx cannot use is named in the message, with what to do about it; the
// name reaches the terminal without its control characters.
TEST(QrxTerminal, ATerminalTypeItCannotUseIsNamed) {
    const std::string fix = "; set TERM to your terminal, for example xterm";
    struct Case {
        const char* term;  // as the shell sets it
        std::string message;
    } const cases[] = {
        {"vt999", "qrx: unknown terminal type \"vt999\"" + fix},
        {"''", "qrx: TERM is not set" + fix},
        {"dumb", "qrx: the terminal type \"dumb\" cannot show a full screen" + fix},
        {"\"$(printf 'vt\\033[2J')\"", "qrx: unknown terminal type \"vt?[2J\"" + fix},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        TempDir dir;
        WriteFile(dir.Path() / "run.sh", "TERM=" + std::string(c.term) + " '" + kQrx.string() +
                                             "'; echo status=$?; sleep 60\n");
        TmuxSession tmux("sh run.sh", dir.Path(), 120, 25);
        ASSERT_TRUE(tmux.WaitFor("status=")) << tmux.ScreenText();
        const auto rows = tmux.Screen();
        EXPECT_EQ(rows[0], c.message) << tmux.ScreenText();
        EXPECT_EQ(rows[1], "status=1");
        EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"run.sh"});
    }
}

// Ctrl+Z gives the shell its terminal back (its settings, the normal screen, no mouse
// reports) and stops qrx; fg takes the terminal again and redraws the whole window, which
// goes on where it was.
TEST(QrxTerminal, CtrlZStopsItAndFgRedrawsTheWindow) {
    Terminal t(80, 25, "env PS1='prompt$ ' sh -i");
    ASSERT_TRUE(t.S().WaitFor("prompt$")) << t.S().ScreenText();
    t.S().SendText(kQrx.string());
    t.S().SendKeys({"Enter"});
    ASSERT_TRUE(t.WaitCell(kZip, "29620")) << t.S().ScreenText();
    t.S().SendKeys({"PageDown"});
    ASSERT_TRUE(t.WaitCell(kZip, "36310")) << t.S().ScreenText();
    std::string whileStopped;
    EXPECT_EQ(t.S().StopAndContinue(
                  [&] { whileStopped = t.S().Query("#{alternate_on} #{mouse_any_flag}"); }),
              "echo icanon")
        << t.S().ScreenText();
    EXPECT_EQ(whileStopped, "0 0");
    EXPECT_TRUE(t.WaitCell(kZip, "36310")) << t.S().ScreenText();
    EXPECT_EQ(t.S().ScreenText().find("modes="), std::string::npos) << t.S().ScreenText();
    EXPECT_EQ(t.S().Query("#{alternate_on} #{mouse_any_flag}"), "1 1");
    t.S().SendKeys({"PageDown"});
    EXPECT_TRUE(t.WaitCell(kZip, "02127")) << t.S().ScreenText();
    t.S().SendKeys({"M-q"});
    ASSERT_TRUE(t.S().WaitFor("Quit?")) << t.S().ScreenText();
    t.S().SendKeys({"y"});
    for (int i = 0; i < 250 && t.S().Query("#{alternate_on}") != "0"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // qrx has ended
    t.S().SendText("echo status=$?");
    t.S().SendKeys({"Enter"});
    EXPECT_TRUE(t.S().WaitFor("status=0")) << t.S().ScreenText();
}

TEST(QrxTerminal, ALargerTerminalShowsTheWindowCentred) {
    Terminal t(120, 35);
    ASSERT_TRUE(t.WaitCell(kCity, "ABBEVILLE")) << t.S().ScreenText();
    EXPECT_EQ(t.At(kIndex), "City");
    t.S().SendKeys({"PageDown"});
    EXPECT_TRUE(t.WaitCell(kZip, "36310")) << t.S().ScreenText();
}

TEST(QrxTerminal, MissingDatabaseLeavesThePathAndHowToMakeItThenExitsWithOne) {
    // Wide enough for the hint's paths on one row.
    Terminal t(300, 25, "env PS1='prompt$ ' sh -i");
    std::filesystem::remove(t.Dir() / "QRX.DBZ");
    ASSERT_TRUE(t.S().WaitFor("prompt$")) << t.S().ScreenText();
    t.S().SendText(kQrx.string() + " develop; echo status=$?");
    t.S().SendKeys({"Enter"});
    ASSERT_TRUE(t.S().WaitFor("status=1")) << t.S().ScreenText();
    auto rows = t.S().Screen();
    auto status = std::find(rows.begin(), rows.end(), "status=1");
    ASSERT_GE(status - rows.begin(), 2) << t.S().ScreenText();
    EXPECT_EQ(*(status - 2), "QRX\\QRX.DBZ") << t.S().ScreenText();
    const std::string hint = *(status - 1);
    const std::string run = "To make the zip code database in QRX, run: ";
    ASSERT_EQ(hint.substr(0, run.size()), run) << t.S().ScreenText();
    EXPECT_EQ(FileNames(t.Dir()), std::vector<std::string>{"TAX.DBZ"});

    // The commands, as a user would paste them (qrxgen asks for YES), make the database
    // that qrx then starts on.
    auto made = RunProcess("/bin/sh", {"-c", hint.substr(run.size())}, t.Dir(), "YES\n",
                           std::chrono::seconds(60));
    ASSERT_EQ(made.exitStatus, 0) << made.out << made.err;
    t.S().SendText(kQrx.string() + " develop");
    t.S().SendKeys({"Enter"});
    EXPECT_TRUE(t.WaitCell(kIndex, "City")) << t.S().ScreenText();
}

// The DEVELOP rule on the real command line: the word anywhere, in any case, inside a
// longer word, and as an option's name; with the database missing the message names the
// file looked for, on the row after the command.
TEST(QrxTerminal, TheDevelopRuleReadsTheWholeCommandLine) {
    struct Case {
        const char* arguments;
        const char* path;
    } const cases[] = {
        {"develop", "QRX\\QRX.DBZ"},        {"-x DeVeLoP now", "QRX\\QRX.DBZ"},
        {"Redevelopment", "QRX\\QRX.DBZ"},  {"--develop", "QRX\\QRX.DBZ"},
        {"-- --DEVELOPER", "QRX\\QRX.DBZ"}, {"devel op", "QRX.DBZ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        Terminal t(300, 25, "env PS1='prompt$ ' sh -i");  // the command on one row
        std::filesystem::remove(t.Dir() / "QRX.DBZ");
        ASSERT_TRUE(t.S().WaitFor("prompt$")) << t.S().ScreenText();
        const std::string command = kQrx.string() + " " + c.arguments + "; echo status=$?";
        t.S().SendText(command);
        t.S().SendKeys({"Enter"});
        ASSERT_TRUE(t.S().WaitFor("status=1")) << t.S().ScreenText();
        const auto rows = t.S().Screen();
        const auto typed = std::find(rows.begin(), rows.end(), "prompt$ " + command);
        ASSERT_TRUE(typed != rows.end() && typed + 1 != rows.end()) << t.S().ScreenText();
        EXPECT_EQ(*(typed + 1), c.path) << t.S().ScreenText();
        EXPECT_EQ(FileNames(t.Dir()), std::vector<std::string>{"TAX.DBZ"});
    }
}

TEST(QrxTerminal, DamagedDatabaseRestoresTheTerminalThenShowsTheMessage) {
    Terminal t(80, 25, "env PS1='prompt$ ' sh -i");
    WriteFile(t.Dir() / "QRX.DBZ", std::string(4096, 'x'));
    ASSERT_TRUE(t.S().WaitFor("prompt$")) << t.S().ScreenText();
    t.S().SendText(kQrx.string() + "; echo status=$?");
    t.S().SendKeys({"Enter"});
    ASSERT_TRUE(t.S().WaitFor("status=1")) << t.S().ScreenText();
    auto rows = t.S().Screen();
    auto status = std::find(rows.begin(), rows.end(), "status=1");
    ASSERT_NE(status, rows.begin());
    EXPECT_FALSE((status - 1)->empty()) << t.S().ScreenText();
    EXPECT_EQ((status - 1)->find("prompt$"), std::string::npos) << t.S().ScreenText();
    EXPECT_EQ(t.S().ScreenText().find("Zip Code:"), std::string::npos) << t.S().ScreenText();
}

// Another program, the sqlite3 shell, adds a TAXinfo row for `zipCode` and counts the
// QRXInfo rows; true when both went through (nothing locked them).
bool ShellWritesAndReads(const std::filesystem::path& dir, const std::string& zipCode) {
    const std::string add =
        "INSERT INTO TAXinfo VALUES ((SELECT coalesce(max(qrx_row), 0) + 1 FROM TAXinfo), '" +
        zipCode + "', 'from the shell', '', '', '');";
    auto write =
        RunProcess(SQLITE3_SHELL, {"-cmd", ".load " QRXTEXT_EXTENSION, "TAX.DBZ", add}, dir);
    auto read = RunProcess(
        SQLITE3_SHELL,
        {"-cmd", ".load " QRXTEXT_EXTENSION, "QRX.DBZ", "SELECT count(*) FROM QRXInfo;"}, dir);
    EXPECT_EQ(write.exitStatus, 0) << write.err;
    EXPECT_EQ(read.exitStatus, 0) << read.err;
    EXPECT_EQ(read.out, "5\n");
    return write.exitStatus == 0 && read.exitStatus == 0;
}

// qrx holds no transaction while it waits for a key: between keys, and inside a message box.
TEST(QrxWaiting, AnotherProgramCanWriteAndReadTheFilesBetweenKeys) {
    Program qrx;
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    AddExtra("TAX.DBZ", "36310", "4.5%", "Henry county seat");
    auto& v = qrx.View();
    v.PushAction([&] { EXPECT_TRUE(ShellWritesAndReads(qrx.Dir(), "02127")); });
    v.PressKey(screen::key::PageDown);  // 36310, which has a TAXinfo row
    v.PushAction([&] { EXPECT_TRUE(ShellWritesAndReads(qrx.Dir(), "33101")); });
    v.PressKey(screen::key::PageDown);  // 02127: the row the shell added
    v.PushAction([&] { EXPECT_EQ(qrx.Boxes().tax, "from the shell"); });
    v.PressKey('Q', screen::AltMask);  // the Quit question waits too
    v.PushAction([&] { EXPECT_TRUE(ShellWritesAndReads(qrx.Dir(), "43701")); });
    v.TypeText("n");
    qrx.Start();
    EXPECT_EQ(v.Pending(), 0u);
    EXPECT_FALSE(qrx.App().Quitting());
    EXPECT_EQ(qrx.P().engine.RecordCount(lookup::TAXinfo), 4);
}

TEST(QrxTerminal, AnotherProgramCanWriteAndReadTheFilesWhileQrxWaits) {
    Terminal t;
    ASSERT_TRUE(t.WaitCell(kZip, "29620")) << t.S().ScreenText();
    t.S().SendKeys({"PageDown"});  // 36310 and its TAXinfo row
    ASSERT_TRUE(t.WaitCell(kZip, "36310")) << t.S().ScreenText();
    EXPECT_TRUE(ShellWritesAndReads(t.Dir(), "02127"));
    t.S().SendKeys({"PageDown"});
    EXPECT_TRUE(t.WaitCell(kZip, "02127")) << t.S().ScreenText();
    EXPECT_TRUE(t.S().WaitFor("from the shell")) << t.S().ScreenText();
}

// Start-up failures end qrx with exit status 1 and their message on a line of its own once
// the terminal is restored; a message never carries control characters to the terminal.
TEST(QrxTerminal, StartUpFailuresRestoreTheTerminalAndSayWhatFailed) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> prepare;
        const char* message;  // the start of the line before the status
    };
    const std::vector<Case> cases = {
        {"CaptionFileIsDevZero",
         [](const auto& dir) { std::filesystem::create_symlink("/dev/zero", dir / "QRX.LBL"); },
         "QRX.LBL: Path/File access error"},
        {"CaptionFileIsAFifo",
         [](const auto& dir) { ASSERT_EQ(mkfifo((dir / "QRX.LBL").c_str(), 0600), 0); },
         "QRX.LBL: Path/File access error"},
        {"IndexNameWithEscapes",
         [](const auto& dir) {
             zipdb::Engine engine;
             engine.OpenTable(dir / "QRX.DBZ", "QRXInfo", 1, zipdb::QRXInfoLayout());
             engine.CreateIndex(1, "Zip\x1b[2J\x1b[31m\x07", false, {"City"});
         },
         "QRX.DBZ: the database file is damaged (extra index Zip?[2J?[31m?); repair it"},
    };
    for (const Case& c : cases) {
        Terminal t(80, 25, "env PS1='prompt$ ' sh -i");
        c.prepare(t.Dir());
        ASSERT_TRUE(t.S().WaitFor("prompt$"))
            << t.S().ScreenText();  // typed before it: echoed first
        t.S().SendText(kQrx.string() + "; echo status=$?");
        t.S().SendKeys({"Enter"});
        ASSERT_TRUE(t.S().WaitFor("status=1")) << c.name << "\n" << t.S().ScreenText();
        // The message follows the command line (and may go on over more rows).
        auto rows = t.S().Screen();
        auto command = std::find_if(rows.begin(), rows.end(), [](const std::string& row) {
            return row.rfind("prompt$ ", 0) == 0;
        });
        ASSERT_TRUE(command != rows.end() && command + 1 != rows.end()) << c.name;
        EXPECT_EQ((command + 1)->rfind(c.message, 0), 0u) << c.name << "\n" << t.S().ScreenText();
        EXPECT_EQ(t.S().Query("#{alternate_on} #{mouse_any_flag}"), "0 0") << c.name;
        EXPECT_EQ(t.S().ScreenText().find("Zip Code:"), std::string::npos) << c.name;
    }
}

// The caption's wide characters take two cells each: the window's right frame stays at
// column 73 of the caption's row (screen row 15).
TEST(QrxTerminal, AWideCaptionKeepsTheFrameInPlace) {
    Terminal t(80, 25, "sh");
    WriteFile(t.Dir() / "QRX.LBL", "Zip⭐⌚⭐:\r\n");
    t.S().SendText(kQrx.string());
    t.S().SendKeys({"Enter"});
    ASSERT_TRUE(t.WaitCell(kZip, "29620")) << t.S().ScreenText();
    const auto rows = t.S().Screen();
    ASSERT_GT(rows.size(), 15u);
    const std::string& row = rows[15];
    ASSERT_NE(row.find("Zip⭐⌚⭐:"), std::string::npos) << t.S().ScreenText();
    const std::size_t frame = row.rfind("║");
    ASSERT_NE(frame, std::string::npos) << row;
    EXPECT_EQ(base::TextCells(row.substr(0, frame)), 73) << row;
    EXPECT_EQ(base::TextCells(row.substr(0, row.find("│"))), 8 + 15) << row;  // txtTax
}

TEST(QrxOptions, AnOptionItDoesNotKnowIsAUsageError) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err;  // the start of standard error
    } const cases[] = {
        {{"--frobnicate"}, 1, "qrx: unknown option --frobnicate\n"},
        {{"develop", "--fro\x1b[2Jb"}, 1, "qrx: unknown option --fro?[2Jb\n"},
        // Words that are not options stay the command line: qrx goes on to want a terminal.
        {{"develop", "-x", "now"}, 1, "This program needs a terminal."},
        {{"--", "--develop"}, 1, "This program needs a terminal."},
    };
    for (const Case& c : cases) {
        auto r = RunProcess(kQrx, c.args, dir.Path());
        EXPECT_EQ(r.exitStatus, c.status) << c.args.back();
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    auto help = RunProcess(kQrx, {"--help"}, dir.Path());
    EXPECT_NE(help.out.find("option qrx does not know (a usage error)"), std::string::npos)
        << help.out;
    EXPECT_TRUE(FileNames(dir.Path()).empty());
}

TEST(QrxOptions, HelpAndVersion) {
    TempDir dir;
    auto help = RunProcess(kQrx, {"--help"}, dir.Path());
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.out.find("Usage: qrx"), std::string::npos) << help.out;
    auto version = RunProcess(kQrx, {"--version"}, dir.Path());
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.out, "qrx " QRX_VERSION "\n");
    EXPECT_TRUE(FileNames(dir.Path()).empty());
}

TEST(QrxOptions, WithoutATerminalItSaysSoAndExitsWithOne) {
    TempDir dir;
    {
        testsupport::ScopedChdir in(dir.Path());
        MakeZipDatabase("QRX.DBZ", FivePlaces());
    }
    auto r = RunProcess(kQrx, {}, dir.Path(), "");
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_FALSE(r.err.empty());
    EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"QRX.DBZ"});
}

}  // namespace
}  // namespace lookuptest
