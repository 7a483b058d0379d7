// The utilities on a headless view: Record Count, Program Version, Edit User Field Name,
// Reindex and Quit.

#include "lookup/Utilities.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>

#include "tests/lookup/Fixture.h"
#include "zipdb/SqliteVersion.h"

namespace lookuptest {
namespace {

using lookup::MEMO;
using lookup::QRXInfo;
using lookup::TAXinfo;
namespace key = screen::key;
using screen::AltMask;

// The rows of the screen that hold `text`, in order.
std::vector<int> RowsWith(Program& qrx, const std::string& text) {
    // Rows 0 to 24 are the whole 25-row screen. Text that is nowhere on it gives an empty vector,
    // so a caller's .at(0) throws and fails the test instead of reading past the end.
    std::vector<int> rows;
    for (int row = 0; row < 25; ++row)
        if (qrx.View().Row(row).find(text) != std::string::npos) rows.push_back(row);
    return rows;
}

// The cases sit on either side of the grouping: 999 gets no comma and 1000 the first one, 100000
// must not start with a comma, and 1234567 needs two. The minus sign is not counted as a digit, so
// -1000 gives "-1,000".
TEST(FormatCount, GroupsTheDigitsByThreeWithCommas) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {42193, "42,193"},
        {71234, "71,234"},
        {100000, "100,000"},
        {1234567, "1,234,567"},
        {2147483647, "2,147,483,647"},
        {-1000, "-1,000"},
    };
    for (const auto& [count, text] : cases) EXPECT_EQ(lookup::FormatCount(count), text) << count;
}

TEST(RecordCount, ShowsTheThreeCountsOnThreeLinesUnderItsTitle) {
    // Program comes before the files: the relative names used below land in its own folder, the
    // one Dir() returns.
    Program qrx;
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    AddExtra("TAX.DBZ", "36310", "4.5%", "");
    AddExtra("TAX.DBZ", "02127", "6.25%", "");
    qrx.Start();
    qrx.View().PressKey('D', AltMask);
    qrx.View().TypeText("r");  // Data, Record Count
    qrx.Continue();            // the message waits for OK
    // Continue has returned with the message still open, so its lines can be looked up on the
    // screen. No memo was added, which is why the third count is 0.
    const std::vector<int> rows = {
        RowsWith(qrx, " Database Record Count ").at(0), RowsWith(qrx, "5 zipcode records").at(0),
        RowsWith(qrx, "2 additional data records").at(0), RowsWith(qrx, "0 memo records").at(0)};
    EXPECT_EQ(rows[1], rows[0] + 2);  // a blank row under the title, then a line each
    EXPECT_EQ(rows[2], rows[1] + 1);
    EXPECT_EQ(rows[3], rows[2] + 1);
}

TEST(ProgramVersion, NamesTheProgramItsVersionSqliteAndTheDatabaseFiles) {
    // The empty command line and "develop" differ in one path: with "develop" the zip codes come
    // from the Qrx folder, while the user field, memo and caption files stay in the program's
    // folder. *commandLine is the first character, which is zero for the empty string, so it
    // serves as the test for "develop".
    for (const char* commandLine : {"", "develop"}) {
        Program qrx;
        // The folder is made as "Qrx" and then named "qrx" when the database is made. The path
        // expected on the screen is "/Qrx/QRX.DBZ", with the folder's case as it is on disk.
        std::filesystem::create_directory("Qrx");
        MakeZipDatabase(*commandLine ? "qrx/QRX.DBZ" : "QRX.DBZ", FivePlaces());
        qrx.Start(commandLine);
        qrx.View().PressKey('F', AltMask);
        qrx.View().TypeText("p");  // Info, Program Version
        qrx.Continue();
        const std::string dir = qrx.Dir().string();
        for (const std::string& line :
             {std::string(" Program Version "),
              std::string("qrx, the zip code lookup program, version " QRX_VERSION),
              "running on SQLite " + zipdb::SqliteVersion(),
              "Zip codes: " + dir + (*commandLine ? "/Qrx/QRX.DBZ" : "/QRX.DBZ"),
              "User field and notes: " + dir + "/Tax.Dbz", "Memos: " + dir + "/MEMO.Dbz",
              "User field caption: " + dir + "/QRX.LBL"})
            EXPECT_TRUE(qrx.OnScreen(line)) << "'" << commandLine << "': " << line;
    }
}

