// isamrepr on the real database, built by qrxprep and qrxgen as a user builds it (once per
// run, fixture ShippedDatabase), damaged
// where damage hurts most: an index pointer that claims a page of the table, one byte of
// the schema, twenty overwritten pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "tests/zipdb/repair/TaxFile.h"
#include "zipdb/repair/PageReader.h"

namespace zipdb::repair::test {
namespace {

// Every row of QRX.DBZ in insertion order, whole.
std::vector<std::string> AllRows(const fs::path& file) {
    Engine engine;
    engine.OpenTable(file, "QRXInfo", 1, QRXInfoLayout());
    std::vector<std::string> rows;
    ZipRecord row;
    for (engine.MoveFirst(1); !engine.AtEnd(1); engine.MoveNext(1)) {
        engine.Retrieve(1, row);
        std::string whole;
        for (std::size_t c = 0; c < QRXInfoLayout().ColumnCount(); ++c) whole += row.Field(c);
        rows.push_back(whole);
    }
    return rows;
}

// The names and root pages of the file's schema entries.
std::map<std::string, std::uint32_t> Roots(const fs::path& file) {
    std::map<std::string, std::uint32_t> roots;
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT name, rootpage FROM sqlite_schema", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) {
        roots[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))] =
            std::uint32_t(sqlite3_column_int(s, 1));
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return roots;
}

class RealDatabaseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const fs::path built = fs::path(SHIPPED_DATABASE) / "QRX.DBZ";
        sound = new std::string(Bytes(built));
        rows = new std::vector<std::string>(AllRows(built));
    }
    static void TearDownTestSuite() {
        delete rows;
        delete sound;
    }
    void SetUp() override { PutBytes(file, *sound); }

    testsupport::ProcessResult Repair() {
        auto result = testsupport::RunProcess(ISAMREPR_PATH, {"QRX.DBZ", "stt.bak"}, dir.Path());
        EXPECT_FALSE(result.timedOut);
        return result;
    }
    // The repaired file holds every row of the sound one, with exactly the system's six
    // indexes, and is sound for the next run.
    void ExpectWholeAgain() {
        EXPECT_EQ(AllRows(file), *rows);
        std::set<std::string> indexes;
        for (const auto& [name, root] : Roots(file)) indexes.insert(name);
        EXPECT_EQ(indexes,
                  (std::set<std::string>{"AreaCode", "City", "County", "Place", "QRXInfo", "STATE",
                                         "ZIP", "qrx_layout", "sqlite_autoindex_qrx_layout_1"}));
        EXPECT_EQ(Repair().out, "QRX.DBZ is sound (table QRXInfo); nothing to repair.\n");
    }
    std::string Summary() const {
        return std::to_string(rows->size()) + " rows saved, 0 rows lost; 6 indexes rebuilt.";
    }

    static std::string* sound;
    static std::vector<std::string>* rows;
    testsupport::TempDir dir;
    fs::path file = dir.Path() / "QRX.DBZ";
};

std::string* RealDatabaseTest::sound = nullptr;
std::vector<std::string>* RealDatabaseTest::rows = nullptr;

TEST_F(RealDatabaseTest, AnIndexPointerAimedAtATablePageLosesNoRow) {
    const auto roots = Roots(file);
    const PageReader pages(file);
    std::uint32_t leaf = roots.at("QRXInfo");
    while (IsInterior(pages.ReadBtreePage(leaf).type))
        leaf = pages.ReadBtreePage(leaf).Children()[0];
    // The first child pointer of the ZIP index's root now names that leaf of QRXInfo.
    std::string bytes = *sound;
    const std::size_t root = (roots.at("ZIP") - 1) * pages.PageSize();
    ASSERT_EQ(bytes[root], 2);
    const std::size_t cell = root + Be16(bytes, root + 12);
    ASSERT_NE(Be32(bytes, cell), leaf);
    for (int i = 0; i < 4; ++i) bytes[cell + i] = char(leaf >> (24 - 8 * i));
    PutBytes(file, bytes);

    const auto result = Repair();
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.out.find("QRX.DBZ is damaged:"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(Summary()), std::string::npos) << result.out;
    EXPECT_EQ(Bytes(dir.Path() / "stt.bak"), bytes);
    ExpectWholeAgain();
}

