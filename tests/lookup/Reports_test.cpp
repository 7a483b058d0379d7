// The Reports menu and the registration form on the headless view, printing to a file or a
// fake printer command: the listings walked over the tables compared with the expected
// files, what the window shows while and after they print, the single-entry report of the
// record shown, and every way a report can end early.

#include "lookup/Reports.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "lookup/print/Listings.h"
#include "lookup/print/SingleEntry.h"
#include "tests/lookup/Fixture.h"
#include "tests/lookup/Scenario.h"
#include "tests/lookup/print/Golden.h"

namespace lookuptest {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using testsupport::ScopedEnv;

constexpr const char* kReportFile = "report.prn";

// The lines a file holds, each ended by LF.
Lines LinesOf(const std::string& text) {
    Lines lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

ZipRow RowOf(const zipdb::ZipRecord& zip) {
    return {zip.ZipCode(), zip.State(), zip.Area(), zip.City(), zip.County(), zip.AreaCode()};
}

// QRX.DBZ holding the entries and the rows `around` them; TAX.DBZ the entries' additional
// data, one row per zip code that has any.
void StoreEntries(const printtest::Entries& entries, const std::vector<ZipRow>& around) {
    std::vector<ZipRow> rows = around;
    std::set<std::string> zipCodes;
    for (const auto& [zip, extra] : entries) {
        rows.push_back(RowOf(zip));
        const bool blank = TrimRight(extra.TaxNum()).empty() && TrimRight(extra.Notes()).empty();
        if (!blank && zipCodes.insert(zip.ZipCode()).second) {
            AddExtra("TAX.DBZ", zip.ZipCode(), extra.TaxNum(), extra.Notes());
        }
    }
    MakeZipDatabase("QRX.DBZ", rows);
}

screen::MenuItem& Item(Program& qrx, const char* name) { return *qrx.F().form.FindMenuItem(name); }

// Chooses a menu item with `answer` and Enter typed into the prompt it shows.
void Choose(Program& qrx, screen::MenuItem& item, std::string_view answer) {
    qrx.View().TypeText(answer);
    qrx.View().PressKey(screen::key::Enter);
    item.Click();
}

// The report file's lines; the date in the Area Code Table's titles made 04-13-1994, the
// expected files' date.
Lines Printed(Program& qrx) {
    Lines lines = LinesOf(ReadFile(qrx.Dir() / kReportFile));
    const std::string today = print::DateText(print::Today());
    for (std::string& line : lines) {
        if (line.starts_with(today + "  Area Code Table"))
            line.replace(0, today.size(), "04-13-1994");
    }
    return lines;
}

// A small table around the county of Berrien, MI. In the order of each index:
//   AreaCode  229 GA 31639 | 269 MI 49001 49002 49003 | 517 MI 49036 | 651 MN 55001
//   County    Berrien GA 31639 | Berrien MI 49001 49002 49003 | Branch MI 49036 | Washington MN
//   STATE     GA Nashville | MI Benton Harbor, Coldwater, Saint Joseph 49002 49003 | MN Afton
const std::vector<ZipRow>& Berrien() {
    static const std::vector<ZipRow> rows = {
        {"49001", "MI", "Benton Harbor", "Benton Harbor", "Berrien", "269"},
        {"49002", "MI", "Saint Joseph", "Saint Joseph", "Berrien", "269"},
        {"49003", "MI", "Shoreham", "Saint Joseph", "Berrien", "269"},
        {"49036", "MI", "Coldwater", "Coldwater", "Branch", "517"},
        {"31639", "GA", "Nashville", "Nashville", "Berrien", "229"},
        {"55001", "MN", "Afton", "Afton", "Washington", "651"},
    };
    return rows;
}

// A report printed to report.prn in the program's folder.
class ReportTest : public ::testing::Test {
protected:
    Program qrx;
    ScopedEnv printer{"QRX_PRINTER", (qrx.Dir() / kReportFile).string()};
};

struct ListingCase {
    const char* name;
    printtest::Entries entries;
    std::vector<ZipRow> around;  // rows next to the subject in the listing's index
    const char* item;            // the menu item's name
    const char* answer;
    const char* expected;
};

TEST(Reports, ListingsWalkTheirSubjectInTheTables) {
    const ListingCase cases[] = {
        {"60 cities of area code 269",
         printtest::AreaCode269Entries(),
         {{"49901", "MI", "Before", "Zeeland", "Ottawa", "268"},
          {"49902", "MI", "After", "Allegan", "Allegan", "270"}},
         "mnuReportsAreaCodeTable",
         "269",
         "area-code-269.txt"},
        {"'berrien, mi'",
         printtest::BerrienEntries(),
         {{"31639", "GA", "Nashville", "Nashville", "Berrien", "229"},
          {"49036", "MI", "Coldwater", "Coldwater", "Branch", "517"}},
         "mnuReportsStateCounty",
         "berrien, mi",
         "state-county-berrien-mi.txt"},
        {"'mi'",
         printtest::MichiganEntries(),
         {{"02101", "MA", "Boston", "Boston", "Suffolk", "617"},
          {"55001", "MN", "Afton", "Afton", "Washington", "651"}},
         "mnuStateTableRpt",
         "  mi ",
         "state-mi.txt"},
        {"'saint joseph, mi'",
         printtest::SaintJosephEntries(),
         {{"48879", "MI", "Saint Johns", "Saint Johns", "Clinton", "989"},
          {"48880", "MI", "Saint Louis", "Saint Louis", "Gratiot", "989"},
          {"56374", "MN", "Saint Joseph", "Saint Joseph", "Stearns", "320"}},
         "mnuTableRpt",
         "saint joseph, mi",
         "state-city-saint-joseph-mi.txt"},
        {"a city the state lacks",
         printtest::SaintJosephEntries(),
         {},
         "mnuTableRpt",
         "nowhere, mi",
         "state-city-not-found.txt"},
    };
    for (const ListingCase& c : cases) {
        SCOPED_TRACE(c.name);
        Program qrx;
        ScopedEnv printer("QRX_PRINTER", (qrx.Dir() / kReportFile).string());
        StoreEntries(c.entries, c.around);
        qrx.Start();
        Choose(qrx, Item(qrx, c.item), c.answer);
        printtest::ExpectGolden(Printed(qrx), c.expected);
        EXPECT_EQ(qrx.Boxes().status, "");
        EXPECT_EQ(qrx.View().Pending(), 0u) << "a message box waited";
    }
}

// Without a comma the county (city) is empty and the whole answer, as typed, is the state:
// the header and the form feed.
TEST_F(ReportTest, AnswerWithoutACommaPrintsTheHeaderAlone) {
    MakeZipDatabase("QRX.DBZ", Berrien());
    qrx.Start();
    Choose(qrx, qrx.F().mnuReportsStateCounty, "mi");
    EXPECT_EQ(Printed(qrx),
              (Lines{"     Table Report", "", "County                     State",
                     "-------------------------- -----", "                           mi   ", "",
                     "City                      Zip Code      AC      ",
                     "------------------------- ------------ ---- -------------", "\f"}));
    EXPECT_EQ(qrx.Boxes().zip, "55001");  // the window keeps its record
}

// After the Area Code, State-County and State-City listings the window shows the last
// record of the subject while the table stands on the next one; the State Table shows the
// next one too. That shown record is the row shown, which Update and Delete act on.
TEST(Reports, WindowAndTableAfterAListing) {
    struct Case {
        const char* name;
        const char* item;  // the menu item's name
        const char* answer;
        const char* shown;  // zip code in the window, and of the row shown
        const char* index;
        const char* next;  // the table's row; "" when past the end
    };
    const Case cases[] = {
        {"Area Code", "mnuReportsAreaCodeTable", "269", "49003", "AreaCode", "49036"},
        {"Area Code to the end", "mnuReportsAreaCodeTable", "651", "55001", "AreaCode", ""},
        {"State-County", "mnuReportsStateCounty", "berrien, mi", "49003", "County", "49036"},
        {"State", "mnuStateTableRpt", "mi", "55001", "STATE", "55001"},
        {"State to the end", "mnuStateTableRpt", "mn", "55001", "STATE", ""},
        {"State-City", "mnuTableRpt", "saint joseph, mi", "49003", "STATE", "55001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program qrx;
        ScopedEnv printer("QRX_PRINTER", (qrx.Dir() / kReportFile).string());
        MakeZipDatabase("QRX.DBZ", Berrien());
        AddExtra("TAX.DBZ", "49003", "Exempt", "Shoreham office");
        AddExtra("TAX.DBZ", "49036", "Taxed", "Coldwater office");
        qrx.Start();
        Choose(qrx, Item(qrx, c.item), c.answer);
        auto& p = qrx.P();
        EXPECT_EQ(qrx.Boxes().zip, c.shown);
        EXPECT_EQ(qrx.Boxes().index, c.index);
        ASSERT_NE(p.shownRow.Showing(), nullptr);
        EXPECT_EQ(TrimRight(p.shownRow.Showing()->zipCode), c.shown);
        EXPECT_EQ(TrimRight(p.shownRow.Showing()->record.ZipCode()), c.shown);
        EXPECT_EQ(p.engine.CurrentIndex(lookup::QRXInfo), c.index);
        if (*c.next == '\0') {
            EXPECT_TRUE(p.engine.AtEnd(lookup::QRXInfo));
            continue;
        }
        ASSERT_FALSE(p.engine.AtEnd(lookup::QRXInfo));
        zipdb::ZipRecord onTable;
        p.engine.Retrieve(lookup::QRXInfo, onTable);
        EXPECT_EQ(TrimRight(onTable.ZipCode()), c.next);
        EXPECT_EQ(TrimRight(p.ZipRecord.ZipCode()), c.next);
        // The window's user field is that of the record it shows.
        EXPECT_EQ(qrx.Boxes().tax, c.shown == std::string("49003") ? "Exempt" : "");
    }
}

// What each paint showed while a listing ran: with a refresh due at every record, every
// record of the subject under "Printing"; with none due, no paint at all until the listing
// has ended. The Area Code Table shows no status word.
TEST_F(ReportTest, WindowFollowsThePrintingOncePerRefresh) {
    MakeZipDatabase("QRX.DBZ", Berrien());
    qrx.Start();
    std::vector<std::pair<std::string, std::string>> paints;  // zip code, status
    qrx.View().OnRender([&] {
        if (qrx.App().ActiveForm() != &qrx.F().form) return;  // the prompt's own paints
        paints.push_back(
            {TrimRight(qrx.View().TextAt(10, 24, 10)), TrimRight(qrx.View().TextAt(4, 61, 10))});
    });
    auto listed = [&](screen::MenuItem& item, const char* answer) {
        paints.clear();
        Choose(qrx, item, answer);
        return paints;
    };
    using Paints = std::vector<std::pair<std::string, std::string>>;
    qrx.App().SetRefreshInterval(std::chrono::milliseconds(0));
    EXPECT_EQ(listed(qrx.F().mnuStateTableRpt, "mi"), (Paints{{"49001", "Printing"},
                                                              {"49036", "Printing"},
                                                              {"49002", "Printing"},
                                                              {"49003", "Printing"},
                                                              {"55001", "Printing"}}));
    EXPECT_EQ(qrx.Boxes().status, "");
    EXPECT_EQ(listed(qrx.F().mnuReportsAreaCodeTable, "269"),
              (Paints{{"49001", ""}, {"49002", ""}, {"49003", ""}}));

    qrx.App().SetRefreshInterval(std::chrono::hours(1));
    EXPECT_EQ(listed(qrx.F().mnuReportsStateCounty, "berrien, mi"), Paints{});
    EXPECT_EQ(qrx.Boxes().zip, "49003");
}

// A listing that waits for its printer paints the window as it stands once the wait begins,
// with no refresh due: the prompt gone and "Printing" shown, never the prompt with the
// answer typed for as long as the printer takes nothing. The printer command (one that
// takes nothing until the file "go" exists) gets the report once that paint is seen.
TEST_F(ReportTest, AListingWaitingForItsPrinterShowsWhereItStands) {
    MakeZipDatabase("QRX.DBZ", OneState("ZZ", 4000));  // more than the pipe and the buffer
    qrx.Start();
    ScopedEnv path("PATH", std::string(PRINT_TEST_DIR) + ":" + std::getenv("PATH"));
    ScopedEnv fakeDir("FAKE_LP_DIR", qrx.Dir().string());
    ScopedEnv mode("FAKE_LP_MODE", "wait");
    ScopedEnv command("QRX_PRINTER", "|fake-lp");
    qrx.App().SetRefreshInterval(std::chrono::hours(1));
    bool waitShown = false;
    qrx.View().OnRender([&] {
        if (waitShown || qrx.App().ActiveForm() != &qrx.F().form) return;
        if (qrx.Boxes().status != "Printing") return;
        // The listing can fill the pipe before the printer command has even written its
        // process id: the paint at the start of the wait may come first.
        for (int i = 0; i < 2000 && !fs::exists(qrx.Dir() / "pid"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        waitShown = fs::exists(qrx.Dir() / "pid");
        if (waitShown) WriteFile(qrx.Dir() / "go", "");
    });
    Choose(qrx, qrx.F().mnuStateTableRpt, "zz");
    EXPECT_TRUE(waitShown);
    EXPECT_EQ(qrx.Boxes().status, "");
    EXPECT_NE(ReadFile(qrx.Dir() / "input").find("***** End of Report *****"), std::string::npos);
}

// A listing that fails on its way, with no paint due, shows the record it stood on: the
// window, the row shown and the table agree, so that Update and Delete act on the record in
// view.
TEST_F(ReportTest, AListingThatFailsShowsTheRecordItStoodOn) {
    MakeZipDatabase("QRX.DBZ", OneState("ZZ", 4000));  // /dev/full fails at the first write
    qrx.Start();
    const std::string before = qrx.Boxes().zip;
    ScopedEnv printer("QRX_PRINTER", "/dev/full");
    qrx.App().SetRefreshInterval(std::chrono::hours(1));
    qrx.View().TypeText("zz\n");
    qrx.View().PushAction([&] { EXPECT_TRUE(qrx.OnScreen("No space left on device")); });
    qrx.View().PressKey(screen::key::Enter);  // OK
    qrx.F().mnuStateTableRpt.Click();
    auto& p = qrx.P();
    ASSERT_FALSE(p.engine.AtEnd(lookup::QRXInfo));
    zipdb::ZipRecord onTable;
    p.engine.Retrieve(lookup::QRXInfo, onTable);
    EXPECT_NE(TrimRight(onTable.ZipCode()), before);
    EXPECT_EQ(qrx.Boxes().zip, TrimRight(onTable.ZipCode()));
    ASSERT_NE(p.shownRow.Showing(), nullptr);
    EXPECT_EQ(p.shownRow.Showing()->bookmark, p.engine.Bookmark(lookup::QRXInfo));
}

TEST_F(ReportTest, EmptyAnswerOrCancelPrintsNothingAndChangesNothing) {
    struct Case {
        const char* item;     // the menu item's name
        const char* prompt;   // its first line
        const char* example;  // its second line, "" for none
        const char* title;    // "" for none
    };
    const Case cases[] = {
        {"mnuReportsAreaCodeTable", "Table Report For Which Area Code? (ENTER Alone Aborts)", "",
         ""},
        {"mnuReportsStateCounty", "Enter your search for your report as County, State",
         "For example:  Berrien, MI", "Table Report"},
        {"mnuStateTableRpt", "State Table for:  (Use the proper abbreviation)", "", ""},
        {"mnuTableRpt", "Enter your search for your report as City, State",
         "For example:  Saint Joseph, MI", "Table Report"},
    };
    MakeZipDatabase("QRX.DBZ", Berrien());
    qrx.Start();
    qrx.Key(screen::key::PageDown);
    const Shown before = qrx.Boxes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prompt);
        for (int key : {screen::key::Enter, screen::key::Escape}) {
            qrx.View().PushAction([&] {
                EXPECT_TRUE(qrx.OnScreen(c.prompt));
                EXPECT_TRUE(qrx.OnScreen(c.example));
                if (*c.title) {
                    EXPECT_TRUE(qrx.OnScreen(c.title));
                }
            });
            qrx.View().PressKey(key);
            Item(qrx, c.item).Click();
            EXPECT_EQ(qrx.View().Pending(), 0u);
            EXPECT_EQ(qrx.Boxes(), before);
            EXPECT_EQ(qrx.P().engine.CurrentIndex(lookup::QRXInfo), "City");
            EXPECT_FALSE(fs::exists(qrx.Dir() / kReportFile));
        }
    }
}

// No record carries the code: a message, nothing printed, the window as it was. Past the end
// of the index that holds also when ZipRecord still carries the code.
TEST_F(ReportTest, AreaCodeNotLocated) {
    MakeZipDatabase("QRX.DBZ", Berrien());
    qrx.Start();
    const Shown before = qrx.Boxes();
    for (const char* code : {"300", "999"}) {
        SCOPED_TRACE(code);
        qrx.P().ZipRecord.SetAreaCode(code);
        qrx.View().TypeText(std::string(code) + "\n");
        qrx.View().PushAction(
            [&] { EXPECT_TRUE(qrx.OnScreen(std::string(code) + " not located")); });
        qrx.View().PressKey(screen::key::Enter);  // OK
        qrx.F().mnuReportsAreaCodeTable.Click();
        EXPECT_EQ(qrx.View().Pending(), 0u);
        EXPECT_EQ(qrx.Boxes(), before);
        EXPECT_FALSE(fs::exists(qrx.Dir() / kReportFile));
    }
}

std::string ScreenOf(Program& qrx) {
    std::string text;
    for (const std::string& row : qrx.View().Rows()) text += row + "\n";
    return text;
}

// What cannot be printed, end to end: a REGISTER.DOC that is no printable text (nothing
// reaches the printer), and every printer destination that fails, for a listing and for
// the registration form. "Printing" is gone before the message box that names the file or
// the destination, the program goes on, and no table changes.
TEST_F(ReportTest, WhatCannotBePrintedIsNamedAndChangesNoTable) {
    const auto text = [](const fs::path& f) { WriteFile(f, "Name:\r\nAddress:\r\n"); };
    struct Case {
        const char* name;
        // Makes REGISTER.DOC and prints the registration form; none: the State-County Table.
        std::function<void(const fs::path&)> makeRegister;
        const char* setting;
        const char* fakeMode;
        std::vector<std::string> message;  // parts of the box's message; none: printed
    };
    const Case cases[] = {
        {"printed by a command", nullptr, "|fake-lp -d office", "", {}},
        {"command that exits non-zero",
         nullptr,
         "|fake-lp -d office",
         "fail",
         {"Could not print to \"|fake-lp -d office\":", "exited with status 3",
          "the printer is out of paper"}},
        {"missing command",
         nullptr,
         "|no-such-printer -d office",
         "",
         {"Could not print to \"|no-such-printer -d office\":", "cannot run",
          "no-such-printer: No such file or directory"}},
        {"command that never reads",
         nullptr,
         "|fake-lp",
         "noread",
         {"Could not print to \"|fake-lp\":", "fake-lp ended without reading the report"}},
        {"command that never reads nor ends",
         nullptr,
         "|fake-lp",
         "hang",
         {"Could not print to \"|fake-lp\":", "fake-lp did not end within 200 ms"}},
        {"file in a missing folder",
         nullptr,
         "no-such-folder/report.prn",
         "",
         {"Could not print to \"no-such-folder/report.prn\": No such file or directory"}},
        {"folder", nullptr, "folder", "", {"Could not print to \"folder\": Is a directory"}},
        {"read-only file", nullptr, "read-only.prn", "", {"Could not print to \"read-only.prn\":"}},
        {"full file",
         nullptr,
         "/dev/full",
         "",
         {"Could not print to \"/dev/full\":", "No space left on device"}},
        {"registration form to a full file",
         text,
         "/dev/full",
         "",
         {"Could not print to \"/dev/full\":", "No space left on device"}},
        {"registration form to a command that exits non-zero",
         text,
         "|fake-lp",
         "fail",
         {"Could not print to \"|fake-lp\":", "exited with status 3"}},
        {"huge registration form",
         [](const fs::path& f) { WriteFile(f, std::string(2 << 20, 'x')); },
         "|fake-lp",
         "",
         {"Could not print the registration form REGISTER.DOC:", "larger than 1048576"}},
        {"binary registration form",
         [](const fs::path& f) { WriteFile(f, std::string("MZ\x90\0\x03\0\0\0", 8)); },
         "|fake-lp",
         "",
         {"Could not print the registration form REGISTER.DOC: not a text file"}},
        {"registration form that is a FIFO",
         [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); },
         "|fake-lp",
         "",
         {"Could not print the registration form REGISTER.DOC: not a regular file"}},
        {"registration form that is /dev/zero",
         [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
         "|fake-lp",
         "",
         {"Could not print the registration form REGISTER.DOC: not a regular file"}},
    };
    MakeZipDatabase("QRX.DBZ", Berrien());
    AddMemo("MEMO.DBZ", "49001", "Benton Harbor memo");
    fs::create_directory(qrx.Dir() / "folder");
    WriteFile(qrx.Dir() / "read-only.prn", "");
    const ReadOnlyFile readOnly(qrx.Dir() / "read-only.prn");
    qrx.Start();
    // The fake printer command is found on the PATH, as lp would be.
    ScopedEnv path("PATH", std::string(PRINT_TEST_DIR) + ":" + std::getenv("PATH"));
    ScopedEnv fakeDir("FAKE_LP_DIR", qrx.Dir().string());
    ScopedEnv timeLimit("QRX_PRINTER_TIMEOUT_MS", "200");
    const std::vector<std::string> names = {"QRX.DBZ", "TAX.DBZ", "MEMO.DBZ", "QRX.LBL"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.setting) == "read-only.prn" && !readOnly.Possible()) continue;
        ScopedEnv printer("QRX_PRINTER", c.setting);
        ScopedEnv mode("FAKE_LP_MODE", c.fakeMode);
        for (const char* file : {"args", "input", "REGISTER.DOC"}) fs::remove(qrx.Dir() / file);
        if (c.makeRegister) c.makeRegister(qrx.Dir() / "REGISTER.DOC");
        std::vector<std::string> files;
        for (const std::string& name : names) files.push_back(ReadFile(name));
        if (!c.makeRegister) qrx.View().TypeText("berrien, mi\n");
        if (!c.message.empty()) {
            qrx.View().PushAction([&] {
                for (const std::string& part : c.message) {
                    EXPECT_TRUE(qrx.OnScreen(part)) << part << "\n" << ScreenOf(qrx);
                }
                if (c.message.front().starts_with("Could not print to")) {
                    EXPECT_TRUE(qrx.OnScreen("QRX_PRINTER")) << ScreenOf(qrx);
                }
                EXPECT_EQ(qrx.Boxes().status, "");
            });
            qrx.View().PressKey(screen::key::Enter);  // OK
        }
        (c.makeRegister ? qrx.F().mnuInfoPrintRegistration : qrx.F().mnuReportsStateCounty).Click();
        EXPECT_EQ(qrx.View().Pending(), 0u);
        EXPECT_EQ(qrx.Boxes().status, "");
        for (std::size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(ReadFile(names[i]), files[i]) << names[i];
        }
        if (c.message.empty()) {
            EXPECT_EQ(ReadFile(qrx.Dir() / "args"), "-d\noffice\n");
            EXPECT_EQ(LinesOf(ReadFile(qrx.Dir() / "input")).size(), 12u);
        }
        EXPECT_EQ(ReadFile(qrx.Dir() / "read-only.prn"), "");
        if (c.makeRegister && c.message.front().starts_with("Could not print the")) {
            EXPECT_FALSE(fs::exists(qrx.Dir() / "args")) << "a printer job was started";
        }
        qrx.Key(screen::key::Home);  // the program goes on
        EXPECT_FALSE(qrx.Boxes().zip.empty());
    }
}

// The printout of a record with its user field, notes and memo, under the user field's
// caption, by its shortcut Ctrl+R.
TEST(Reports, SingleEntryMatchesTheExpectedFiles) {
    std::string hundredLines;
    for (int i = 1; i <= 100; ++i) hundredLines += "Memo line " + std::to_string(i) + "\r\n";
    struct Case {
        const char* caption;
        const char *taxNum, *notes;
        std::string memo;
        const char* expected;
    };
    const Case cases[] = {
        {"Tax Rate:", "  6% state sales tax  ", "Seasonal office, open May to October",
         "Call the post office first.\r\nAsk for Mrs. Miller.\r\nOK\r\n   ", "single-entry.txt"},
        {"User:", "Exempt", "", hundredLines, "single-entry-100-line-memo.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        Program qrx;
        ScopedEnv printer("QRX_PRINTER", (qrx.Dir() / kReportFile).string());
        MakeZipDatabase("QRX.DBZ",
                        {{"49085", "MI", "Saint Joseph", "Saint Joseph", "Berrien", "269"},
                         {"49086", "MI", "Other", "Stevensville", "Berrien", "269"}});
        AddExtra("TAX.DBZ", "49085", c.taxNum, c.notes);
        AddMemo("MEMO.DBZ", "49085", c.memo);
        WriteFile(qrx.Dir() / "QRX.LBL", std::string(c.caption) + "\r\n");
        qrx.Start();
        qrx.Key('R', screen::CtrlMask);
        printtest::ExpectGolden(Printed(qrx), c.expected);
        EXPECT_EQ(qrx.Boxes().zip, "49085");  // nothing changed in the window
    }
}

// The record the window last showed, shown now or not, with its own zip code's user field,
// notes and memo, whatever ZipRecord, ExtraRecord and the table hold since.
TEST(Reports, SingleEntryPrintsTheRecordShown) {
    struct Case {
        const char* name;
        std::function<void(Program&)> before;
        std::size_t row;  // of Berrien()
    };
    const Case cases[] = {
        {"after start-up", [](Program&) {}, 5},
        {"after a listing left the table on the next record",
         [](Program& qrx) { Choose(qrx, qrx.F().mnuReportsStateCounty, "berrien, mi"); }, 2},
        {"after Area Code not located",
         [](Program& qrx) {
             qrx.View().TypeText("300\n");
             qrx.View().PressKey(screen::key::Enter);  // OK
             qrx.F().mnuReportsAreaCodeTable.Click();
         },
         5},
        {"after Clear Form",
         [](Program& qrx) {
             qrx.Key(screen::key::PageDown);
             qrx.F().cmdClear.Click();
         },
         0},
        {"after EOF",
         [](Program& qrx) {
             qrx.Key(screen::key::End);
             qrx.Key(screen::key::PageDown);
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program qrx;
        ScopedEnv printer("QRX_PRINTER", (qrx.Dir() / kReportFile).string());
        MakeZipDatabase("QRX.DBZ", Berrien());
        AddExtra("TAX.DBZ", "49003", "Exempt", "Shoreham office");
        AddExtra("TAX.DBZ", "49036", "Taxed", "Coldwater office");
        AddMemo("MEMO.DBZ", "49003", "Shoreham memo");
        AddMemo("MEMO.DBZ", "49036", "Coldwater memo");
        qrx.Start();
        c.before(qrx);
        fs::remove(qrx.Dir() / kReportFile);
        const Shown before = qrx.Boxes();
        qrx.F().mnuSingleRpt.Click();

        const ZipRow& row = Berrien()[c.row];
        zipdb::ExtraRecord extra;
        zipdb::MemoRecord memo;
        if (row.zipCode == "49003") {
            extra = printtest::Extra("Exempt", "Shoreham office");
            memo.SetMemoText("Shoreham memo");
        }
        print::PrintedLines expected;
        print::PrintSingleEntry(
            expected, "User:",
            printtest::Zip(row.zipCode, row.state, row.area, row.city, row.county, row.areaCode),
            extra, memo);
        EXPECT_EQ(Printed(qrx), expected.Lines());
        EXPECT_EQ(qrx.Boxes(), before);
    }
}

TEST_F(ReportTest, SingleEntryWithoutARecordShown) {
    MakeZipDatabase("QRX.DBZ", {});
    qrx.Start();
    qrx.View().PushAction([&] { EXPECT_TRUE(qrx.OnScreen("There is no record to print.")); });
    qrx.View().PressKey(screen::key::Enter);  // OK
    qrx.F().mnuSingleRpt.Click();
    EXPECT_EQ(qrx.View().Pending(), 0u);
    EXPECT_FALSE(fs::exists(qrx.Dir() / kReportFile));
}

// REGISTER.DOC, found whatever the case of its name, in the current folder and otherwise in
// the data installed with the programs, line by line and no form feed; an empty one prints
// nothing and says nothing.
TEST(Reports, PrintRegistrationForm) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;  // in the program's folder
        std::optional<std::string> printed;         // nullopt: no report file
        const char* message;                        // "" for none
        const char* installed = nullptr;            // the installed form, when there is one
    };
    const Case cases[] = {
        {"missing", [](const fs::path&) {}, std::nullopt,
         "Could not locate the REGISTER.DOC file."},
        {"only the installed one", [](const fs::path&) {}, "Installed form\n", "",
         "Installed form\n"},
        {"the current folder's first",
         [](const fs::path& dir) { WriteFile(dir / "REGISTER.DOC", "Our own form\n"); },
         "Our own form\n", "", "Installed form\n"},
        {"printed",
         [](const fs::path& dir) { WriteFile(dir / "register.doc", "Name:\r\n\r\nAddress:\r\n"); },
         "Name:\n\nAddress:\n", ""},
        {"empty", [](const fs::path& dir) { WriteFile(dir / "Register.DOC", ""); }, std::nullopt,
         ""},
        {"a folder", [](const fs::path& dir) { fs::create_directory(dir / "REGISTER.DOC"); },
         std::nullopt, "Could not print the registration form"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program qrx;
        ScopedEnv printer("QRX_PRINTER", (qrx.Dir() / kReportFile).string());
        MakeZipDatabase("QRX.DBZ", Berrien());
        c.make(qrx.Dir());
        testsupport::TempDir installed;
        if (c.installed) WriteFile(installed.Path() / "REGISTER.DOC", c.installed);
        qrx.P().installedData = installed.Path();
        qrx.Start();
        if (*c.message) {
            qrx.View().PushAction([&] { EXPECT_TRUE(qrx.OnScreen(c.message)); });
            qrx.View().PressKey(screen::key::Enter);  // OK
        }
        qrx.F().mnuInfoPrintRegistration.Click();
        EXPECT_EQ(qrx.View().Pending(), 0u);
        if (c.printed) {
            EXPECT_EQ(ReadFile(qrx.Dir() / kReportFile), *c.printed);
        } else {
            EXPECT_FALSE(fs::exists(qrx.Dir() / kReportFile));
        }
    }
}

}  // namespace
}  // namespace lookuptest
