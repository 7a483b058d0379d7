// The structural check: a sound file of each system table, and one case per way its
// header, schema, layout record and indexes can be missing, extra or altered.
#include "zipdb/Check.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "RawSqlite.h"
#include "RowCoordinates.h"
#include "zipdb/Coordinates.h"
#include "zipdb/Engine.h"
#include "zipdb/Record.h"

namespace zipdb {
namespace {

// Damage done by another program (writable_schema edits the schema text in place, as
// damage would).
void Damage(const std::string& path, const std::string& sql) {
    // A failed statement is reported with its SQL and SQLite's message, but the test goes on; the
    // checks after it then run on a file that was not damaged as planned.
    std::string error;
    EXPECT_EQ(test::Execute(path, sql, &error), SQLITE_OK) << sql << ": " << error;
}

// The check of the file, on a plain connection (no collation) under `schema`.
StructureReport Check(const std::string& path, const std::string& schema = "main") {
    sqlite3* db = nullptr;
    // For a schema other than main, the connection's own database is an empty one in memory and
    // the file is attached beside it. A check that looked in main by mistake would then find
    // nothing of the file.
    const std::string main = schema == "main" ? path : ":memory:";
    EXPECT_EQ(sqlite3_open(main.c_str(), &db), SQLITE_OK);
    if (schema != "main") {
        const std::string attach = "ATTACH '" + path + "' AS " + schema;
        EXPECT_EQ(sqlite3_exec(db, attach.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    // SQLite opens a file without reading its header, so even a text file passes the open above,
    // and a read failure first shows up inside this call. The report is returned by value and is
    // still usable after the connection is closed.
    StructureReport report = CheckStructure(db, schema);
    sqlite3_close(db);
    return report;
}

// Puts the separator before each text except the first, so {"a", "b"} gives "a | b" and an empty
// list gives an empty string. One comparison thus checks the number, order and wording of the
// problems.
std::string Joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) out += (out.empty() ? "" : " | ") + t;
    return out;
}

// The start of a statement: a case appends the new value and a WHERE clause that picks the schema
// row. If replace() finds nothing to change, the UPDATE still succeeds, but the case then fails
// because the file stays as it was written. It must be defined before the tables of cases, which
// use it while they are initialized.
const std::string kEdit = "PRAGMA writable_schema=ON; UPDATE sqlite_schema SET sql = ";

// One file and the verdict expected on it. The empty strings carry meaning: no damage means the
// file must be canonical, and no problems means it must be sound.
struct Case {
    // Also becomes the test's name, so two cases must still differ after every character other
    // than a letter or digit is turned into an underscore.
    const char* name;
    const char* table;  // the system table the file holds
    std::string damage;
    // Damage leaves a file recognizable as the engine's, even with another application id or
    // format version 0. Of these cases, only the newer format is Foreign.
    FileKind kind;
    std::string problems;  // joined with " | "
    // Filled in only where an index is gone altogether. An index that exists in another form is
    // reported as altered and is not listed here.
    std::string missing = "";
};

// Apart from the three sound files, each case makes one change and expects exactly one problem, so
// a check that reports the same damage twice fails too. Where an index is dropped and made again
// under its name, the problem is "altered", not "missing" plus "extra". In the last case the
// escape character of the index name is shown as a question mark, so that a name from a file
// cannot send control codes to a terminal.
const Case kCases[] = {
    {"sound QRXInfo", "QRXInfo", "", FileKind::Engine, ""},
    {"sound TAXinfo", "TAXinfo", "", FileKind::Engine, ""},
    {"sound MEMO", "MEMO", "", FileKind::Engine, ""},
    {"an index dropped", "QRXInfo", "DROP INDEX ZIP", FileKind::Engine, "the index ZIP is missing",
     "ZIP"},
    {"every index dropped", "MEMO", "DROP INDEX ZipCode", FileKind::Engine,
     "the index ZipCode is missing", "ZipCode"},
    {"an extra index", "TAXinfo", "CREATE INDEX Notes ON TAXinfo(Notes COLLATE QRXTEXT, qrx_row)",
     FileKind::Engine, "extra index Notes"},
    {"an index on other columns", "QRXInfo",
     "DROP INDEX City; CREATE INDEX City ON QRXInfo(City COLLATE QRXTEXT, qrx_row)",
     FileKind::Engine, "the index City is altered"},
    {"an index without the collation", "QRXInfo",
     "DROP INDEX ZIP; CREATE INDEX \"ZIP\" ON \"QRXInfo\"(\"ZipCode\", qrx_row)", FileKind::Engine,
     "the index ZIP is altered"},
    {"an index without qrx_row", "QRXInfo",
     "DROP INDEX ZIP; CREATE INDEX \"ZIP\" ON \"QRXInfo\"(\"ZipCode\" COLLATE QRXTEXT)",
     FileKind::Engine, "the index ZIP is altered"},
    {"an index under another spelling", "QRXInfo",
     "DROP INDEX Place; CREATE INDEX \"PLACE\" ON \"QRXInfo\"(\"Area\" COLLATE QRXTEXT, "
     "\"State\" COLLATE QRXTEXT, qrx_row)",
     FileKind::Engine, "the index Place is altered"},
    {"a unique index", "MEMO",
     "DROP INDEX ZipCode; CREATE UNIQUE INDEX \"ZipCode\" ON \"MEMO\"(\"ZipCode\" COLLATE "
     "QRXTEXT, qrx_row)",
     FileKind::Engine, "the index ZipCode is altered"},
    {"a damaged byte in an index's collation", "QRXInfo",
     kEdit + "replace(sql, 'QRXTEXT', 'fRXTEXT') WHERE name = 'County'", FileKind::Engine,
     "the index County is altered"},
    {"a damaged byte in an index's column", "QRXInfo",
     kEdit + "replace(sql, '\"County\" COLLATE', '\"Coun y\" COLLATE') WHERE name = 'County'",
     FileKind::Engine, "the index County is altered"},
    {"a damaged byte in the table's columns", "TAXinfo",
     kEdit + "replace(sql, 'Hold2', 'Hold3') WHERE name = 'TAXinfo'", FileKind::Engine,
     "the table TAXinfo does not match its layout"},
    {"an extra table", "MEMO", "CREATE TABLE notes(x)", FileKind::Engine, "extra table notes"},
    {"an extra view", "MEMO", "CREATE VIEW v AS SELECT 1", FileKind::Engine, "extra view v"},
    {"an extra trigger", "MEMO", "CREATE TRIGGER t AFTER INSERT ON MEMO BEGIN SELECT 1; END",
     FileKind::Engine, "extra trigger t"},
    {"statistics", "MEMO", "ANALYZE", FileKind::Engine, "extra table sqlite_stat1"},
    {"another application id", "MEMO", "PRAGMA application_id = 7", FileKind::Engine,
     "the file header does not mark it as a zip database file"},
    {"another format version", "MEMO", "PRAGMA user_version = 0", FileKind::Engine,
     "the file header gives the format version 0, not 1"},
    {"a newer format", "MEMO", "PRAGMA user_version = 2", FileKind::Foreign,
     "made by a newer version of the engine (format 2)"},
    {"the layout record deleted", "TAXinfo", "DELETE FROM qrx_layout", FileKind::Engine,
     "the layout record is missing"},
    {"the layout record unreadable", "TAXinfo", "UPDATE qrx_layout SET layout = x'0100'",
     FileKind::Engine,
     "the layout record cannot be read (malformed table layout: it ends too early)"},
    {"two layout records", "TAXinfo", "INSERT INTO qrx_layout VALUES('x', x'00')", FileKind::Engine,
     "the layout table holds 2 records, not one"},
    {"the layout table altered", "TAXinfo",
     kEdit + "replace(sql, 'NOT NULL', '') WHERE name = 'qrx_layout'", FileKind::Engine,
     "the layout table is altered"},
    // Only the exact text counts as the programs' own: another spelling of the same SQL
    // is judged by the whole check, as it always was.
    {"a keyword in lower case", "QRXInfo",
     kEdit + "replace(sql, 'CREATE INDEX', 'create index') WHERE name = 'ZIP'", FileKind::Engine,
     "the index ZIP is altered"},
    {"a blank more in an index", "MEMO",
     kEdit + "replace(sql, ', qrx_row', ',  qrx_row') WHERE name = 'ZipCode'", FileKind::Engine,
     "the index ZipCode is altered"},
    {"a blank more in the table", "TAXinfo",
     kEdit + "replace(sql, ') WITHOUT', ')  WITHOUT') WHERE name = 'TAXinfo'", FileKind::Engine,
     "the table TAXinfo does not match its layout"},
    {"the collation in lower case", "QRXInfo",
     kEdit + "replace(sql, 'QRXTEXT', 'qrxtext') WHERE name = 'City'", FileKind::Engine,
     "the index City is altered"},
    {"a name with control characters", "MEMO",
     "CREATE INDEX \"\x1b[31m\" ON MEMO(ZipCode COLLATE QRXTEXT, qrx_row)", FileKind::Engine,
     "extra index ?[31m"},
};

class CheckTest : public ::testing::TestWithParam<Case> {
protected:
    // The test body does not mention it: GoogleTest builds a new fixture object for each case, so
    // each one gets a folder of its own and FILE.DBZ can be reused as a name.
    test::TempFolder folder_;
};

TEST_P(CheckTest, Finds) {
    const Case& c = GetParam();
    // The lookup result is dereferenced unchecked, so the table of a case must be one of the
    // system tables. The file is first written whole and damaged afterwards, which leaves the
    // damage as its one difference from a sound file.
    CreateTableFile("FILE.DBZ", *FindSystemTable(c.table));
    if (!c.damage.empty()) Damage("FILE.DBZ", c.damage);
    const StructureReport report = Check("FILE.DBZ");
    EXPECT_EQ(report.kind, c.kind);
    EXPECT_EQ(Joined(report.problems), c.problems);
    EXPECT_EQ(Joined(report.missingIndexes), c.missing);
    EXPECT_EQ(report.Sound(), c.problems.empty());
    // Only a file exactly as the programs write it is taken without the whole check.
    EXPECT_EQ(report.canonical, c.damage.empty());
    // The same verdict on the file attached to another connection.
    const StructureReport attached = Check("FILE.DBZ", "t4");
    EXPECT_EQ(Joined(attached.problems), c.problems);
    EXPECT_EQ(attached.canonical, c.damage.empty());
}

// GoogleTest allows only letters, digits and underscores in these names, so "an index dropped"
// becomes an_index_dropped. The cast to unsigned char is needed because isalnum is undefined for
// negative values.
INSTANTIATE_TEST_SUITE_P(Files, CheckTest, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p) {
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    }
    return name;
});

// Three files that are not the engine's must be told apart: another program's database is Foreign
// and has a problem, an empty one is Empty and has none, and a text file gives a read error.
TEST(CheckOtherFiles, ForeignEmptyAndNotADatabase) {
    test::TempFolder folder;
    Damage("OTHER.DBZ", "CREATE TABLE customers(name TEXT)");
    Damage("EMPTY.DBZ", "");
    std::ofstream("TEXT.DBZ") << "This is a text file." << std::string(2000, 'x');

    StructureReport other = Check("OTHER.DBZ");
    EXPECT_EQ(other.kind, FileKind::Foreign);
    EXPECT_EQ(Joined(other.problems), "an SQLite database of another program");
    EXPECT_EQ(Check("EMPTY.DBZ").kind, FileKind::Empty);
    EXPECT_TRUE(Check("EMPTY.DBZ").problems.empty());
    StructureReport text = Check("TEXT.DBZ");
    // The report keeps SQLite's result code and also puts SQLite's own message into the problem
    // text, so a caller can act on the one and show the other.
    EXPECT_EQ(text.readError, SQLITE_NOTADB);
    EXPECT_EQ(Joined(text.problems), "the file cannot be read: file is not a database");
    EXPECT_FALSE(text.Sound());
}

// The exact rows in another order are still the programs' own (a rebuilt index comes
// last); a system table under another spelling of its name is sound by the whole check,
// and opens with its indexes read from the file.
TEST(CheckOtherFiles, SpellingsOfASoundFile) {
    test::TempFolder folder;
    CreateTableFile("MOVED.DBZ", *FindSystemTable("QRXInfo"));
    // IndexSql supplies the statement text, because a handwritten one that differed by a single
    // blank would count as altered. The file differs from a new one just in the order of its
    // schema rows.
    Damage("MOVED.DBZ",
           "DROP INDEX City; " + fileformat::IndexSql("City", "QRXInfo", {"City", "ZipCode"}));
    EXPECT_TRUE(Check("MOVED.DBZ").Sound()) << Joined(Check("MOVED.DBZ").problems);
    EXPECT_TRUE(Check("MOVED.DBZ").canonical);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open("LOWER.DBZ", &db), SQLITE_OK);
    // SQLite refuses to create an index that names an unknown collation, so this has to come
    // before WriteNewTable.
    fileformat::RegisterTextCollation(db);
    EXPECT_EQ(fileformat::WriteNewTable(db, "main", "qrxinfo", QRXInfoLayout(), QRXInfoIndexes()),
              SQLITE_OK);
    sqlite3_close(db);
    const StructureReport lower = Check("LOWER.DBZ");
    EXPECT_TRUE(lower.Sound()) << Joined(lower.problems);
    // The stored SQL says qrxinfo, which is not the exact text the programs write. The file
    // therefore goes through the whole check and passes it, since SQLite ignores case in table
    // names.
    EXPECT_FALSE(lower.canonical);
    Engine engine;
    // The engine is asked for QRXInfo while the file holds qrxinfo, so opening must match the
    // names without regard to case.
    engine.OpenTable("LOWER.DBZ", "QRXInfo", 1, QRXInfoLayout(), OpenMode::MustExist);
    Record row(QRXInfoLayout());
    const auto city = std::size_t(QRXInfoLayout().FindColumn("City"));
    for (const char* name : {"Niles", "Benton Harbor"}) {
        row.SetField(city, name);
        engine.Insert(1, row);
    }
    // The inserts above went through the opened table, and the seek by City finds a row only if
    // the index was recognized in the file and kept up to date by them.
    engine.SetIndex(1, "City");
    engine.SeekEqual(1, {"Niles"});
    ASSERT_FALSE(engine.AtEnd(1));
    engine.Retrieve(1, row);
    // Compares the first five characters because a field can carry trailing blanks.
    EXPECT_EQ(row.Field(city).substr(0, 5), "Niles");
}

