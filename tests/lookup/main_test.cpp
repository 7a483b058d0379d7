// qrx as a user runs it: the real program in a tmux terminal, and its command-line options.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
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
