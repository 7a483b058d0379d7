// isamrepr on the real database, built by qrxprep and qrxgen as a user builds it (once per
// run, fixture ShippedDatabase), damaged
// where damage hurts most: an index pointer that claims a page of the table, one byte of
// the schema, twenty overwritten pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "tests/zipdb/repair/TaxFile.h"
#include "zipdb/Coordinates.h"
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

// Every zip code with coordinates, by its distance from 49085: the points, as far as
// distances tell them, and that the radius search finds them.
std::vector<std::pair<std::string, double>> AllPoints(const fs::path& file) {
    Coordinates coordinates(file);
    std::vector<std::pair<std::string, double>> points;
    for (const NearZip& zip : coordinates.Near("49085", 25000, DistanceUnit::Kilometres).zips)
        points.emplace_back(zip.zipCode, zip.km);
    return points;
}

class RealDatabaseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const fs::path built = fs::path(SHIPPED_DATABASE) / "QRX.DBZ";
        sound = new std::string(Bytes(built));
        rows = new std::vector<std::string>(AllRows(built));
        points = new std::vector<std::pair<std::string, double>>(AllPoints(built));
        ASSERT_GT(points->size(), 40000u) << "the data files have coordinates";
    }
    static void TearDownTestSuite() {
        delete points;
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
    // indexes, and every point of its coordinates; it is sound for the next run.
    void ExpectWholeAgain() {
        EXPECT_EQ(AllRows(file), *rows);
        std::set<std::string> entries;
        for (const auto& [name, root] : Roots(file)) entries.insert(name);
        std::set<std::string> expected{"AreaCode", "City",       "County",
                                       "Place",    "QRXInfo",    "STATE",
                                       "ZIP",      "qrx_layout", "sqlite_autoindex_qrx_layout_1"};
        for (const CoordinateSchemaEntry& e : CoordinateSchema()) expected.insert(e.name);
        EXPECT_EQ(entries, expected);
        EXPECT_TRUE(AllPoints(file) == *points);
        EXPECT_EQ(Repair().out, "QRX.DBZ is sound (table QRXInfo); nothing to repair.\n");
    }
    std::string Summary() const {
        return std::to_string(rows->size()) + " rows saved, 0 rows lost; 6 indexes rebuilt.\n" +
               std::to_string(points->size()) +
               " coordinate rows saved; the coordinate tables rebuilt.\n";
    }

    static std::string* sound;
    static std::vector<std::string>* rows;
    static std::vector<std::pair<std::string, double>>* points;
    testsupport::TempDir dir;
    fs::path file = dir.Path() / "QRX.DBZ";
};

std::string* RealDatabaseTest::sound = nullptr;
std::vector<std::string>* RealDatabaseTest::rows = nullptr;
std::vector<std::pair<std::string, double>>* RealDatabaseTest::points = nullptr;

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

// The coordinates damaged alone: the index table destroyed, or every page of the points.
// No zip code row is lost either way; what isamrepr says of the coordinates.
TEST_F(RealDatabaseTest, DamagedCoordinatesAreRebuiltOrDroppedWithoutLosingARow) {
    const auto roots = Roots(file);
    const PageReader pages(file);
    // The pages of the table of points, or of the index table (every other coordinate
    // entry with pages of its own).
    const auto treePages = [&](bool ofPoints) {
        std::vector<std::uint32_t> found;
        for (const CoordinateSchemaEntry& e : CoordinateSchema()) {
            if ((e.name == PointRunTable) == ofPoints && e.hasSql && roots.at(e.name) != 0)
                found.push_back(roots.at(e.name));
        }
        for (std::size_t i = 0; i < found.size(); ++i) {
            for (std::uint32_t child : pages.ReadBtreePage(found[i]).Children())
                found.push_back(child);
        }
        return found;
    };
    struct Case {
        const char* name;
        std::vector<std::uint32_t> destroyed;
        std::string said;
        bool coordinatesKept;
    };
    const Case cases[] = {
        {"the index table destroyed", treePages(false), Summary(), true},
        {"every page of the points destroyed", treePages(true),
         "The coordinates could not be read and were dropped; run qrxprep, then qrxgen to add "
         "them.\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.destroyed.empty());
        fs::remove(dir.Path() / "stt.bak");
        std::string bytes = *sound;
        for (std::uint32_t p : c.destroyed)
            std::fill_n(bytes.begin() + std::ptrdiff_t((p - 1) * pages.PageSize()),
                        pages.PageSize(), '\x33');
        PutBytes(file, bytes);

        const auto result = Repair();
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_NE(result.out.find(std::to_string(rows->size()) + " rows saved, 0 rows lost"),
                  std::string::npos)
            << result.out;
        EXPECT_NE(result.out.find(c.said), std::string::npos) << result.out;
        if (c.coordinatesKept) {
            ExpectWholeAgain();
            continue;
        }
        EXPECT_EQ(AllRows(file), *rows);
        EXPECT_FALSE(Coordinates(file).Present());
        EXPECT_EQ(Repair().out, "QRX.DBZ is sound (table QRXInfo); nothing to repair.\n");
    }
}

}  // namespace
}  // namespace zipdb::repair::test