// Damage to the schema or the layout record while every data page is intact: whether
// SQLite can still read the schema or not, and whether only the structural check (the one
// qrx makes at every start) sees it, no row and no index is lost.
TEST_F(RealDatabaseTest, ADamagedSchemaLosesNoRowAndNoIndex) {
    struct Case {
        const char* name;
        const char* sql;   // run on the file, or else
        std::size_t page;  // a text found once on that page...
        std::string text;
        std::size_t offset;  // ...and the byte in it that is damaged
        char byte;
    };
    const Case cases[] = {
        {"collation of the table", nullptr, 1, "\"ZipCode\" TEXT NOT NULL COLLATE QRXTEXT", 32,
         'f'},
        {"collation of an index", nullptr, 1, "(\"ZipCode\" COLLATE QRXTEXT, qrx_row)", 19, 'f'},
        {"column of an index", nullptr, 1, "(\"State\" COLLATE QRXTEXT, \"City\"", 30, 'z'},
        {"column of the table", nullptr, 1, "\"County\" TEXT NOT NULL", 5, ' '},
        {"statement of the table", nullptr, 1, "CREATE TABLE \"QRXInfo\"", 11, 'F'},
        {"type of the table's entry", nullptr, 1, "tableQRXInfoQRXInfo", 4, 'f'},
        {"name of an index's entry", nullptr, 1, "indexZIPQRXInfo", 7, 'Q'},
        {"a column of the layout record", nullptr, 2, std::string("County\0", 7), 4, ' '},
        {"an index dropped", "DROP INDEX County", 0, "", 0, 0},
        {"an extra index", "CREATE INDEX Extra ON QRXInfo(City COLLATE QRXTEXT, qrx_row)", 0, "", 0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutBytes(file, *sound);
        fs::remove(dir.Path() / "stt.bak");
        if (c.sql) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
            fileformat::RegisterTextCollation(db);
            ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        } else {
            std::string bytes = *sound;
            const std::size_t pageSize = PageReader(file).PageSize();
            const std::size_t start = (c.page - 1) * pageSize;
            const std::string page = bytes.substr(start, pageSize);
            const std::size_t at = page.find(c.text);
            ASSERT_NE(at, std::string::npos);
            ASSERT_EQ(page.find(c.text, at + 1), std::string::npos);
            bytes[start + at + c.offset] = c.byte;
            PutBytes(file, bytes);
        }

        const auto result = Repair();
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_NE(result.out.find("QRX.DBZ is damaged:"), std::string::npos) << result.out;
        EXPECT_NE(result.out.find(Summary()), std::string::npos) << result.out;
        ExpectWholeAgain();
    }
}

TEST_F(RealDatabaseTest, TwentyOverwrittenPagesLoseOnlyTheirRows) {
    std::string bytes = *sound;
    const PageReader pages(file);
    std::size_t mostCells = 0;  // rows on one page of the table at the most
    for (std::uint32_t p = 1; p <= pages.PageCount(); ++p) {
        mostCells = std::max(mostCells, pages.ReadBtreePage(p).cells.size());
    }
    std::mt19937 random(20);
    std::set<std::uint32_t> destroyed;
    while (destroyed.size() < 20) destroyed.insert(2 + random() % (pages.PageCount() - 1));
    for (std::uint32_t p : destroyed) {
        for (std::size_t i = 0; i < pages.PageSize(); ++i) {
            bytes[(p - 1) * pages.PageSize() + i] = char(random());
        }
    }
    PutBytes(file, bytes);

    const auto result = Repair();
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.out.find("6 indexes rebuilt."), std::string::npos) << result.out;
    const auto saved = AllRows(file);
    EXPECT_GE(saved.size(), rows->size() - 20 * mostCells);
    EXPECT_TRUE(std::includes(rows->begin(), rows->end(), saved.begin(), saved.end()))
        << "every row saved is a row of the sound file, in its order";
    EXPECT_EQ(Repair().out, "QRX.DBZ is sound (table QRXInfo); nothing to repair.\n");
}

}  // namespace
}  // namespace zipdb::repair::test
