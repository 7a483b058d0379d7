// Repair of a QRX.DBZ with coordinates: whatever of the coordinate tables is damaged or
// missing, every zip code row is kept, the coordinates are rebuilt from every point that
// can still be read (or dropped when none can), and the result passes the check.
#include "zipdb/repair/CoordinateSalvage.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "tests/zipdb/repair/TaxFile.h"
#include "zipdb/Coordinates.h"
#include "zipdb/repair/PageReader.h"
#include "zipdb/repair/Repair.h"
#include "zipdb/repair/Verdict.h"

namespace zipdb::repair::test {
namespace {

constexpr int kZipCount = 3000;

ZipPoint PointOf(int i) {
    return {std::to_string(10000 + i), {30 + i * 0.001, -100 - i * 0.002}, i % 7};
}

// The pages of a b-tree from its root, the root first, then its leaves left to right.
std::vector<std::uint32_t> TreePages(const PageReader& pages, std::uint32_t root) {
    std::vector<std::uint32_t> found{root};
    for (std::size_t i = 0; i < found.size(); ++i) {
        for (std::uint32_t child : pages.ReadBtreePage(found[i]).Children()) found.push_back(child);
    }
    return found;
}

// Every coordinate entry but the table of points: the index of its zip codes, whatever it is
// made of.
std::vector<std::string> IndexTableEntries() {
    std::vector<std::string> names;
    for (const CoordinateSchemaEntry& e : CoordinateSchema()) {
        if (e.name != CoordinateTable && e.hasSql) names.push_back(e.name);
    }
    return names;
}

class CoordinateRepairTest : public ::testing::Test {
protected:
    void SetUp() override { Build(true); }

    void Build(bool withCoordinates) {
        {
            Engine engine;
            engine.OpenTable(file, "QRXInfo", 1, QRXInfoLayout());
            engine.BeginBulk(1);
            ZipRecord row;
            for (int i = 0; i < kZipCount; ++i) {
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
        if (withCoordinates) WriteCoordinates(file, points);
        sound = Bytes(file);
    }

    // Overwrites the pages with garbage.
    void Destroy(const std::vector<std::uint32_t>& numbers) {
        std::string bytes = Bytes(file);
        const std::size_t size = PageReader(file).PageSize();
        std::mt19937 random(11);
        for (std::uint32_t page : numbers) {
            for (std::size_t i = 0; i < size; ++i) bytes[(page - 1) * size + i] = char(random());
        }
        PutBytes(file, bytes);
    }
    // Removes schema entries, leaving their pages where they are.
    void ForgetEntries(const std::vector<std::string>& names) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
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
        const PageReader pages(file);
        std::set<std::string> zips;
        for (std::uint32_t page : numbers) {
            for (const Cell& cell : pages.ReadBtreePage(page).cells) {
                if (cell.hasPayload) zips.insert((*DecodeRecord(cell.payload))[1].bytes);
            }
        }
        return zips;
    }

    testsupport::TempDir dir;
    fs::path file = dir.Path() / "QRX.DBZ";
    fs::path backup = dir.Path() / "stt.bak";
    std::string sound;
};

TEST_F(CoordinateRepairTest, EveryZipRowIsKeptAndTheCoordinatesRebuiltFromWhatCanBeRead) {
    const PageReader pages(file);
    const auto roots = Roots(file);
    const std::vector<std::uint32_t> pointPages = TreePages(pages, roots.at(CoordinateTable));
    ASSERT_GT(pointPages.size(), 4u) << "the table of points has an interior root";
    std::vector<std::uint32_t> indexPages;
    for (const std::string& name : IndexTableEntries()) {
        for (std::uint32_t p : TreePages(pages, roots.at(name))) indexPages.push_back(p);
    }
    const std::vector<std::uint32_t> someLeaves = {pointPages[2], pointPages.back()};
    ASSERT_FALSE(ZipsOn(someLeaves).empty());
    const std::vector<std::string> pointEntries = {CoordinateTable};
    struct Case {
        const char* name;
        std::function<void()> damage;
        std::set<std::string> lost;  // the zip codes whose point cannot come back
        CoordinateOutcome outcome;
    };
    const Case cases[] = {
        {"leaves of the points destroyed", [&] { Destroy(someLeaves); }, ZipsOn(someLeaves),
         CoordinateOutcome::Rebuilt},
        {"the root of the points destroyed",
         [&] { Destroy({pointPages[0]}); },
         {},
         CoordinateOutcome::Rebuilt},
        {"the index table destroyed", [&] { Destroy(indexPages); }, {}, CoordinateOutcome::Rebuilt},
        {"the index table missing",
         [&] { ForgetEntries(IndexTableEntries()); },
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
        fs::remove(backup);
        c.damage();
        ASSERT_FALSE(CheckDatabase(file).Sound());

        const RepairReport report = RepairDatabase(file, backup);
        EXPECT_EQ(report.rowsSaved, kZipCount);
        EXPECT_EQ(report.rowsLost, 0);
        EXPECT_EQ(report.coordinates, c.outcome);
        EXPECT_TRUE(CheckDatabase(file).Sound());
        Engine engine;
        engine.OpenTable(file, "QRXInfo", 1, QRXInfoLayout());
        EXPECT_EQ(engine.RecordCount(1), kZipCount);
        engine.CloseAll();

        Coordinates coordinates(file);
        if (c.outcome == CoordinateOutcome::Dropped) {
            EXPECT_EQ(report.coordinatesSaved, 0);
            EXPECT_FALSE(coordinates.Present());
            EXPECT_EQ(coordinates.Locate("10000").status, GeoStatus::NoCoordinateTable);
            continue;
        }
        EXPECT_EQ(report.coordinatesSaved, std::int64_t(kZipCount - c.lost.size()));
        ASSERT_TRUE(coordinates.Present());
        for (int i = 0; i < kZipCount; ++i) {
            const ZipPoint want = PointOf(i);
            const ZipLocation got = coordinates.Locate(want.zipCode);
            if (c.lost.count(want.zipCode)) {
                EXPECT_EQ(got.status, GeoStatus::NoCoordinates) << want.zipCode;
                continue;
            }
            ASSERT_EQ(got.status, GeoStatus::Found) << want.zipCode;
            EXPECT_EQ(got.zip.point.latitude, want.point.latitude);
            EXPECT_EQ(got.zip.point.longitude, want.point.longitude);
            EXPECT_EQ(got.zip.accuracy, want.accuracy);
        }
        // The rebuilt index answers the radius search as a scan of the points would.
        const GeoPoint centre = PointOf(1500).point;
        std::size_t within = 0;
        for (int i = 0; i < kZipCount; ++i) {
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

TEST_F(CoordinateRepairTest, AFileWithoutCoordinatesIsRebuiltWithout) {
    // The database of before: QRXInfo alone, one of its pages destroyed.
    fs::remove(file);
    Build(false);
    ASSERT_TRUE(CheckDatabase(file).Sound());
    Destroy({Roots(file).at("ZIP")});
    const RepairReport report = RepairDatabase(file, backup);
    EXPECT_EQ(report.rowsSaved, kZipCount);
    EXPECT_EQ(report.coordinates, CoordinateOutcome::None);
    EXPECT_FALSE(Coordinates(file).Present());
    EXPECT_TRUE(CheckDatabase(file).Sound());
}

}  // namespace
}  // namespace zipdb::repair::test