// A table of another layout: any index in the engine's form is sound, and only those.
TEST(CheckOtherFiles, AnotherTableNeedsEngineIndexesOnly) {
    test::TempFolder folder;
    const Layout layout({{ColumnKind::Text, 8, "Code"},
                         {ColumnKind::Text, 20, "Name"},
                         {ColumnKind::LongText, 500, "Text"}});
    {
        // The inner block destroys the engine before the file is checked and changed through other
        // connections.
        Engine engine;
        engine.OpenTable("CODES.DBZ", "Codes", 1, layout);
        // The columns are given in lower case although the layout spells them Name and Code. The
        // file must still be sound afterwards, so the spelling used by the caller does no harm.
        engine.CreateIndex(1, "ByName", false, {"name", "code"});
    }
    EXPECT_TRUE(Check("CODES.DBZ").Sound()) << Joined(Check("CODES.DBZ").problems);
    // OnText has the collation and qrx_row but stands on the LongText column; Plain has neither
    // the collation nor qrx_row. There is no fixed list of indexes for this table, so the problem
    // reads "not an index of the engine" rather than "extra" or "altered".
    Damage("CODES.DBZ",
           "CREATE INDEX OnText ON Codes(Text COLLATE QRXTEXT, qrx_row);"
           "CREATE INDEX Plain ON Codes(Code)");
    EXPECT_EQ(Joined(Check("CODES.DBZ").problems),
              "the index OnText is not an index of the engine | the index Plain is not an index "
              "of the engine");
}

