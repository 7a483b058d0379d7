// Start-up of qrx on a headless view: which files it opens or creates and what the first
// screen shows.

#include "lookup/Startup.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/CellWidth.h"
#include "base/Utf8.h"
#include "lookup/CurrentRecord.h"
#include "tests/lookup/Fixture.h"
#include "zipdb/tables.h"

namespace lookuptest {
namespace {

using lookup::MEMO;
using lookup::QRXInfo;
using lookup::TAXinfo;

TEST(StartUp, ShowsTheFirstRecordInCityOrder) {
    Program qrx;
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    qrx.Start();
    EXPECT_EQ(qrx.Boxes(), (Shown{"29620", "ABBEVILLE", "SC", "ABBEVILLE", "Abbeville", "864", "",
                                  "", "", "City", "User:"}));
    EXPECT_TRUE(qrx.F().form.Visible());
    EXPECT_FALSE(qrx.App().Quitting());
    // The boxes hold the fields without the blanks that fill them to the column's width.
    EXPECT_EQ(qrx.F().txtCity.Text(), "ABBEVILLE");
    EXPECT_EQ(qrx.F().txtZipCode.Text(), "29620");
}

// The DEVELOP rule reads the whole command line in capitals; the companion files always come
// from the current directory.
struct DevelopCase {
    const char* name;
    const char* commandLine;
    const char* cityShown;
};

class DevelopRule : public ::testing::TestWithParam<DevelopCase> {};

TEST_P(DevelopRule, ChoosesTheZipDatabase) {
    Program qrx;
    // The two databases differ in their city, which tells which one was opened. The mixed spelling
    // of qrx/Qrx.dbz also needs the folder and file to be found ignoring case.
    MakeZipDatabase("QRX.DBZ", {{"11111", "NY", "Here", "HERE", "KINGS", "718"}});
    std::filesystem::create_directory("qrx");
    MakeZipDatabase("qrx/Qrx.dbz", {{"22222", "NY", "There", "THERE", "KINGS", "718"}});
    qrx.Start(GetParam().commandLine);
    EXPECT_EQ(qrx.Boxes().city, GetParam().cityShown);
    // Also with DEVELOP the memo, tax and caption files are created beside QRX.DBZ, not in the
    // folder the zip codes came from. FileNames lists folders too and puts capitals before small
    // letters.
    EXPECT_EQ(FileNames(qrx.Dir()),
              (std::vector<std::string>{"MEMO.Dbz", "QRX.DBZ", "QRX.LBL", "Tax.Dbz", "qrx"}));
    EXPECT_EQ(FileNames(qrx.Dir() / "qrx"), std::vector<std::string>{"Qrx.dbz"});
}

// The word is looked for anywhere in the line once it is in capitals: "redevelopment" contains
// DEVELOP and counts, "DEVEL OP" does not because the blank breaks it.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, DevelopRule,
    ::testing::Values(DevelopCase{"None", "", "HERE"}, DevelopCase{"Capitals", "DEVELOP", "THERE"},
                      DevelopCase{"SmallLettersAmongOthers", "-x develop now", "THERE"},
                      DevelopCase{"InsideALongerWord", "redevelopment", "THERE"},
                      DevelopCase{"SplitByABlank", "DEVEL OP", "HERE"}),
    [](const auto& info) { return std::string(info.param.name); });

struct MissingCase {
    const char* name;
    const char* commandLine;
    const char* printed;
};

class MissingDatabase : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MissingDatabase, PrintsThePathAndEndsWithoutCreatingAnything) {
    Program qrx;
    // DEVELOP does not fall back on the current directory, so this case must fail although a good
    // QRX.DBZ is there.
    if (std::string(GetParam().commandLine) == "DEVELOP") {
        MakeZipDatabase("QRX.DBZ", FivePlaces());  // present, but not where DEVELOP looks
    }
    auto before = FileNames(qrx.Dir());
    qrx.Start(GetParam().commandLine);
    // A missing database is no exception, unlike a damaged one: Start returns with the program
    // quitting, the exit status at 1 and the path printed on the form.
    EXPECT_TRUE(qrx.App().Quitting());
    EXPECT_EQ(qrx.P().exitStatus, 1);
    EXPECT_EQ(qrx.F().form.PrintedLines(), std::vector<std::string>{GetParam().printed});
    for (const auto& row : qrx.View().Rows()) {  // the window was never drawn
        EXPECT_EQ(row.find("Zip Code:"), std::string::npos) << row;
    }
    // TAXinfo is closed too and no file was added, so the zip database is looked for before the
    // companion files are opened or created.
    EXPECT_FALSE(qrx.P().engine.IsOpen(QRXInfo));
    EXPECT_FALSE(qrx.P().engine.IsOpen(TAXinfo));
    EXPECT_EQ(FileNames(qrx.Dir()), before);
}

