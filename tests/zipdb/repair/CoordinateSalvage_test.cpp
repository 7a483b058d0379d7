// Repair of a QRX.DBZ with coordinates: whatever of the coordinate tables is damaged or
// missing, every zip code row is kept, the coordinates are rebuilt from every point that
// can still be read (or dropped when none can), and the result passes the check.
#include "zipdb/repair/CoordinateSalvage.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "tests/zipdb/RowCoordinates.h"
#include "tests/zipdb/repair/TaxFile.h"
#include "zipdb/Coordinates.h"
#include "zipdb/PointRun.h"
#include "zipdb/repair/Pack.h"
#include "zipdb/repair/PageReader.h"
#include "zipdb/repair/Repair.h"
#include "zipdb/repair/Verdict.h"

namespace zipdb::repair::test {
namespace {

// Writes a database of zip rows with computed points, harms or compacts it, and compares what
// comes back with the formula the points came from. PointOf is the one source of expected values:
// Build stores them and the tests compute them again. The fixture keeps the bytes of the finished
// file, so a table of cases can put the whole file back before the next harm. Which points a case
// will cost is read from the file while it is still sound, since the harmed pages or run could no
// longer tell. Pages are harmed through Destroy, the schema through ForgetEntries, and a single
// run through SQL.
constexpr int kZipCount = 3000;

ZipPoint PointOf(int i) {
    // Distinct for every i below kZipCount, so a point restored to the wrong zip code shows up.
    // For i = 1500 this gives "11500" at latitude 31.5, longitude -103, accuracy 2.
    return {std::to_string(10000 + i), {30 + i * 0.001, -100 - i * 0.002}, i % 7};
}

// The pages of a b-tree from its root, the root first, then its leaves left to right.
std::vector<std::uint32_t> TreePages(const PageReader& pages, std::uint32_t root) {
    std::vector<std::uint32_t> found{root};
    // The list is also the queue: children go on its end and are visited in turn, so the walk is
    // breadth first. It goes by index because push_back may move the elements. Visited pages are
    // not remembered, so the tree must be sound; a child pointing back up would keep the loop
    // running.
    for (std::size_t i = 0; i < found.size(); ++i) {
        for (std::uint32_t child : pages.ReadBtreePage(found[i]).Children()) found.push_back(child);
    }
    return found;
}

// The table of points of a layout.
std::string PointTable(CoordinateLayout layout) {
    return layout == CoordinateLayout::Packed ? PointRunTable : CoordinateTable;
}

// Every coordinate entry but the table of points: the index of its zip codes, whatever it is
// made of.
std::vector<std::string> IndexTableEntries(CoordinateLayout layout) {
    std::vector<std::string> names;
    for (const CoordinateSchemaEntry& e : CoordinateSchema(layout)) {
        // Entries without SQL are passed over, so neither the page damage nor the removal of
        // entries touches them directly.
        if (e.name != PointTable(layout) && e.hasSql) names.push_back(e.name);
    }
    return names;
}

// A file written in either layout: repaired, it has the packed one.
class CoordinateRepairTest : public ::testing::TestWithParam<CoordinateLayout> {
protected:
    void SetUp() override { Build(true); }

    void Build(bool withCoordinates) {
        {
            // The engine lives in its own block so that it is gone before the coordinates are
            // written to the same file and its bytes are read.
            Engine engine;
            engine.OpenTable(file, "QRXInfo", 1, QRXInfoLayout());
            engine.BeginBulk(1);
            ZipRecord row;
            for (int i = 0; i < kZipCount; ++i) {
                // The one record is reused, so all three fields are set again on each round.
                row.SetZipCode(PointOf(i).zipCode);
                row.SetState("MI");
                row.SetCity("City " + std::to_string(i));
                engine.Insert(1, row);
            }
            engine.CommitBulk(1);
            for (const IndexDef& index : QRXInfoIndexes())
                engine.CreateIndex(1, index.name, false, index.columns);
        }
        std::vector<ZipPoint> points;
        for (int i = 0; i < kZipCount; ++i) points.push_back(PointOf(i));
        if (withCoordinates) zipdb::test::WriteCoordinatesIn(GetParam(), file, points);
        // Taken last, when rows, indexes and any coordinates are all in the file.
        sound = Bytes(file);
    }