// The coordinate tables beside QRXInfo: sound as the generator writes them, in this
// release's layout or the earlier one, all of one layout or none; anywhere else, or altered,
// or in part, or mixed, they are damage.
TEST(CheckCoordinates, AcceptedBesideQRXInfoExactly) {
    // Like Case, with the layout of the coordinate tables added. The table matters as well: the
    // same coordinates are accepted beside QRXInfo and reported as extra beside TAXinfo.
    struct CoordinateCase {
        const char* name;
        CoordinateLayout layout;
        const char* table;
        std::string damage;
        std::string problems;
    };
    constexpr CoordinateLayout Packed = CoordinateLayout::Packed, Rows = CoordinateLayout::Rows;
    // The cases run through the packed layout and then the row layout, with much the same damage
    // to each. A mix of the two is one problem of its own, not a list of extra tables. An R*Tree
    // gives four extra tables because SQLite stores a virtual table of that kind in three more,
    // ending in _rowid, _node and _parent.
    const std::vector<CoordinateCase> cases = {
        {"sound", Packed, "QRXInfo", "", ""},
        {"the zip code runs dropped", Packed, "QRXInfo", "DROP TABLE qrx_geo_zips",
         "the coordinate table entry qrx_geo_zips is missing"},
        {"a column altered", Packed, "QRXInfo",
         kEdit + "replace(sql, 'points BLOB', 'points TEXT') WHERE name = 'qrx_geo_runs'",
         "the coordinate table entry qrx_geo_runs is altered"},
        {"the zip code runs with row ids", Packed, "QRXInfo",
         kEdit + "replace(sql, ' WITHOUT ROWID', '') WHERE name = 'qrx_geo_zips'",
         "the coordinate table entry qrx_geo_zips is altered"},
        {"an index on them", Packed, "QRXInfo", "CREATE INDEX near ON qrx_geo_runs(points)",
         "extra index near"},
        {"beside a table of the earlier layout", Packed, "QRXInfo",
         "CREATE TABLE qrx_geo(geo_id INTEGER PRIMARY KEY, zip_code TEXT NOT NULL, "
         "latitude REAL NOT NULL, longitude REAL NOT NULL, accuracy INTEGER)",
         "the coordinate tables are of two layouts"},
        {"beside another table", Packed, "TAXinfo", "",
         "extra table qrx_geo_runs | extra table qrx_geo_zips"},
        {"sound", Rows, "QRXInfo", "", ""},
        {"the zip code index dropped", Rows, "QRXInfo", "DROP INDEX qrx_geo_zip",
         "the coordinate table entry qrx_geo_zip is missing"},
        {"a column altered", Rows, "QRXInfo",
         kEdit + "replace(sql, 'accuracy INTEGER', 'accuracy TEXT') WHERE name = 'qrx_geo'",
         "the coordinate table entry qrx_geo is altered"},
        {"the zip code index not unique", Rows, "QRXInfo",
         kEdit + "replace(sql, 'UNIQUE ', '') WHERE name = 'qrx_geo_zip'",
         "the coordinate table entry qrx_geo_zip is altered"},
        {"an index on them", Rows, "QRXInfo", "CREATE INDEX near ON qrx_geo(latitude)",
         "extra index near"},
        {"beside a table of the packed layout", Rows, "QRXInfo",
         "CREATE TABLE qrx_geo_runs(run_id INTEGER PRIMARY KEY, points BLOB NOT NULL)",
         "the coordinate tables are of two layouts"},
        // The R*Tree of an earlier build of the coordinates is not this format.
        {"an R*Tree beside them", Rows, "QRXInfo",
         "CREATE VIRTUAL TABLE qrx_geo_box USING rtree(geo_id, min_latitude, max_latitude, "
         "min_longitude, max_longitude)",
         "extra table qrx_geo_box | extra table qrx_geo_box_rowid | extra table "
         "qrx_geo_box_node | extra table qrx_geo_box_parent"},
        {"beside another table", Rows, "TAXinfo", "",
         "extra table qrx_geo | extra index qrx_geo_zip"},
    };
    for (const CoordinateCase& c : cases) {
        // Names such as "sound" occur once for each layout, so the layout name goes in front to
        // tell failures apart.
        const std::string name = std::string(test::LayoutName(c.layout)) + ": " + c.name;
        // Made anew on each pass, because every case writes a file named FILE.DBZ.
        test::TempFolder folder;
        CreateTableFile("FILE.DBZ", *FindSystemTable(c.table));
        // One point is enough, since the check concerns the tables' structure. The coordinates go
        // in after the system table and before the damage, which may edit or drop them.
        test::WriteCoordinatesIn(c.layout, "FILE.DBZ", {{"49085", {42.1097, -86.4804}, 4}});
        if (!c.damage.empty()) Damage("FILE.DBZ", c.damage);
        EXPECT_EQ(Joined(Check("FILE.DBZ").problems), c.problems) << name;
        EXPECT_EQ(Joined(Check("FILE.DBZ", "t4").problems), c.problems) << name;
        // Expected from the problems and not from the damage as in CheckTest: coordinates beside
        // TAXinfo are wrong with no damage done. Sound coordinates of either layout leave the file
        // canonical.
        EXPECT_EQ(Check("FILE.DBZ").canonical, c.problems.empty()) << name;
    }
}

}  // namespace
}  // namespace zipdb