INSTANTIATE_TEST_SUITE_P(Paths, MissingDatabase,
                         ::testing::Values(MissingCase{"Plain", "", "QRX.DBZ"},
                                           MissingCase{"Develop", "DEVELOP", "QRX\\QRX.DBZ"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StartUp, CreatesTheCompanionFilesWithTheirIndexesAndTheCaptionFile) {
    Program qrx;
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    qrx.Start();
    EXPECT_EQ(FileNames(qrx.Dir()),
              (std::vector<std::string>{"MEMO.Dbz", "QRX.DBZ", "QRX.LBL", "Tax.Dbz"}));
    EXPECT_EQ(ReadFile("QRX.LBL"), "User:\r\n");
    EXPECT_EQ(qrx.Boxes().userLabel, "User:");
    EXPECT_EQ(qrx.P().engine.CurrentIndex(TAXinfo), "ZipCode");
    EXPECT_EQ(qrx.P().engine.CurrentIndex(MEMO), "ZipCode");
    // Index names are matched ignoring case, and CurrentIndex gives the name as the table defines
    // it, TaxNum, not as it was asked for.
    qrx.P().engine.SetIndex(TAXinfo, "TAXNUM");
    EXPECT_EQ(qrx.P().engine.CurrentIndex(TAXinfo), "TaxNum");

    // The next start finds the files it created (and creates nothing more).
    qrx.P().engine.CloseAll();
    // A second Program has a folder of its own, so the first one's files are copied there for the
    // next start to find them; its engine was closed first so that the copies are complete.
    Program again;
    std::filesystem::copy(qrx.Dir(), again.Dir());
    again.Start();
    EXPECT_EQ(FileNames(again.Dir()),
              (std::vector<std::string>{"MEMO.Dbz", "QRX.DBZ", "QRX.LBL", "Tax.Dbz"}));
}

// An empty companion file (a touch, the sqlite3 shell's ATTACH) holds nothing: it is created
// whole as when it is missing, under the name qrx creates it with.
TEST(StartUp, EmptyCompanionFilesAreCreatedWhole) {
    Program qrx;
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    // Zero bytes, and in another spelling than the files qrx makes. The list below holds just one
    // tax and one memo file, so the empty ones were replaced, not left beside the new ones.
    WriteFile("TAX.DBZ", "");
    WriteFile("memo.dbz", "");
    qrx.Start();
    EXPECT_EQ(FileNames(qrx.Dir()),
              (std::vector<std::string>{"MEMO.Dbz", "QRX.DBZ", "QRX.LBL", "Tax.Dbz"}));
    qrx.P().engine.SetIndex(TAXinfo, "TaxNum");
    EXPECT_EQ(qrx.P().engine.CurrentIndex(MEMO), "ZipCode");
}

// A companion file without one of its indexes (another program dropped it) is damaged
// like any other: refused with a message that names it, and nothing else is changed.
struct WithoutIndexCase {
    const char* name;
    const char* file;
    const char* table;
    const char* index;
    const char* message;
};

class CompanionWithoutIndex : public ::testing::TestWithParam<WithoutIndexCase> {};

TEST_P(CompanionWithoutIndex, IsRefused) {
    const WithoutIndexCase& c = GetParam();
    Program qrx;
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    // The file is made whole and then loses one index, so that the missing index is the only thing
    // wrong with it. The block closes the engine before qrx opens the same file.
    zipdb::CreateTableFile(c.file, *zipdb::FindSystemTable(c.table));
    {
        zipdb::Engine engine;
        engine.OpenTable(c.file, c.table, 1, zipdb::FindSystemTable(c.table)->layout);
        engine.DeleteIndex(1, c.index);
    }
    // qrx reaches MEMO last: the tax and caption files would be created on the way and change the
    // folder listing. With TAX.DBZ damaged nothing is prepared, so the refusal has to come before
    // either of the others is created.
    if (std::string(c.file) == "MEMO.DBZ") {  // the files opened before it
        zipdb::CreateTableFile("TAX.DBZ", *zipdb::FindSystemTable("TAXinfo"));
        WriteFile("QRX.LBL", "User:\r\n");
    }
    const auto before = FileNames(qrx.Dir());
    try {
        qrx.Start();
        ADD_FAILURE() << "started";
    } catch (const zipdb::EngineError& e) {
        EXPECT_EQ(std::string(e.what()), c.message);
        EXPECT_EQ(e.Kind(), zipdb::ErrorKind::Damaged);
    }
    EXPECT_EQ(FileNames(qrx.Dir()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CompanionWithoutIndex,
    ::testing::Values(
        WithoutIndexCase{"TaxNum", "TAX.DBZ", "TAXinfo", "TaxNum",
                         "TAX.DBZ: the database file is damaged (the index TaxNum is missing); "
                         "repair it with isamrepr"},
        WithoutIndexCase{"Memo", "MEMO.DBZ", "MEMO", "ZipCode",
                         "MEMO.DBZ: the database file is damaged (the index ZipCode is "
                         "missing); repair it with isamrepr"}),
    [](const auto& info) { return std::string(info.param.name); });

// A QRX.DBZ that is not a zip code database is refused before anything is written into it
// or created beside it.
struct NotZipCase {
    const char* name;
    const char* commandLine;
    // Writes the wrong file at the path given; it must have closed it again on return, since the
    // bytes are read next.
    std::function<void(const std::string&)> make;
    const char* message;
};

class NotAZipCodeDatabase : public ::testing::TestWithParam<NotZipCase> {};

TEST_P(NotAZipCodeDatabase, IsRefusedBeforeAnythingIsCreated) {
    const NotZipCase& c = GetParam();
    Program qrx;
    // Made in every case, so that the listing of QRX below also works when the database lies in
    // the current directory.
    std::filesystem::create_directory("QRX");
    const std::string file = std::string(c.commandLine).empty() ? "QRX.DBZ" : "QRX/QRX.DBZ";
    c.make(file);
    const auto before = FileNames(qrx.Dir());
    const auto inside = FileNames(qrx.Dir() / "QRX");
    // The listings would not show a table or index added to the refused file; comparing its bytes
    // does.
    const std::string bytes = ReadFile(file);
    try {
        qrx.Start(c.commandLine);
        ADD_FAILURE() << "started";
    } catch (const zipdb::EngineError& e) {
        EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(FileNames(qrx.Dir()), before);
    EXPECT_EQ(FileNames(qrx.Dir() / "QRX"), inside);
    EXPECT_EQ(ReadFile(file), bytes);
}

// An empty file, an SQLite file with a foreign table and one with qrx's own MEMO table are all
// refused alike: what counts is whether the zip table is there, not whether the file opens. With
// DEVELOP the message names the folder QRX as the place to build in.
INSTANTIATE_TEST_SUITE_P(
    Files, NotAZipCodeDatabase,
    ::testing::Values(
        NotZipCase{"Empty", "", [](const std::string& f) { WriteFile(f, ""); },
                   "QRX.DBZ: not a zip code database (build it with qrxgen in this folder)"},
        NotZipCase{"AnotherProgramsDatabase", "",
                   [](const std::string& f) {
                       zipdb::Engine engine;  // an SQLite file, but of another table
                       engine.OpenTable(f, "Customers", 1,
                                        zipdb::Layout({{zipdb::ColumnKind::Text, 9, "Name"}}));
                   },
                   "QRX.DBZ: not a zip code database (build it with qrxgen in this folder)"},
        NotZipCase{"TheMemoTable", "DEVELOP",
                   [](const std::string& f) { AddMemo(f, "29620", "a memo"); },
                   "QRX\\QRX.DBZ: not a zip code database (build it with qrxgen in the folder "
                   "QRX)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartUp, FindsExistingFilesIgnoringCase) {
    Program qrx;
    MakeZipDatabase("qrx.dbz", FivePlaces());
    AddExtra("tax.dbz", "29620", "7%", "county seat");
    AddMemo("memo.dbz", "29620", "a memo");
    // Only the first line becomes the caption; the file is found as Qrx.Lbl, so no QRX.LBL is
    // created beside it.
    WriteFile("Qrx.Lbl", "Tax Rate\r\nsecond line\r\nthird\r\n");
    qrx.Start();
    EXPECT_EQ(FileNames(qrx.Dir()),
              (std::vector<std::string>{"Qrx.Lbl", "memo.dbz", "qrx.dbz", "tax.dbz"}));
    Shown s = qrx.Boxes();
    EXPECT_EQ(s.userLabel, "Tax Rate");
    EXPECT_EQ(s.tax, "7%");
    EXPECT_EQ(s.notes, "county seat");
    EXPECT_EQ(TrimRight(lookup::CurrentMemo(qrx.P()).MemoText()), "a memo");
}

struct CaptionCase {
    const char* name;
    const char* content;
    const char* caption;
};

class CaptionFile : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(CaptionFile, FirstLineIsTheCaption) {
    Program qrx;
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    WriteFile("QRX.LBL", GetParam().content);
    qrx.Start();
    EXPECT_EQ(qrx.P().UserLabel, GetParam().caption);
    EXPECT_EQ(qrx.F().lblSalesTax.Caption(), GetParam().caption);
    EXPECT_EQ(ReadFile("QRX.LBL"), GetParam().content);  // never rewritten at start-up
}

// The caption ends at CR LF, at a bare line feed or at the end of the file. An empty file gives an
// empty caption; the default User: is used when the file is missing.
INSTANTIATE_TEST_SUITE_P(Contents, CaptionFile,
                         ::testing::Values(CaptionCase{"CrLf", "Sales Tax:\r\n", "Sales Tax:"},
                                           CaptionCase{"LineFeedOnly", "Rate\nignored\n", "Rate"},
                                           CaptionCase{"NoLineEnd", "Rate", "Rate"},
                                           CaptionCase{"Utf8", "Taxe (\xc3\xa9t\xc3\xa9):\r\n",
                                                       "Taxe (\xc3\xa9t\xc3\xa9):"},
                                           CaptionCase{"Empty", "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// lblSalesTax stands at screen row 15, columns 8 to 19; txtTax's frame at column 23 and the
// window's right frame at column 73 of that row.
TEST(StartUp, TheCaptionIsShownAsTypedInItsCellsAndTheFramesStay) {
    // Widths are counted in cells, not characters: Zip and the colon take four, the three symbols
    // two each, so two blanks fill up the twelve. Seven 東 would need fourteen and are cut to six.
    // After eleven letters a single cell is left, too narrow for 東, and a ? stands in it. Control
    // characters show as a dot, a malformed byte as U+FFFD, and the combining mark takes no cell
    // and is dropped.
    struct Case {
        const char* name;
        const char* caption;
        const char* shown;  // the label's twelve cells
    } const cases[] = {
        {"WideCharacters", "Zip⭐⌚⭐:", "Zip⭐⌚⭐:  "},
        {"CombiningMark", "Zip\u0670:", "Zip:        "},
        {"AnAmpersandIsShown", "R&D:", "R&D:        "},
        {"ControlCharacters", "A\x1b[31mB\x07", "A·[31mB·    "},
        {"MalformedUtf8", "A\xff:", "A\xef\xbf\xbd:         "},
        {"TooWide", "東東東東東東東", "東東東東東東"},
        {"WideAtTheLastCell", "abcdefghijk東", "abcdefghijk?"},
    };
    for (const Case& c : cases) {
        Program qrx;
        MakeZipDatabase("QRX.DBZ", FivePlaces());
        WriteFile("QRX.LBL", std::string(c.caption) + "\r\n");
        qrx.Start();
        qrx.View().Render(qrx.App());
        auto& v = qrx.View();
        EXPECT_EQ(v.TextAt(15, 8, 12), c.shown) << c.name;
        EXPECT_EQ(v.TextAt(15, 23, 1), "│") << c.name;
        EXPECT_EQ(v.TextAt(15, 73, 1), "║") << c.name;
        // A character whose width was counted wrongly would make its row longer or shorter than 80
        // cells, even where the frames checked above look right.
        for (int row = 0; row < 25; ++row) {
            EXPECT_EQ(base::TextCells(v.Row(row)), 80) << c.name << " row " << row;
        }
    }
}

TEST(StartUp, EmptyZipTableShowsEmptyFieldsAndBof) {
    Program qrx;
    MakeZipDatabase("QRX.DBZ", {});
    qrx.Start();
    // Having no rows is not an error: the window opens with BOF as its status, where a missing
    // file ends the program.
    EXPECT_EQ(qrx.Boxes(), (Shown{"", "", "", "", "", "", "", "", "BOF", "City", "User:"}));
    EXPECT_TRUE(qrx.F().form.Visible());
}

TEST(StartUp, DamagedZipDatabaseIsAnEngineError) {
    Program qrx;
    // Text that is no SQLite file. Unlike a missing database, which Start reports on the form,
    // this one is thrown.
    WriteFile("QRX.DBZ", std::string(4096, 'x'));
    EXPECT_THROW(qrx.Start(), zipdb::EngineError);
}

TEST(StartUp, CaptionFileThatCannotBeReadIsALookupError) {
    Program qrx;
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    // A folder in the caption file's place exists but cannot be read as a file, whatever rights
    // the user has; file modes would not stop root.
    std::filesystem::create_directory("QRX.LBL");
    EXPECT_THROW(qrx.Start(), lookup::LookupError);
}

// The start-up screen, cell by cell: frmMain's inside starts at screen row 3, column 8.
TEST(StartUp, RendersEveryLabelBoxAndTheIndexAtItsCell) {
    Program qrx;
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    qrx.Start();
    qrx.View().Render(qrx.App());
    auto& v = qrx.View();
    // Turns a row and column inside frmMain into screen cells: row 1, column 16 is read at screen
    // row 4, column 24.
    auto at = [&v](int row, int column, int length) {
        return v.TextAt(3 + row, 8 + column, length);
    };
    struct Cell {
        int row, column;
        std::string text;
    };
    for (const Cell& c : std::vector<Cell>{{1, 0, "City:"},
                                           {5, 0, "State:"},
                                           {7, 0, "Zip Code:"},
                                           {12, 0, "User:"},
                                           {14, 0, "Notes:"},
                                           {10, 0, "County:"},
                                           {3, 0, "City/Place:"},
                                           {7, 28, "Area Code:"},
                                           {3, 52, "City"},
                                           // the text of each box on its frame's middle row
                                           {1, 16, "ABBEVILLE"},
                                           {3, 16, "Abbeville"},
                                           {5, 16, "SC"},
                                           {7, 16, "29620"},
                                           {7, 41, "864"},
                                           {10, 16, "ABBEVILLE"}}) {
        // Reads as many cells as the text has characters, which fits because the texts here are
        // plain ASCII. What follows the text is not compared.
        EXPECT_EQ(at(c.row, c.column, static_cast<int>(base::utf8::Length(c.text))), c.text)
            << "at row " << c.row << ", column " << c.column;
    }
    // Each box's frame: its corners are drawn, its inside starts blank after the text.
    for (const screen::Control* box :
         {&qrx.F().txtCity, &qrx.F().txtCountyCode, &qrx.F().txtState, &qrx.F().txtZipCode,
          &qrx.F().txtAreaCode, &qrx.F().txtCounty, &qrx.F().txtTax, &qrx.F().txtNotes,
          &qrx.F().txtStatus}) {
        // The last row and column belong to the box, hence the 1 taken off: a box of height 3 at
        // top 0 has its bottom at row 2.
        int bottom = box->top + box->height - 1, right = box->left + box->width - 1;
        for (auto [r, c] : {std::pair{box->top, box->left}, std::pair{box->top, right},
                            std::pair{bottom, box->left}, std::pair{bottom, right}}) {
            EXPECT_NE(at(r, c, 1), " ") << box->Name() << " corner at " << r << "," << c;
        }
    }
    // lblIndex: light grey on dark grey; the rest of the window black on light grey.
    EXPECT_EQ(v.BackColorAt(3 + 3, 8 + 52), 8);
    EXPECT_EQ(v.ForeColorAt(3 + 3, 8 + 52), 7);
    EXPECT_EQ(v.BackColorAt(3 + 1, 8 + 0), 7);
    EXPECT_EQ(v.ForeColorAt(3 + 1, 8 + 0), 0);
}

}  // namespace
}  // namespace lookuptest