    // Overwrites the pages with garbage.
    void Destroy(const std::vector<std::uint32_t>& numbers) {
        std::string bytes = Bytes(file);
        // The page size is read before anything is overwritten, so the file must still be readable
        // here.
        const std::size_t size = PageReader(file).PageSize();
        // The fixed seed gives the same garbage on every run, so a failure can be repeated.
        std::mt19937 random(11);
        for (std::uint32_t page : numbers) {
            // Pages are numbered from 1, so page 3 of a file with 4096-byte pages covers bytes
            // 8192 to 12287.
            for (std::size_t i = 0; i < size; ++i) bytes[(page - 1) * size + i] = char(random());
        }
        PutBytes(file, bytes);
    }
    // Removes schema entries, leaving their pages where they are.
    void ForgetEntries(const std::vector<std::string>& names) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        // SQLite refuses a DELETE on its schema table unless this is switched on for the
        // connection.
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        for (const std::string& name : names) {
            const std::string sql = "DELETE FROM sqlite_schema WHERE name = '" + name + "'";
            ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        }
        sqlite3_close(db);
    }
    // The zip codes of the points on the given pages of the table of points.
    std::set<std::string> ZipsOn(const std::vector<std::uint32_t>& numbers) {
        // Reads the file as it is now and uses the decoded record without testing it, so call this
        // before the pages are damaged.
        const PageReader pages(file);
        std::set<std::string> zips;
        for (std::uint32_t page : numbers) {
            for (const Cell& cell : pages.ReadBtreePage(page).cells) {
                // An interior page of a table may hold only keys and child pointers, which carry
                // no point.
                if (!cell.hasPayload) continue;
                // The second value of the record is the zip code itself in the row layout and a
                // whole run of points in the packed one.
                const std::string value = (*DecodeRecord(cell.payload))[1].bytes;
                if (GetParam() == CoordinateLayout::Rows) zips.insert(value);
                ForEachPoint(value,
                             [&](const RunPoint& p) { zips.insert(std::string(p.zipCode)); });
            }
        }
        return zips;
    }

