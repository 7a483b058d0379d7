// The reports as a user prints them: qrx in a tmux terminal, the Reports menu opened with
// the keyboard, printing to the file QRX_PRINTER names or through a real print queue.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "tests/lookup/Fixture.h"
#include "tests/lookup/print/Golden.h"
#include "tests/lookup/print/PrivateCups.h"
#include "tests/support/Process.h"
#include "tests/support/Tmux.h"

namespace lookuptest {
namespace {

using testsupport::TempDir;
using testsupport::TmuxSession;

// The 55 zip codes of Saint Joseph, MI, with their user fields, a memo for the last one and
// a record of Saint Johns before them in the State index.
void MakeSaintJoseph(const std::filesystem::path& dir) {
    testsupport::ScopedChdir in(dir);
    std::vector<ZipRow> rows = {{"48879", "MI", "Saint Johns", "Saint Johns", "Clinton", "989"}};
    for (const auto& [zip, extra] : printtest::SaintJosephEntries()) {
        rows.push_back(
            {zip.ZipCode(), zip.State(), zip.Area(), zip.City(), zip.County(), zip.AreaCode()});
        if (TrimRight(extra.TaxNum()).empty()) continue;
        AddExtra("TAX.DBZ", zip.ZipCode(), extra.TaxNum(), extra.Notes());
    }
    MakeZipDatabase("QRX.DBZ", rows);
    AddMemo("MEMO.DBZ", "49139", "Closed in winter.\r\nOK");
}

// qrx in `dir` with the environment settings given ("NAME=value" each); the pane's process
// is qrx itself (the session execs env, env execs qrx).
std::string QrxWith(const std::vector<std::string>& settings) {
    std::string command = "env";
    for (const std::string& setting : settings) command += " '" + setting + "'";
    return command + " '" QRX_BIN "'";
}

// Alt+R, "t": the State-City Table for Saint Joseph, MI.
void PrintSaintJoseph(TmuxSession& qrx) {
    ASSERT_TRUE(qrx.WaitFor("City/Place:")) << qrx.ScreenText();
    qrx.SendKeys({"M-r"});
    ASSERT_TRUE(qrx.WaitFor("State-City Table")) << qrx.ScreenText();
    qrx.SendKeys({"t"});
    ASSERT_TRUE(qrx.WaitFor("For example:  Saint Joseph, MI")) << qrx.ScreenText();
    qrx.SendText("saint joseph, mi");
    qrx.SendKeys({"Enter"});
}

// The file's content once it equals `expected`, or what it held after 10 seconds.
std::string WaitForFile(const std::filesystem::path& file, const std::string& expected) {
    std::string text;
    for (int i = 0; i < 500; ++i) {
        text = ReadFile(file);
        if (text == expected) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return text;
}

// Waits, a little at a time for at most 10 seconds, until `done` holds.
template <typename Condition>
bool WaitUntil(Condition done) {
    for (int i = 0; i < 500; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// Whether a process of the process group `group` still runs (a zombie no longer does).
bool GroupLives(pid_t group) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        try {
            stat.assign(std::istreambuf_iterator<char>(in), {});
        } catch (const std::ios_base::failure&) {
            continue;  // it ended while it was read (the read fails with ESRCH)
        }
        const std::size_t end = stat.rfind(')');
        if (end == std::string::npos) continue;
        std::istringstream fields(stat.substr(end + 1));
        std::string state;
        long parent = 0, processGroup = 0;
        fields >> state >> parent >> processGroup;
        if (processGroup == group && state != "Z" && state != "X") return true;
    }
    return false;
}

// The State Table of a state of 4000 cities, printed to a printer command (fake-lp) that
// takes nothing until the file "go" exists: the listing waits for the printer with most
// of its rows still to print.
class BlockedListing : public ::testing::Test {
protected:
    void SetUp() override {
        {
            testsupport::ScopedChdir in(dir_.Path());
            MakeZipDatabase("QRX.DBZ", OneState("ZZ", 4000));
        }
        qrx_.emplace(QrxWith({"QRX_PRINTER=|fake-lp", "FAKE_LP_MODE=wait",
                              "FAKE_LP_DIR=" + dir_.Path().string(),
                              "PATH=" + std::string(PRINT_TEST_DIR) + ":" + std::getenv("PATH")}),
                     dir_.Path());
        ASSERT_TRUE(qrx_->WaitFor("City/Place:")) << qrx_->ScreenText();
        qrx_->SendKeys({"M-r"});
        ASSERT_TRUE(qrx_->WaitFor("State Table")) << qrx_->ScreenText();
        qrx_->SendKeys({"e"});
        ASSERT_TRUE(qrx_->WaitFor("State Table for:")) << qrx_->ScreenText();
        qrx_->SendText("zz");
        qrx_->SendKeys({"Enter"});
        ASSERT_TRUE(qrx_->WaitFor("Printing")) << qrx_->ScreenText();
        ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(File("pid")); }));
        printer_ = std::stoi(ReadFile(File("pid")));  // its own session and process group
    }
    std::filesystem::path File(const char* name) const { return dir_.Path() / name; }

