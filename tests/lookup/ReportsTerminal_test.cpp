// The reports as a user prints them: qrx in a tmux terminal, the Reports menu opened with
// the keyboard, printing to the file QRX_PRINTER names or through a real print queue.

#include <gtest/gtest.h>

#include <chrono>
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

// qrx in `dir` with the environment settings given ("NAME=value" each).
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

// The same listing through lp to a private CUPS queue; where no CUPS daemon can be started
// here the test says why and is skipped, never passed.
TEST(QrxReports, ListingThroughAPrintQueue) {
    TempDir dir;
    printtest::PrivateCups cups(dir.Path());
    const std::string reason = cups.Start();
    if (!reason.empty()) GTEST_SKIP() << "no private print queue: " << reason;
    if (!printtest::Installed("lp")) GTEST_SKIP() << "lp is not installed (cups-client)";
    {
        testsupport::ScopedEnv server("CUPS_SERVER", cups.Socket().string());
        ASSERT_EQ(cups.AddQueue(), "");
    }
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

}  // namespace
}  // namespace lookuptest