    // Declared before the two paths because their initialisers use it, and members are initialised
    // in order of declaration.
    testsupport::TempDir dir;
    fs::path file = dir.Path() / "QRX.DBZ";
    fs::path backup = dir.Path() / "stt.bak";
    std::string sound;
};

TEST_P(CoordinateRepairTest, EveryZipRowIsKeptAndTheCoordinatesRebuiltFromWhatCanBeRead) {
    const PageReader pages(file);
    const auto roots = Roots(file);
    const std::vector<std::uint32_t> pointPages =
        TreePages(pages, roots.at(PointTable(GetParam())));
    ASSERT_GT(pointPages.size(), 4u) << "the table of points has an interior root";
    std::vector<std::uint32_t> indexPages;
    for (const std::string& name : IndexTableEntries(GetParam())) {
        for (std::uint32_t p : TreePages(pages, roots.at(name))) indexPages.push_back(p);
    }
    // Entry 0 is the root and entry 1 the first leaf, so these are the second leaf and the last.
    // With five pages, entries 2 and 4 are destroyed while 1 and 3 survive, which leaves points to
    // rebuild from.
    const std::vector<std::uint32_t> someLeaves = {pointPages[2], pointPages.back()};
    ASSERT_FALSE(ZipsOn(someLeaves).empty());
    const std::vector<std::string> pointEntries = {PointTable(GetParam())};
    struct Case {
        const char* name;
        std::function<void()> damage;
        std::set<std::string> lost;  // the zip codes whose point cannot come back
        CoordinateOutcome outcome;
    };
    // The lost sets are worked out as this array is built, before any damage runs. Only destroyed
    // leaves cost points: without the root or the schema entry the leaves can still be read, and
    // the index holds nothing that cannot be made again. The last case leaves its set empty
    // because its branch below never looks at it.
    const Case cases[] = {
        {"leaves of the points destroyed", [&] { Destroy(someLeaves); }, ZipsOn(someLeaves),
         CoordinateOutcome::Rebuilt},
        {"the root of the points destroyed",
         [&] { Destroy({pointPages[0]}); },
         {},
         CoordinateOutcome::Rebuilt},
        {"the index table destroyed", [&] { Destroy(indexPages); }, {}, CoordinateOutcome::Rebuilt},
        {"the index table missing",
         [&] { ForgetEntries(IndexTableEntries(GetParam())); },
         {},
         CoordinateOutcome::Rebuilt},
        {"the entry of the points missing",
         [&] { ForgetEntries(pointEntries); },
         {},
         CoordinateOutcome::Rebuilt},
        {"every page of the points destroyed",
         [&] { Destroy(pointPages); },
         {},
         CoordinateOutcome::Dropped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutBytes(file, sound);
        // The backup of the case before is cleared away; on the first round there is none, and
        // remove accepts that.
        fs::remove(backup);
        c.damage();
        // Proves that the damage took effect. A failed assertion inside ForgetEntries only leaves
        // that helper, so without this line a case could go on with a whole file.
        ASSERT_FALSE(CheckDatabase(file).Sound());

        const RepairReport report = RepairDatabase(file, backup);
        EXPECT_EQ(report.rowsSaved, kZipCount);
        EXPECT_EQ(report.rowsLost, 0);
        EXPECT_EQ(report.coordinates, c.outcome);
        EXPECT_TRUE(CheckDatabase(file).Sound());
        EXPECT_EQ(Roots(file).count(CoordinateTable), 0u) << "rebuilt in the packed layout";
        Engine engine;
        engine.OpenTable(file, "QRXInfo", 1, QRXInfoLayout());
        EXPECT_EQ(engine.RecordCount(1), kZipCount);
        engine.CloseAll();

        Coordinates coordinates(file);
        if (c.outcome == CoordinateOutcome::Dropped) {
            EXPECT_EQ(report.coordinatesSaved, 0);
            EXPECT_FALSE(coordinates.Present());
            // A file with no coordinate table answers differently from one whose table merely
            // lacks this zip code, which is NoCoordinates below.
            EXPECT_EQ(coordinates.Locate("10000").status, GeoStatus::NoCoordinateTable);
            continue;
        }
        EXPECT_EQ(report.coordinatesSaved, std::int64_t(kZipCount - c.lost.size()));
        ASSERT_TRUE(coordinates.Present());
        for (int i = 0; i < kZipCount; ++i) {
            const ZipPoint want = PointOf(i);
            const ZipLocation got = coordinates.Locate(want.zipCode);
            // The zip row itself was kept, so a lost point must be reported as missing and not as
            // some other location.
            if (c.lost.count(want.zipCode)) {
                EXPECT_EQ(got.status, GeoStatus::NoCoordinates) << want.zipCode;
                continue;
            }
            ASSERT_EQ(got.status, GeoStatus::Found) << want.zipCode;
            // Compared exactly, with no tolerance: the numbers must come back unrounded.
            EXPECT_EQ(got.zip.point.latitude, want.point.latitude);
            EXPECT_EQ(got.zip.point.longitude, want.point.longitude);
            EXPECT_EQ(got.zip.accuracy, want.accuracy);
        }
        // The rebuilt index answers the radius search as a scan of the points would.
        const GeoPoint centre = PointOf(1500).point;
        std::size_t within = 0;
        for (int i = 0; i < kZipCount; ++i) {
            // Neighbouring points near the centre are about 0.22 km apart, so four on either side
            // lie within 1 km (0.88 km) and the fifth does not (1.10 km). With the centre that
            // makes nine when none of them is lost.
            within +=
                !c.lost.count(PointOf(i).zipCode) && GreatCircleKm(centre, PointOf(i).point) <= 1.0;
        }
        ASSERT_GT(within, 3u);
        const NearResult near =
            coordinates.Near(PointOf(1500).zipCode, 1, DistanceUnit::Kilometres);
        ASSERT_EQ(near.status, GeoStatus::Found);
        EXPECT_EQ(near.zips.size(), within);
    }
}

TEST_P(CoordinateRepairTest, AFileWithoutCoordinatesIsRebuiltWithout) {
    // The database of before: QRXInfo alone, one of its pages destroyed.
    fs::remove(file);
    Build(false);
    ASSERT_TRUE(CheckDatabase(file).Sound());
    Destroy({Roots(file).at("ZIP")});
    const RepairReport report = RepairDatabase(file, backup);
    EXPECT_EQ(report.rowsSaved, kZipCount);
    // None means there were no coordinates to begin with; Dropped is for a file that had them and
    // lost every point.
    EXPECT_EQ(report.coordinates, CoordinateOutcome::None);
    EXPECT_FALSE(Coordinates(file).Present());
    EXPECT_TRUE(CheckDatabase(file).Sound());
}

// Compaction keeps the coordinates as they are, in the layout they have.
TEST_P(CoordinateRepairTest, PackingKeepsTheCoordinatesInTheirLayout) {
    // Opens the file anew on each call, so the second call reads the compacted file. Zip codes,
    // distances and their order must all match.
    const auto nearby = [&] {
        std::vector<std::pair<std::string, double>> got;
        for (const NearZip& z :
             Coordinates(file).Near(PointOf(1500).zipCode, 50, DistanceUnit::Kilometres).zips)
            got.emplace_back(z.zipCode, z.km);
        return got;
    };
    const auto before = nearby();
    ASSERT_GT(before.size(), 10u);
    PackDatabase(file, backup);
    EXPECT_TRUE(CheckDatabase(file).Sound());
    EXPECT_EQ(Roots(file).count(PointTable(GetParam())), 1u);
    EXPECT_EQ(nearby(), before);
    Coordinates coordinates(file);
    for (int i = 0; i < kZipCount; i += 7) {
        const ZipLocation got = coordinates.Locate(PointOf(i).zipCode);
        ASSERT_EQ(got.status, GeoStatus::Found) << i;
        EXPECT_EQ(got.zip.point.latitude, PointOf(i).point.latitude) << i;
        EXPECT_EQ(got.zip.accuracy, PointOf(i).accuracy) << i;
    }
}

// A run that another program rewrote with bytes that are no run (its pages sound for
// SQLite): the check finds it, the questions report the damage, and repair keeps every
// other point.
class PackedRepairTest : public CoordinateRepairTest {};

TEST_P(PackedRepairTest, ADamagedRunIsDamageAndRepairKeepsTheOtherRuns) {
    struct Case {
        const char* name;
        std::string points;  // SQL for the new value
    };
    // SQL substr counts from 1 and, on a blob, in bytes. The latitude case replaces bytes 2 to 9
    // and keeps the rest from byte 10, so the length stays the same. The long zip code case ends
    // in the byte FF, 255, with only two bytes after it.
    const Case cases[] = {
        {"cut short", "substr(points, 1, 30)"},
        {"another format", "x'02' || substr(points, 2)"},
        {"a latitude out of range", "x'01' || x'000000000000F07F' || substr(points, 10)"},
        {"a zip code longer than the run", "substr(points, 1, 18) || x'FF' || x'3130'"},
        {"text, not a blob", "'10000'"},
        {"empty", "x''"},
    };
    // The fourth run in order of run_id. The update leaves run_id alone, so the read and the
    // damage pick the same run.
    const std::string victim = "(SELECT run_id FROM qrx_geo_runs ORDER BY run_id LIMIT 1 OFFSET 3)";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutBytes(file, sound);
        fs::remove(backup);
        std::set<std::string> lost;
        {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
            const std::string read = "SELECT points FROM qrx_geo_runs WHERE run_id = " + victim;
            sqlite3_stmt* s = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db, read.c_str(), -1, &s, nullptr), SQLITE_OK);
            ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
            // Copied at once, because SQLite's pointer to the blob is valid only until the
            // statement is stepped or finalized.
            const std::string run(static_cast<const char*>(sqlite3_column_blob(s, 0)),
                                  std::size_t(sqlite3_column_bytes(s, 0)));
            sqlite3_finalize(s);
            ForEachPoint(run, [&](const RunPoint& p) { lost.insert(std::string(p.zipCode)); });
            const std::string damage =
                "UPDATE qrx_geo_runs SET points = " + c.points + " WHERE run_id = " + victim;
            ASSERT_EQ(sqlite3_exec(db, damage.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        ASSERT_FALSE(lost.empty());
        ASSERT_FALSE(CheckDatabase(file).Sound());
        {
            // The block closes the reader before repair works on the file.
            Coordinates coordinates(file);
            try {
                // No two places on Earth are much more than 20000 km apart, so this radius takes
                // in every run and the search cannot pass the damaged one by.
                coordinates.Near("10000", 25000, DistanceUnit::Kilometres);
                ADD_FAILURE() << "the damaged run was read";
            } catch (const EngineError& e) {
                EXPECT_EQ(e.Kind(), ErrorKind::Damaged) << e.what();
            }
        }
        const RepairReport report = RepairDatabase(file, backup);
        EXPECT_EQ(report.rowsSaved, kZipCount);
        EXPECT_EQ(report.coordinates, CoordinateOutcome::Rebuilt);
        EXPECT_EQ(report.coordinatesSaved, std::int64_t(kZipCount - lost.size()));
        EXPECT_TRUE(CheckDatabase(file).Sound());
        Coordinates coordinates(file);
        for (int i = 0; i < kZipCount; i += 7) {
            const std::string zip = PointOf(i).zipCode;
            EXPECT_EQ(coordinates.Locate(zip).status,
                      lost.count(zip) ? GeoStatus::NoCoordinates : GeoStatus::Found)
                << zip;
        }
    }
}

// GoogleTest puts this text in the test names, so it must be unique for each layout and made of
// letters, digits or underscores.
const auto kLayoutName = [](const auto& info) {
    return std::string(zipdb::test::LayoutName(info.param));
};
INSTANTIATE_TEST_SUITE_P(Layouts, CoordinateRepairTest,
                         ::testing::Values(CoordinateLayout::Packed, CoordinateLayout::Rows),
                         kLayoutName);
// A suite of its own with the packed layout alone, since its SQL works on the table of runs. The
// tests of the base class are not run again through it.
INSTANTIATE_TEST_SUITE_P(Layouts, PackedRepairTest, ::testing::Values(CoordinateLayout::Packed),
                         kLayoutName);

}  // namespace
}  // namespace zipdb::repair::test