    TempDir dir_;
    std::optional<TmuxSession> qrx_;
    pid_t printer_ = 0;
};

// While qrx waits for the printer the files are free: another program can write them.
// Escape or Ctrl+C asks; Yes stops the job, kills the printer command and says nothing more.
TEST_F(BlockedListing, StoppedByTheUser) {
    ASSERT_TRUE(WaitUntil([&] {
        const auto result = testsupport::RunProcess(
            SQLITE3_SHELL, {"QRX.DBZ", "BEGIN EXCLUSIVE; COMMIT;"}, dir_.Path());
        return result.exitStatus == 0;
    })) << "qrx holds the file while it waits for the printer";
    qrx_->SendKeys({"C-c"});
    ASSERT_TRUE(qrx_->WaitFor("Stop printing?")) << qrx_->ScreenText();
    qrx_->SendKeys({"Enter"});  // Yes
    EXPECT_TRUE(WaitUntil([&] { return !GroupLives(printer_); })) << "the printer command lives";
    qrx_->WaitQuiet();
    const std::string screen = qrx_->ScreenText();
    EXPECT_EQ(screen.find("Printing"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Error"), std::string::npos) << screen;
    EXPECT_FALSE(qrx_->Exited());
    EXPECT_FALSE(std::filesystem::exists(File("input")));
}

TEST_F(BlockedListing, EscapeAsksToo) {
    qrx_->SendKeys({"Escape"});
    ASSERT_TRUE(qrx_->WaitFor("Stop printing?")) << qrx_->ScreenText();
    qrx_->SendKeys({"Tab", "Enter"});  // No: the listing goes on waiting, the question gone
    EXPECT_TRUE(WaitUntil([&] {
        return qrx_->ScreenText().find("Stop printing?") == std::string::npos;
    })) << qrx_->ScreenText();
    EXPECT_NE(qrx_->ScreenText().find("Printing"), std::string::npos) << qrx_->ScreenText();
    EXPECT_TRUE(GroupLives(printer_));
    std::ofstream(File("go")).flush();  // the printer takes the whole report
    const std::string end = "***** End of Report *****";
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(File("input")).find(end) != std::string::npos; }));
}

// Ended from outside while the listing waits: the printer command goes with qrx, so the
// part of the report it was given is never printed.
class EndedBySignal : public BlockedListing, public ::testing::WithParamInterface<int> {};