// One run of Edit User Field Name: the file it finds, the answer given, and the file and caption
// it must leave. An empty optional stands for a missing file, which is not the same as an empty
// one.
struct LabelCase {
    const char* name;
    std::optional<std::string> file;  // QRX.LBL before the command; none: missing
    const char* shownDefault;         // the input box's text as it opens
    std::function<void(screen::HeadlessView&)> answer;
    std::optional<std::string> fileAfter;
    const char* caption;  // lblSalesTax after, and after moving to the next record
};

// googletest finds this by argument-dependent lookup and prints the case's name; otherwise it
// would dump the struct's bytes.
void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }

void Typed(screen::HeadlessView& v, const char* text) {
    v.TypeText(text);  // replaces the default, which opens selected
    v.PressKey(key::Enter);
}

class EditUserFieldName : public ::testing::TestWithParam<LabelCase> {};

// The keys and actions are queued first and run in order by Continue, so the checks in the pushed
// action see the input box while it is open, before the answer reaches it.
TEST_P(EditUserFieldName, AsksWithTheCurrentCaptionAndWritesTheAnswer) {
    const LabelCase& c = GetParam();
    Program qrx;
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    // The program starts with "Start:" as its caption, and the file is then changed or removed
    // behind it. The box must therefore open with the file's present text and not the caption in
    // use, and a caption still reading "Start:" at the end shows that the command changed nothing.
    WriteFile("QRX.LBL", "Start:\r\n");
    qrx.Start();
    if (c.file)
        WriteFile("QRX.LBL", *c.file);
    else
        std::filesystem::remove("QRX.LBL");
    auto& v = qrx.View();
    v.PressKey('U', AltMask);
    v.TypeText("e");  // Utils, Edit User Field Name
    v.PushAction([&] {
        EXPECT_TRUE(qrx.OnScreen(" Label "));
        EXPECT_TRUE(qrx.OnScreen("What caption should be used for the user"));
        EXPECT_TRUE(qrx.OnScreen("defined label?"));
        EXPECT_EQ(qrx.App().ActiveForm()->operator[]("txtInput").Text(), c.shownDefault);
    });
    c.answer(v);
    // This key must reach the main form, so it also proves the input box has closed: the zip code
    // becomes 36310 only if the move took place. The caption is checked after it because showing
    // another record must not bring the old one back.
    v.PressKey(key::PageDown);
    qrx.Continue();
    EXPECT_EQ(qrx.Boxes().zip, "36310");
    EXPECT_EQ(qrx.F().lblSalesTax.Caption(), c.caption);
    EXPECT_EQ(qrx.P().UserLabel, c.caption);
    if (c.fileAfter)
        EXPECT_EQ(ReadFile("QRX.LBL"), *c.fileAfter);
    else
        EXPECT_FALSE(std::filesystem::exists("QRX.LBL"));
    // Whatever the answer was, no temporary file may be left beside the caption file.
    for (const std::string& name : FileNames(qrx.Dir()))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

// An accepted answer replaces the whole file with one line ending in CR LF: the second line "more"
// is lost, and "Sales Tax:" with a bare LF is rewritten even though the default was kept. The
// space at the end of "R&D: " survives. Escape and an empty answer both leave the file and the
// caption alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditUserFieldName,
    ::testing::Values(LabelCase{"ANewCaption", "Sales Tax:\r\nmore\r\n", "Sales Tax:",
                                [](auto& v) { Typed(v, "Tax Rate"); }, "Tax Rate\r\n", "Tax Rate"},
                      LabelCase{"TheDefaultKept", "Sales Tax:\n",
                                "Sales Tax:", [](auto& v) { v.PressKey(key::Enter); },
                                "Sales Tax:\r\n", "Sales Tax:"},
                      LabelCase{"AMissingFileIsWritten", std::nullopt, "",
                                [](auto& v) { Typed(v, "Rate"); }, "Rate\r\n", "Rate"},
                      LabelCase{"AnEmptyFileGivesAnEmptyDefault", "", "",
                                [](auto& v) { Typed(v, "Rate"); }, "Rate\r\n", "Rate"},
                      LabelCase{"AnAmpersandIsACharacter", "x", "x",
                                [](auto& v) { Typed(v, "R&D: "); }, "R&D: \r\n", "R&D: "},
                      LabelCase{"CancelledChangesNothing", "Sales Tax:\r\n", "Sales Tax:",
                                [](auto& v) {
                                    // Text is typed before Escape so that a cancelled box has
                                    // something to throw away.
                                    v.TypeText("Other");
                                    v.PressKey(key::Escape);
                                },
                                "Sales Tax:\r\n", "Start:"},
                      LabelCase{"AnEmptyAnswerChangesNothing", "Sales Tax:\r\n", "Sales Tax:",
                                [](auto& v) {
                                    v.PressKey(key::Backspace);  // the selected default goes
                                    v.PressKey(key::Enter);
                                },
                                "Sales Tax:\r\n", "Start:"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EditUserFieldName, ACaptionThatCannotBeWrittenIsSaidAndTheOldOneStays) {
    Program qrx;
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    WriteFile("QRX.LBL", "Sales Tax:\r\n");
    qrx.Start();
    auto& v = qrx.View();
    // While this object exists, a write that makes a file larger fails. It is an optional so that
    // queued actions can begin and end the limit at exact points: it starts after the answer is
    // typed but before Enter stores it, and ends once the error message is on the screen.
    std::optional<NoFileGrowth> full;
    v.PressKey('U', AltMask);
    v.TypeText("e");
    v.TypeText("Tax Rate");
    v.PushAction([&] { full.emplace(); });
    v.PressKey(key::Enter);
    v.PushAction([&] {
        EXPECT_TRUE(qrx.OnScreen("QRX.LBL: Path/File access error (File too large)"));
        full.reset();
    });
    v.PressKey(key::Enter);  // OK
    qrx.Continue();
    // With nothing pending, the queued actions have run, and so have the checks inside them.
    EXPECT_EQ(v.Pending(), 0u);
    EXPECT_EQ(ReadFile("QRX.LBL"), "Sales Tax:\r\n");
    EXPECT_EQ(qrx.F().lblSalesTax.Caption(), "Sales Tax:");
    // The exact list shows that the failed write left no extra file. The test did not make
    // MEMO.Dbz and Tax.Dbz; the program creates them when it starts.
    EXPECT_EQ(FileNames(qrx.Dir()),
              (std::vector<std::string>{"MEMO.Dbz", "QRX.DBZ", "QRX.LBL", "Tax.Dbz"}));
}

// Reindex asked from the Utils menu; `answer` is typed into its question.
void AskReindex(Program& qrx, const char* answer) {
    // These calls only queue input, and the command runs at the next Continue. An empty answer
    // queues nothing, which leaves the question open for an action pushed after it.
    qrx.View().PressKey('U', AltMask);
    qrx.View().TypeText("r");
    qrx.View().TypeText(answer);
}

TEST(Reindex, AnsweredNoChangesNothing) {
    Program qrx;
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    // Read before Start, so the comparison at the end covers opening the database as well as the
    // refused command.
    const std::string before = ReadFile("QRX.DBZ");
    qrx.Start();
    qrx.Key(key::PageDown);
    const Shown shown = qrx.Boxes();
    AskReindex(qrx, "");
    qrx.View().PushAction([&] {
        EXPECT_TRUE(qrx.OnScreen("Reindexing will likely take at least 10 minutes,"));
        EXPECT_TRUE(qrx.OnScreen("if not longer.  Proceed?"));
    });
    qrx.View().TypeText("n");
    qrx.Continue();
    EXPECT_EQ(qrx.Boxes(), shown);
    qrx.Key(key::PageDown);
    EXPECT_EQ(qrx.Boxes().zip, "02127");  // on in City order
    EXPECT_EQ(ReadFile("QRX.DBZ"), before);
}

TEST(Reindex, ShowsItsProgressThenOpensTheTableAfreshWithNoIndex) {
    Program qrx;
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    qrx.Start();
    qrx.Key(key::PageDown);
    // What the City box shows at each paint while Reindex runs (each Refresh paints).
    qrx.App().SetRefreshInterval(std::chrono::milliseconds(0));
    std::vector<std::string> shown;
    qrx.View().OnRender([&] {
        // The box's text row, when no menu or message covers it (its right frame shows).
        if (qrx.View().TextAt(4, 50, 1) != "│") return;
        // txtCity's frame starts at column 8 + 15 = 23 and is 28 cells wide, so its right side
        // stands at column 50 and its text fills the 26 cells from 24 to 49.
        std::string city = TrimRight(qrx.View().TextAt(4, 24, 26));
        // Several paints may show the same text; only a change is recorded, so the list holds each
        // step once and in order.
        if (!city.empty() && (shown.empty() || shown.back() != city)) shown.push_back(city);
    });
    AskReindex(qrx, "y");
    qrx.Continue();  // "Reindex completed" waits for OK
    // The callback is taken off before the checks, so that later paints no longer add to the list.
    qrx.View().OnRender(nullptr);
    EXPECT_EQ(shown, (std::vector<std::string>{"ABBEVILLE",  // before
                                               "Reindexing Zip Codes", "Reindexing States",
                                               "Reindexing Places", "Reindexing Cities",
                                               "Reindexing Counties", "Reindexing Area Codes",
                                               "Flushing Buffers"}));
    EXPECT_TRUE(qrx.OnScreen("Reindex completed"));
    // While the message waits, the boxes are already empty but the index label still reads "City",
    // although the engine has no current index any more. The label is empty after the OK and the
    // next move.
    EXPECT_EQ(qrx.Boxes(), (Shown{"", "", "", "", "", "", "", "", "", "City", "User:"}));
    for (const auto& index : zipdb::QRXInfoIndexes())
        EXPECT_TRUE(qrx.P().engine.HasIndex(QRXInfo, index.name)) << index.name;
    EXPECT_EQ(qrx.P().engine.CurrentIndex(QRXInfo), "");

    qrx.Key(key::Enter);     // OK
    qrx.Key(key::PageDown);  // the first row the table was given
    // Without an index the rows come in the order they were stored, starting at 36310; City order
    // would start at 29620.
    EXPECT_EQ(qrx.Boxes().zip, "36310");
    EXPECT_EQ(qrx.Boxes().index, "");
    qrx.Key(key::PageDown);
    EXPECT_EQ(qrx.Boxes().zip, "02127");
}

// The six indexes are rebuilt in one transaction: a failure at its commit leaves the old
// ones and the program where it stood.
TEST(Reindex, AFailureLeavesTheOldIndexesAndThePosition) {
    Program qrx;
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    const std::string before = ReadFile("QRX.DBZ");
    qrx.Start();
    qrx.Key(key::PageDown);  // 36310, in City order
    std::optional<NoFileGrowth> full;
    auto& txtCity = qrx.F().txtCity;
    // The progress text doubles as a trigger: when the box changes to the fourth step, file growth
    // starts to fail, with three indexes already rebuilt.
    txtCity.Change = [&] {
        if (txtCity.Text() == "Reindexing Cities") full.emplace();
    };
    AskReindex(qrx, "y");
    qrx.View().PushAction([&] {
        EXPECT_TRUE(qrx.OnScreen(" Error "));
        EXPECT_EQ(TrimRight(txtCity.Text()), "");  // no progress text left standing
        // The limit ends while the error box is open, so it no longer applies when the program
        // goes on.
        full.reset();
    });
    qrx.View().PressKey(key::Enter);  // OK
    qrx.Continue();
    EXPECT_FALSE(qrx.OnScreen("Reindex completed"));
    EXPECT_EQ(ReadFile("QRX.DBZ"), before);
    for (const auto& index : zipdb::QRXInfoIndexes())
        EXPECT_TRUE(qrx.P().engine.HasIndex(QRXInfo, index.name)) << index.name;
    // The City index is still current and the record still 36310, so PageDown goes on to 02127 as
    // if nothing had been asked.
    EXPECT_EQ(qrx.P().engine.CurrentIndex(QRXInfo), "City");
    qrx.Key(key::PageDown);
    EXPECT_EQ(qrx.Boxes().zip, "02127");
}

// Killed while the indexes are rebuilt, the program leaves the zip code database as it
// was: no table without its indexes.
TEST(Reindex, KilledMidwayLeavesTheFileAsItWas) {
    Program qrx;
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    const std::string before = ReadFile("QRX.DBZ");
    // The first point falls in the middle of the six indexes, the second after the last of them
    // but before the work is reported complete.
    for (const char* at : {"Reindexing Cities", "Flushing Buffers"}) {
        // The statement runs in a child process, so the signal ends the child while this process
        // goes on to read the file. The parent's qrx is never started, which lets the second round
        // begin from the same state.
        EXPECT_EXIT(
            {
                qrx.Start();
                auto& txtCity = qrx.F().txtCity;
                txtCity.Change = [&] {
                    // SIGKILL cannot be caught: no destructor or rollback runs in the child, and
                    // what is on disk is all that is left.
                    if (txtCity.Text() == at) std::raise(SIGKILL);
                };
                AskReindex(qrx, "y");
                qrx.Continue();
            },
            ::testing::KilledBySignal(SIGKILL), "")
            << at;
        EXPECT_EQ(ReadFile("QRX.DBZ"), before) << at;
    }
}

struct QuitCase {
    const char* name;
    const char* answer;  // typed into the question; none: the input ends while it waits
    bool ends;
};

class Quit : public ::testing::TestWithParam<QuitCase> {};

// An empty answer queues nothing after Alt+Q, so the input ends with the question still on the
// screen and its text can be checked there.
TEST_P(Quit, AsksAndEndsOnlyOnYes) {
    Program qrx;
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    qrx.Start();
    qrx.View().PressKey('Q', screen::AltMask);  // the Quit entry of the menu bar
    qrx.View().TypeText(GetParam().answer);
    qrx.Continue();
    if (std::string(GetParam().answer).empty()) {
        EXPECT_TRUE(qrx.OnScreen("        Quit?     ")) << "the question was not on the screen";
        EXPECT_TRUE(qrx.OnScreen("Yes"));
        EXPECT_TRUE(qrx.OnScreen("No"));
    }
    EXPECT_EQ(qrx.App().Quitting(), GetParam().ends);
    // Yes must close the three tables; any other outcome must leave them open.
    for (int table : {QRXInfo, TAXinfo, MEMO}) {
        EXPECT_EQ(qrx.P().engine.IsOpen(table), !GetParam().ends) << "table " << table;
    }
    EXPECT_EQ(qrx.P().exitStatus, 0);
    // When the program has not ended, the form must still work: PageDown moves from the first
    // record, 29620, to 36310.
    if (!GetParam().ends) {
        qrx.Key(screen::key::PageDown);
        EXPECT_EQ(qrx.Boxes().zip, "36310");
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, Quit,
                         ::testing::Values(QuitCase{"Yes", "y", true}, QuitCase{"No", "n", false},
                                           QuitCase{"NoAnswer", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lookuptest