TEST_P(EndedBySignal, TheJobGoesWithTheProgram) {
    ASSERT_EQ(kill(std::stoi(qrx_->Query("#{pane_pid}")), GetParam()), 0);
    ASSERT_TRUE(WaitUntil([&] { return qrx_->Exited(); })) << qrx_->ScreenText();
    EXPECT_TRUE(WaitUntil([&] { return !GroupLives(printer_); })) << "the printer command lives";
    std::ofstream(File("go")).flush();  // nobody is left to take the report
    EXPECT_FALSE(std::filesystem::exists(File("input"))) << "a half report was queued";
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedBySignal, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// A listing, then the single-entry report of the record the window then shows (the last
// zip code of the city, its memo's last line of two characters included), both appended to
// the file.
TEST(QrxReports, ListingAndSingleEntryAppendedToTheFile) {
    TempDir dir;
    MakeSaintJoseph(dir.Path());
    const auto file = dir.Path() / "printed.txt";
    TmuxSession qrx(QrxWith({"QRX_PRINTER=" + file.string()}), dir.Path());
    PrintSaintJoseph(qrx);
    const std::string listing = printtest::GoldenText("state-city-saint-joseph-mi.txt");
    ASSERT_EQ(WaitForFile(file, listing), listing);
    EXPECT_TRUE(qrx.WaitFor("49139")) << qrx.ScreenText();
    qrx.WaitQuiet();
    EXPECT_EQ(qrx.ScreenText().find("Printing"), std::string::npos) << qrx.ScreenText();

    qrx.SendKeys({"C-r"});
    const std::string entry =
        "Single Entry Report\n\n"
        "City.......:  Saint Joseph             \n"
        "Place Name.:  Saint Joseph                \n"
        "State......:  MI\n"
        "County.....:  Van Buren                \n"
        "Area Code..:  269\n\n"
        "User:......:  \n\n\n"
        "Memo:\n\n"
        "Closed in winter.\n"
        "OK\n"
        "\f\n";
    EXPECT_EQ(WaitForFile(file, listing + entry), listing + entry);
}

// Starts `cups` and adds its queue "qrxtest": "" when both went well, otherwise the reason
// the test is skipped (no CUPS daemon or no lp here); a queue lpadmin refuses fails it.
std::string StartQueue(printtest::PrivateCups& cups) {
    if (const std::string reason = cups.Start(); !reason.empty())
        return "no private print queue: " + reason;
    if (!printtest::Installed("lp")) return "lp is not installed (cups-client)";
    testsupport::ScopedEnv server("CUPS_SERVER", cups.Socket().string());
    const std::string refused = cups.AddQueue();
    if (!refused.empty()) ADD_FAILURE() << "lpadmin refused the queue: " << refused;
    return refused;
}

// The same listing through lp to a private CUPS queue; where no CUPS daemon can be started
// here the test says why and is skipped, never passed.
TEST(QrxReports, ListingThroughAPrintQueue) {
    TempDir dir;
    printtest::PrivateCups cups(dir.Path());
    const std::string reason = StartQueue(cups);
    if (!reason.empty()) GTEST_SKIP() << reason;
    MakeSaintJoseph(dir.Path());
    TmuxSession qrx(
        QrxWith({"CUPS_SERVER=" + cups.Socket().string(), "QRX_PRINTER=|lp -d qrxtest"}),
        dir.Path());
    PrintSaintJoseph(qrx);
    const auto printed = cups.WaitForJob();
    ASSERT_TRUE(printed) << "the job never reached the queue's device:\n"
                         << cups.ErrorLog() << qrx.ScreenText();
    EXPECT_EQ(*printed, printtest::GoldenText("state-city-saint-joseph-mi.txt"));
    EXPECT_TRUE(qrx.WaitFor("49139")) << qrx.ScreenText();
}

// Info (Alt+F), Print Registration Form in a folder without REGISTER.DOC: the form installed with
// the programs (in the build folder as once installed) is printed.
TEST(QrxReports, InstalledRegistrationFormPrinted) {
    TempDir dir;
    MakeSaintJoseph(dir.Path());
    const auto file = dir.Path() / "printed.txt";
    TmuxSession qrx(QrxWith({"QRX_PRINTER=" + file.string()}), dir.Path());
    ASSERT_TRUE(qrx.WaitFor("City/Place:")) << qrx.ScreenText();
    qrx.SendKeys({"M-f"});
    ASSERT_TRUE(qrx.WaitFor("Print Registration Form")) << qrx.ScreenText();
    qrx.SendKeys({"r"});
    const std::string form =
        ReadFile(std::filesystem::path(QRX_BIN).parent_path() / QRX_DATA_FROM_BIN / "REGISTER.DOC");
    ASSERT_NE(form.find("Registration Form"), std::string::npos);
    EXPECT_EQ(WaitForFile(file, form), form) << qrx.ScreenText();
    EXPECT_EQ(qrx.ScreenText().find("Could not locate"), std::string::npos) << qrx.ScreenText();
}

// No printer named and lp without a default destination: the listing goes to QRX.PRN, as
// where lp is missing. A queue the server does not have fails in a box that says how to
// choose the printer.
TEST(QrxReports, LpWithoutADefaultDestinationPrintsToQrxPrn) {
    TempDir dir;
    printtest::PrivateCups cups(dir.Path());
    const std::string reason = StartQueue(cups);
    if (!reason.empty()) GTEST_SKIP() << reason;
    MakeSaintJoseph(dir.Path());
    std::vector<std::string> settings = printtest::ClientSettings(cups);
    const std::string listing = printtest::GoldenText("state-city-saint-joseph-mi.txt");
    {
        settings.push_back("QRX_PRINTER=");
        TmuxSession qrx("env -u LPDEST -u PRINTER " + QrxWith(settings).substr(4), dir.Path());
        PrintSaintJoseph(qrx);
        EXPECT_EQ(WaitForFile(dir.Path() / "QRX.PRN", listing), listing) << qrx.ScreenText();
        EXPECT_TRUE(qrx.WaitFor("49139")) << qrx.ScreenText();
    }
    settings.back() = "QRX_PRINTER=|lp -d nosuch";
    TmuxSession qrx("env -u LPDEST -u PRINTER " + QrxWith(settings).substr(4), dir.Path());
    PrintSaintJoseph(qrx);
    ASSERT_TRUE(qrx.WaitFor("Could not print to \"|lp -d nosuch\"")) << qrx.ScreenText();
    EXPECT_TRUE(qrx.WaitFor("QRX_PRINTER")) << qrx.ScreenText();
}

}  // namespace
}  // namespace lookuptest
