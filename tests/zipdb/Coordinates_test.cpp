// The questions asked of the coordinate tables, on the shipped GeoNames locations: the
// radius search against a scan of every zip code's distance.
#include "zipdb/Coordinates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "EngineFixture.h"
#include "RawSqlite.h"
#include "RowCoordinates.h"
#include "zipdb/Engine.h"
#include "zipdb/TextCompare.h"

namespace zipdb {
namespace {

struct Place {
    std::string state;
    ZipPoint zip;
};

// The first entry of each zip code of the shipped GeoNames file, in zip code order.
std::vector<Place> ShippedPlaces() {
    std::ifstream in(std::string(QRX_DATA_DIR) + "/geonames-us-postal.txt");
    std::map<std::string, Place> byZip;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
        byZip.emplace(f[1], Place{f[4], {f[1], {std::stod(f[9]), std::stod(f[10])}, 4}});
    }
    std::vector<Place> places;
    for (auto& [zip, place] : byZip) places.push_back(place);
    return places;
}

// Another program (an engine of its own) deletes the first row of `zipCode` from QRX.DBZ in
// the current folder, and adds a row of `added` when it is given.
void DeleteRowElsewhere(const std::string& zipCode, const std::string& added = "") {
    Engine other;
    other.OpenTable("QRX.DBZ", "QRXInfo", 1, QRXInfoLayout());
    other.SetIndex(1, "ZIP");
    other.SeekEqual(1, {zipCode});
    ASSERT_FALSE(other.AtEnd(1));
    other.Delete(1);
    if (!added.empty()) test::Add(other, {added, "City", "MI"});
}

// QRX.DBZ in the current folder: a row in Michigan and its point for each of `points`, but
// no row for the zip codes `withoutRows`.
void WriteRowsAndPoints(CoordinateLayout layout, const std::vector<ZipPoint>& points,
                        const std::set<std::string>& withoutRows = {}) {
    {
        Engine engine;
        engine.OpenTable("QRX.DBZ", "QRXInfo", 1, QRXInfoLayout());
        engine.BeginBulk(1);
        for (const ZipPoint& p : points)
            if (!withoutRows.contains(p.zipCode)) test::Add(engine, {p.zipCode, "City", "MI"});
        engine.CreateIndex(1, "ZIP", false, {"ZIPCODE"});
    }
    test::WriteCoordinatesIn(layout, "QRX.DBZ", points);
}

// The zip codes of `points` within `km` of `centre` but those of `left`, by a look at each:
// in the order of a near answer (the centre first, then by distance and zip code).
std::vector<std::pair<std::string, double>> ScanNear(const std::vector<ZipPoint>& points,
                                                     const ZipPoint& centre, double km,
                                                     const std::set<std::string>& left = {}) {
    std::vector<std::pair<std::string, double>> found;
    for (const ZipPoint& p : points) {
        const double d = GreatCircleKm(centre.point, p.point);
        if (d <= km && !left.contains(p.zipCode)) found.emplace_back(p.zipCode, d);
    }
    std::sort(found.begin(), found.end(), [&](const auto& a, const auto& b) {
        if ((a.first == centre.zipCode) != (b.first == centre.zipCode))
            return a.first == centre.zipCode;
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    return found;
}

// QRX.DBZ with a row for every place, and coordinates for all but 49022; 88888 has
// coordinates but no row (deleted since the build). In either layout of the coordinates.
class CoordinatesTest : public ::testing::TestWithParam<CoordinateLayout> {
protected:
    static void SetUpTestSuite() {
        places_ = new std::vector<Place>(ShippedPlaces());
        ASSERT_GT(places_->size(), 41000u);
    }
    static void TearDownTestSuite() { delete places_; }

    void Build(bool withCoordinates) {
        std::vector<ZipPoint> points;
        {
            Engine engine;
            engine.OpenTable("QRX.DBZ", "QRXInfo", 1, QRXInfoLayout());
            engine.BeginBulk(1);
            for (const Place& p : *places_) {
                test::Add(engine, {p.zip.zipCode, "City", p.state});
                if (p.zip.zipCode != "49022") points.push_back(p.zip);
            }
            for (const IndexDef& index : QRXInfoIndexes())
                engine.CreateIndex(1, index.name, false, index.columns);
        }
        points.push_back({"88888", {42.11, -86.48}, 1});
        if (withCoordinates) test::WriteCoordinatesIn(GetParam(), "QRX.DBZ", points);
    }

    // Every zip code with a row and coordinates within `km` of the centre, by distance,
    // the centre first.
    std::vector<std::pair<std::string, double>> Scan(const std::string& centre, double km) {
        GeoPoint from{};
        for (const Place& p : *places_)
            if (p.zip.zipCode == centre) from = p.zip.point;
        std::vector<std::pair<std::string, double>> rows;
        for (const Place& p : *places_) {
            const double d = GreatCircleKm(from, p.zip.point);
            if (p.zip.zipCode != "49022" && d <= km) rows.emplace_back(p.zip.zipCode, d);
        }
        std::sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
            if ((a.first == centre) != (b.first == centre)) return a.first == centre;
            return a.second != b.second ? a.second < b.second : a.first < b.first;
        });
        return rows;
    }

    std::string StateOf(const std::string& zip) const {
        for (const Place& p : *places_)
            if (p.zip.zipCode == zip) return p.state;
        return "";
    }

    static std::vector<Place>* places_;
    test::TempFolder folder_;
};
std::vector<Place>* CoordinatesTest::places_ = nullptr;

const auto kLayouts = ::testing::Values(CoordinateLayout::Packed, CoordinateLayout::Rows);
const auto kLayoutName = [](const auto& info) { return std::string(test::LayoutName(info.param)); };
INSTANTIATE_TEST_SUITE_P(Layouts, CoordinatesTest, kLayouts, kLayoutName);

// A file of either layout of the coordinates.
class CoordinateLayouts : public ::testing::TestWithParam<CoordinateLayout> {};
INSTANTIATE_TEST_SUITE_P(Layouts, CoordinateLayouts, kLayouts, kLayoutName);

TEST_P(CoordinatesTest, NearMatchesAScanOfEveryZipCode) {
    Build(true);
    Coordinates coordinates("QRX.DBZ");
    ASSERT_TRUE(coordinates.Present());
    struct Case {
        const char* name;
        const char* centre;
        double radius;
        DistanceUnit unit;
        GeoStatus status;
    };
    const std::vector<Case> cases = {
        {"radius 0: the centre alone", "49085", 0, DistanceUnit::Miles, GeoStatus::Found},
        {"over the state line into Indiana", "49085", 25, DistanceUnit::Miles, GeoStatus::Found},
        {"in kilometres", "60601", 40, DistanceUnit::Kilometres, GeoStatus::Found},
        {"far: 88888 left out as near by", "49085", 1000, DistanceUnit::Miles, GeoStatus::Found},
        {"over the 180th meridian", "99546", 3000, DistanceUnit::Miles, GeoStatus::Found},
        {"from the east of the 180th meridian", "96960", 3000, DistanceUnit::Miles,
         GeoStatus::Found},
        {"a centre without coordinates", "49022", 25, DistanceUnit::Miles,
         GeoStatus::NoCoordinates},
        {"an unknown zip code", "00000", 25, DistanceUnit::Miles, GeoStatus::UnknownZipCode},
        {"deleted since the build", "88888", 25, DistanceUnit::Miles, GeoStatus::UnknownZipCode},
    };
    for (const Case& c : cases) {
        const NearResult near = coordinates.Near(c.centre, c.radius, c.unit);
        ASSERT_EQ(near.status, c.status) << c.name;
        if (c.status != GeoStatus::Found) {
            EXPECT_TRUE(near.zips.empty()) << c.name;
            continue;
        }
        std::vector<std::pair<std::string, double>> got;
        for (const NearZip& zip : near.zips) got.emplace_back(zip.zipCode, zip.km);
        const auto expected = Scan(c.centre, ToKm(c.radius, c.unit));
        EXPECT_EQ(got, expected) << c.name;
        ASSERT_FALSE(got.empty()) << c.name;
        EXPECT_EQ(got.front(), std::make_pair(std::string(c.centre), 0.0)) << c.name;
    }
    // The cases reach what their names say.
    const auto states = [&](const char* centre, double miles) {
        std::vector<std::string> out;
        for (const NearZip& z : coordinates.Near(centre, miles, DistanceUnit::Miles).zips)
            out.push_back(StateOf(z.zipCode));
        return out;
    };
    const auto aroundStJoseph = states("49085", 25);
    EXPECT_NE(std::find(aroundStJoseph.begin(), aroundStJoseph.end(), "IN"), aroundStJoseph.end());
    bool eastOfTheMeridian = false;
    for (const NearZip& z : coordinates.Near("99546", 3000, DistanceUnit::Miles).zips)
        eastOfTheMeridian =
            eastOfTheMeridian || coordinates.Locate(z.zipCode).zip.point.longitude > 0;
    EXPECT_TRUE(eastOfTheMeridian);
}

// The points where the order of the search is easy to get wrong: several zip codes at one
// place, latitudes on the edge of a band of half a degree, the poles, both ends of the
// 180th meridian. Each centre and radius against a scan of them all.
TEST_P(CoordinateLayouts, NearMatchesAScanAtBandEdgesPolesAndTheMeridian) {
    test::TempFolder folder;
    const std::vector<ZipPoint> points = {
        {"00001", {42.5, -86.0}, 4},       {"00002", {42.5, -86.0}, 4},
        {"00003", {42.5, -86.0}, 4},       {"00004", {42.4999999, -86.0}, 4},
        {"00005", {43.0, -86.0000001}, 4}, {"00006", {-0.0, 0.0}, 4},
        {"00007", {-0.25, 0.0}, 4},        {"00008", {0.25, -0.0}, 4},
        {"00009", {90.0, 0.0}, 4},         {"00010", {89.9, 179.0}, 4},
        {"00011", {-90.0, 180.0}, 4},      {"00012", {-89.99, -180.0}, 4},
        {"00013", {51.5, 180.0}, 4},       {"00014", {51.5, -180.0}, 4},
        {"00015", {51.5, 179.9999}, 4},    {"00016", {51.5, -179.9999}, 4},
    };
    WriteRowsAndPoints(GetParam(), points);
    Coordinates coordinates("QRX.DBZ");
    for (const ZipPoint& centre : points) {
        for (double km : {0.0, 1.0, 60.0, 600.0, 25000.0}) {
            const std::vector<std::pair<std::string, double>> expected =
                ScanNear(points, centre, km);
            std::vector<std::pair<std::string, double>> got;
            for (const NearZip& z :
                 coordinates.Near(centre.zipCode, km, DistanceUnit::Kilometres).zips)
                got.emplace_back(z.zipCode, z.km);
            EXPECT_EQ(got, expected) << centre.zipCode << " within " << km << " km";
        }
    }
}

// Over a long distance the zip codes found are checked against QRXInfo in the order of its
// ZIP index: zip codes whose bytes sort otherwise than the text comparison (case, letters
// after digits, a long common start), one that QRXInfo holds in another case, and one it no
// longer holds. Every point lies within 50 km, so a short search and a long one find the same.
TEST_P(CoordinateLayouts, NearOverALongDistanceKeepsWhatQRXInfoHolds) {
    test::TempFolder folder;
    const std::vector<std::string> rows = {"B1", "a2",        "a3",        "10",  "9",
                                           "Z",  "ABCDEFGH1", "abcdefgh2", "C5 ", "0"};
    std::vector<ZipPoint> points;
    for (const char* zip :
         {"B1", "a2", "a3", "10", "9", "Z", "ABCDEFGH1", "abcdefgh2", "c5", "b9", "0", "ABCDEFGH0"})
        points.push_back({zip, {42.0 + 0.01 * double(points.size()), -86.0}, 4});
    {
        Engine engine;
        engine.OpenTable("QRX.DBZ", "QRXInfo", 1, QRXInfoLayout());
        engine.BeginBulk(1);
        for (const std::string& zip : rows) test::Add(engine, {zip, "City", "MI"});
        engine.CreateIndex(1, "ZIP", false, {"ZIPCODE"});
    }
    test::WriteCoordinatesIn(GetParam(), "QRX.DBZ", points);
    Coordinates coordinates("QRX.DBZ");
    const auto near = [&](double km) {
        std::vector<std::pair<std::string, double>> got;
        for (const NearZip& z : coordinates.Near("10", km, DistanceUnit::Kilometres).zips)
            got.emplace_back(z.zipCode, z.km);
        return got;
    };
    std::vector<std::pair<std::string, double>> expected;
    for (const ZipPoint& p : points)
        if (std::ranges::any_of(rows,
                                [&](const std::string& r) { return TextEqual(r, p.zipCode); }))
            expected.emplace_back(p.zipCode, GreatCircleKm(points[3].point, p.point));
    std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
        if ((a.first == "10") != (b.first == "10")) return a.first == "10";
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    ASSERT_EQ(expected.size(), 10u);  // all but b9 and ABCDEFGH0
    EXPECT_EQ(near(100), expected);
    EXPECT_EQ(near(2000), expected);

    // Another program deletes a row and adds one between the questions of the same object.
    ASSERT_NO_FATAL_FAILURE(DeleteRowElsewhere("a2", "B9"));
    std::erase_if(expected, [](const auto& e) { return e.first == "a2"; });
    expected.emplace_back("b9", GreatCircleKm(points[3].point, points[9].point));
    std::sort(expected.begin() + 1, expected.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    EXPECT_EQ(near(2000), expected);
    EXPECT_EQ(near(100), expected);

    // On the connection of an engine that writes through it too.
    Engine engine;
    engine.OpenTable("QRX.DBZ", "QRXInfo", 1, QRXInfoLayout());
    Coordinates shared(engine.Shared(), "QRX.DBZ");
    const auto sharedNear = [&] {
        std::vector<std::pair<std::string, double>> got;
        for (const NearZip& z : shared.Near("10", 2000, DistanceUnit::Kilometres).zips)
            got.emplace_back(z.zipCode, z.km);
        return got;
    };
    EXPECT_EQ(sharedNear(), expected);
    engine.SetIndex(1, "ZIP");
    engine.SeekEqual(1, {"b9"});
    ASSERT_FALSE(engine.AtEnd(1));
    engine.Delete(1);
    std::erase_if(expected, [](const auto& e) { return e.first == "b9"; });
    EXPECT_EQ(sharedNear(), expected);
}

// A short search leaves out the zip codes QRXInfo does not hold as the file is at each
// question, whatever an earlier question found of them, on a connection of its own or an
// engine's: a zip code of several rows is listed once, one whose rows another program deleted
// since the last question is not, nor one none ever had; one that gets a row is.
TEST_P(CoordinateLayouts, NearOverAShortDistanceKeepsWhatQRXInfoHoldsNow) {
    test::TempFolder folder;
    {
        Engine engine;
        engine.OpenTable("QRX.DBZ", "QRXInfo", 1, QRXInfoLayout());
        engine.BeginBulk(1);
        for (const char* zip : {"10", "10", "10", "20", "C5 ", "50", "60"})
            test::Add(engine, {zip, "City", "MI"});
        engine.CreateIndex(1, "ZIP", false, {"ZIPCODE"});
    }
    std::vector<ZipPoint> points;
    for (const char* zip : {"10", "20", "30", "c5", "50", "60", "70"})
        points.push_back({zip, {42.0 + 0.01 * double(points.size()), -86.0}, 4});
    test::WriteCoordinatesIn(GetParam(), "QRX.DBZ", points);

    Coordinates coordinates("QRX.DBZ");
    Engine engine;
    engine.OpenTable("QRX.DBZ", "QRXInfo", 1, QRXInfoLayout());
    Coordinates shared(engine.Shared(), "QRX.DBZ");
    const auto listed = [](Coordinates& c, double km) {
        std::vector<std::string> zips;
        for (const NearZip& z : c.Near("10", km, DistanceUnit::Kilometres).zips)
            zips.push_back(z.zipCode);
        return zips;
    };
    using Zips = std::vector<std::string>;
    struct Step {
        const char* name;
        std::function<void()> before;  // what another program does first
        Zips expected;                 // within 100 km (of every point)
    };
    const auto deleted = [](const char* zip, const char* added = "") {
        return [=] { ASSERT_NO_FATAL_FAILURE(DeleteRowElsewhere(zip, added)); };
    };
    const std::vector<Step> steps = {
        {"as built", [] {}, {"10", "20", "c5", "50", "60"}},
        {"20 deleted, 30 added", deleted("20", "30"), {"10", "30", "c5", "50", "60"}},
        {"one of the rows of 10 deleted", deleted("10"), {"10", "30", "c5", "50", "60"}},
        {"after a long search, 50 deleted",
         [&] {
             coordinates.Near("10", 2000, DistanceUnit::Kilometres);
             deleted("50")();
         },
         {"10", "30", "c5", "60"}},
        {"after a long search, 70 added and 60 deleted",
         [&] {
             deleted("60", "70")();
             coordinates.Near("10", 2000, DistanceUnit::Kilometres);
         },
         {"10", "30", "c5", "70"}},
    };
    for (const Step& step : steps) {
        ASSERT_NO_FATAL_FAILURE(step.before());
        EXPECT_EQ(listed(coordinates, 100), step.expected) << step.name;
        EXPECT_EQ(listed(coordinates, 100), step.expected) << step.name << ", asked again";
        EXPECT_EQ(listed(shared, 100), step.expected) << step.name << ", on the engine's";
    }
    // Through the engine that the shared connection belongs to.
    engine.SetIndex(1, "ZIP");
    engine.SeekEqual(1, {"c5"});
    ASSERT_FALSE(engine.AtEnd(1));
    engine.Delete(1);
    EXPECT_EQ(listed(shared, 100), (Zips{"10", "30", "70"}));
    EXPECT_EQ(listed(coordinates, 100), (Zips{"10", "30", "70"}));
}

// The near list window's answer, ordered only as far as rows are asked for: whatever order
// the rows are asked in (the first screenful, a jump to the end and back, a row past the
// first screenful first), each is the row of a brute-force scan. 1,500 zip codes in groups of
// three at one place (equal distances, in zip code order, written in the other order); the
// centre shares its place with a zip code that sorts before it and still comes first.
TEST_P(CoordinateLayouts, NearListRowsAreAScanInWhateverOrderTheyAreAsked) {
    test::TempFolder folder;
    std::vector<ZipPoint> points;
    for (int i = 1499; i >= 0; --i) {
        char zip[6];
        std::snprintf(zip, sizeof zip, "%05d", 10000 + i);
        points.push_back({zip, {40.0 + (i / 3) * 0.01, -90.0 + (i / 3 % 7) * 0.02}, 4});
    }
    const std::string centre = "10001";  // at the place of 10000 and 10002
    WriteRowsAndPoints(GetParam(), points);
    const GeoPoint from = points[1499 - 1].point;
    std::vector<std::pair<std::string, double>> expected;
    for (const ZipPoint& p : points) expected.emplace_back(p.zipCode, GreatCircleKm(from, p.point));
    std::sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
        if ((a.first == centre) != (b.first == centre)) return a.first == centre;
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    ASSERT_EQ(expected[1].first, "10000");
    ASSERT_EQ(expected[2].first, "10002");

    const std::size_t n = expected.size();
    std::vector<std::size_t> forward(n), backward(n), pastTheScreenful = {700, 0, 1, n - 1};
    for (std::size_t i = 0; i < n; ++i) forward[i] = i, backward[i] = n - 1 - i;
    std::vector<std::size_t> screenfulThenEndAndBack;
    for (std::size_t i = 0; i < 30; ++i) screenfulThenEndAndBack.push_back(i);
    for (std::size_t i = 0; i < n; ++i) screenfulThenEndAndBack.push_back(n - 1 - i);
    const std::vector<std::pair<const char*, std::vector<std::size_t>>> orders = {
        {"first to last", forward},
        {"last to first", backward},
        {"a screenful, then from the end back", screenfulThenEndAndBack},
        {"a row past the first screenful first", pastTheScreenful},
    };
    Coordinates coordinates("QRX.DBZ");
    for (const auto& [name, order] : orders) {
        const NearListResult near = coordinates.NearInList(centre, 3000, DistanceUnit::Miles);
        ASSERT_EQ(near.status, GeoStatus::Found) << name;
        ASSERT_EQ(near.list->Size(), n) << name;
        for (std::size_t row : order) {
            const NearZip zip = near.list->Row(row);
            ASSERT_EQ(std::make_pair(zip.zipCode, zip.km), expected[row])
                << name << ", row " << row;
            ASSERT_EQ(near.list->ZipCode(row), expected[row].first) << name;
        }
        EXPECT_THROW(near.list->Row(n), std::out_of_range) << name;
    }
    std::vector<std::pair<std::string, double>> rows;
    for (const NearZip& z : coordinates.Near(centre, 3000, DistanceUnit::Miles).zips)
        rows.emplace_back(z.zipCode, z.km);
    EXPECT_EQ(rows, expected);
}

// The near list over long distances, on zip codes in a dense patch (whole runs within the
// distance), along a line across the distance's edge, over the 180th meridian, around the
// north pole and in the south, some of them without a QRXInfo row (in the patch, on the
// line, at the meridian, at the pole): its size and each row, the first rows and then from
// the last back to the first, are those of a look at every zip code.
TEST_P(CoordinateLayouts, NearListOverLongDistancesIsAScanOfEveryZipCode) {
    test::TempFolder folder;
    std::vector<ZipPoint> points;
    const auto add = [&](int zip, double latitude, double longitude) {
        points.push_back({std::to_string(zip), {latitude, longitude}, 4});
    };
    for (int i = 0; i < 2400; ++i) add(10000 + i, 42 + i % 40 * 0.02, -86 + i / 40 * 0.02);
    for (int i = 0; i < 300; ++i) add(20000 + i, 40.3, -86 + i * 0.22);
    for (int i = 0; i < 400; ++i) {
        const double longitude = 178.5 + i / 20 * 0.1;
        add(30000 + i, 51.5 + i % 20 * 0.05, longitude > 180 ? longitude - 360 : longitude);
    }
    for (int i = 0; i < 200; ++i) add(40000 + i, 89 + i % 10 * 0.1, -180 + i / 10 * 18);
    add(40200, 90, 0);
    for (int i = 0; i < 100; ++i) add(50000 + i, -33 - i * 0.01, 151 + i * 0.01);
    const std::set<std::string> unheld = {"10123", "10777", "20150", "30055", "40005"};
    WriteRowsAndPoints(GetParam(), points, unheld);
    const auto at = [&](const std::string& zip) {
        return *std::find_if(points.begin(), points.end(),
                             [&](const ZipPoint& p) { return p.zipCode == zip; });
    };
    const std::vector<std::pair<std::string, double>> questions = {
        {"10500", 4828}, {"10500", 600}, {"12399", 3000}, {"30210", 1000},
        {"30399", 900},  {"40100", 700}, {"40200", 2500}, {"50050", 20000},
    };
    Coordinates coordinates("QRX.DBZ");
    for (const auto& [centre, km] : questions) {
        const std::vector<std::pair<std::string, double>> expected =
            ScanNear(points, at(centre), km, unheld);
        const NearListResult near = coordinates.NearInList(centre, km, DistanceUnit::Kilometres);
        const std::string name = centre + " within " + std::to_string(km) + " km";
        ASSERT_EQ(near.status, GeoStatus::Found) << name;
        ASSERT_EQ(near.list->Size(), expected.size()) << name;
        std::vector<std::size_t> order;
        for (std::size_t row = 0; row < 30 && row < expected.size(); ++row) order.push_back(row);
        for (std::size_t row = expected.size(); row-- > 0;) order.push_back(row);
        for (const std::size_t row : order) {
            const NearZip zip = near.list->Row(row);
            ASSERT_EQ(std::make_pair(zip.zipCode, zip.km), expected[row])
                << name << ", row " << row;
        }
    }
}

// A long list read past its first screenful after another program deleted a row: the rest
// is read from the file as it is then, so the list holds neither the row nor its count.
TEST(Coordinates, NearListReadPastItsFirstScreenfulSeesARowDeletedMeanwhile) {
    test::TempFolder folder;
    std::vector<ZipPoint> points;
    for (int i = 0; i < 2400; ++i)
        points.push_back({std::to_string(10000 + i), {42 + i % 40 * 0.02, -86 + i / 40 * 0.02}, 4});
    WriteRowsAndPoints(CoordinateLayout::Packed, points);
    std::vector<std::pair<std::string, double>> expected = ScanNear(points, points[500], 3000);
    Coordinates coordinates("QRX.DBZ");
    const NearListResult near = coordinates.NearInList("10500", 3000, DistanceUnit::Kilometres);
    ASSERT_EQ(near.list->Size(), expected.size());
    ASSERT_EQ(near.list->ZipCode(0), "10500");
    const std::string last = expected.back().first;
    ASSERT_NO_FATAL_FAILURE(DeleteRowElsewhere(last));
    expected.pop_back();
    std::vector<std::pair<std::string, double>> rows;
    for (std::size_t row = expected.size(); row-- > 0;) {
        const NearZip zip = near.list->Row(row);
        rows.insert(rows.begin(), {zip.zipCode, zip.km});
    }
    EXPECT_EQ(near.list->Size(), expected.size());
    EXPECT_EQ(rows, expected);
}

// What PrepareNear reads before a question is read again when another program deletes a
// row meanwhile: the zip code is neither listed nor counted.
TEST_P(CoordinateLayouts, PreparedNearSeesARowDeletedBeforeTheQuestion) {
    test::TempFolder folder;
    {
        Engine engine;
        engine.OpenTable("QRX.DBZ", "QRXInfo", 1, QRXInfoLayout());
        engine.BeginBulk(1);
        for (const char* zip : {"10", "20", "30"}) test::Add(engine, {zip, "City", "MI"});
        engine.CreateIndex(1, "ZIP", false, {"ZIPCODE"});
    }
    test::WriteCoordinatesIn(GetParam(), "QRX.DBZ",
                             {{"10", {42.0, -86.0}, 4},
                              {"20", {42.1, -86.0}, 4},
                              {"30", {42.2, -86.0}, 4},
                              {"40", {42.3, -86.0}, 4}});  // no row
    Coordinates coordinates("QRX.DBZ");
    const auto listed = [&] {
        const NearListResult near = coordinates.NearInList("10", 2000, DistanceUnit::Kilometres);
        std::vector<std::string> zips;
        for (std::size_t i = 0; i < near.list->Size(); ++i)
            zips.emplace_back(near.list->ZipCode(i));
        return zips;
    };
    coordinates.PrepareNear();
    EXPECT_EQ(listed(), (std::vector<std::string>{"10", "20", "30"}));
    coordinates.PrepareNear();
    ASSERT_NO_FATAL_FAILURE(DeleteRowElsewhere("20"));
    EXPECT_EQ(listed(), (std::vector<std::string>{"10", "30"}));
}

// Every row of a near list, in its order.
std::vector<std::pair<std::string, double>> ListRows(const NearListResult& near) {
    std::vector<std::pair<std::string, double>> rows;
    if (!near.list) return rows;
    for (std::size_t row = 0; row < near.list->Size(); ++row)
        rows.emplace_back(near.list->ZipCode(row), near.list->Km(row));
    return rows;
}

// PrepareNear on its thread (every file taken as a large one): long and short questions,
// either first, asked before the thread is done or after, answer as a scan does (88888, which
// QRXInfo no longer holds, is within both distances).
TEST_P(CoordinatesTest, NearPreparedOnAThreadAnswersAsAScan) {
    Build(true);
    const double shortKm = 40, longKm = 4800;
    const auto shortScan = Scan("49085", shortKm), longScan = Scan("49085", longKm);
    for (const bool waited : {false, true})
        for (const bool longFirst : {false, true}) {
            const std::string name = std::string(waited ? "after" : "before") +
                                     " the thread is done, " + (longFirst ? "long" : "short") +
                                     " first";
            Coordinates coordinates("QRX.DBZ", Access::ReadWrite, 0);
            coordinates.PrepareNear();
            if (waited) {
                ASSERT_TRUE(coordinates.WaitForPreparedNear()) << name;
            }
            const auto ask = [&](double km) {
                return ListRows(coordinates.NearInList("49085", km, DistanceUnit::Kilometres));
            };
            for (const bool isLong : {longFirst, !longFirst})
                EXPECT_EQ(ask(isLong ? longKm : shortKm), isLong ? longScan : shortScan) << name;
        }
}

// A row deleted by another program after the thread read the file and before the question:
// the question sees the file as it is now (neither lists nor counts the zip code).
TEST_P(CoordinateLayouts, NearPreparedOnAThreadSeesARowDeletedAfterIt) {
    for (const double km : {2000.0, 30.0}) {
        test::TempFolder folder;
        const std::vector<ZipPoint> points = {{"10", {42.0, -86.0}, 4},
                                              {"20", {42.1, -86.0}, 4},
                                              {"30", {42.2, -86.0}, 4},
                                              {"40", {42.3, -86.0}, 4}};
        WriteRowsAndPoints(GetParam(), points, {"40"});
        Coordinates coordinates("QRX.DBZ", Access::ReadWrite, 0);
        coordinates.PrepareNear();
        ASSERT_TRUE(coordinates.WaitForPreparedNear()) << km;
        ASSERT_NO_FATAL_FAILURE(DeleteRowElsewhere("20"));
        EXPECT_EQ(ListRows(coordinates.NearInList("10", km, DistanceUnit::Kilometres)),
                  ScanNear(points, points[0], km, {"20", "40"}))
            << km;
    }
}

// The object goes away while its thread may still read: the thread is stopped and ended
// first, and leaves the file unlocked for another program's write.
TEST_P(CoordinatesTest, NearPreparedOnAThreadEndsWithTheObject) {
    Build(true);
    for (const bool asked : {false, true}) {
        {
            Coordinates coordinates("QRX.DBZ", Access::ReadWrite, 0);
            coordinates.PrepareNear();
            if (asked) {
                EXPECT_EQ(ListRows(coordinates.NearInList("49085", 40, DistanceUnit::Kilometres)),
                          Scan("49085", 40));
            }
        }
        ASSERT_NO_FATAL_FAILURE(DeleteRowElsewhere(asked ? "49085" : "60601"));
    }
}

TEST_P(CoordinatesTest, LocateAndBetween) {
    Build(true);
    Coordinates coordinates("QRX.DBZ");
    const ZipLocation stJoseph = coordinates.Locate("49085  ");
    ASSERT_EQ(stJoseph.status, GeoStatus::Found);
    EXPECT_EQ(stJoseph.zip.zipCode, "49085");
    EXPECT_EQ(stJoseph.zip.accuracy, 4);
    EXPECT_EQ(coordinates.Locate("49022").status, GeoStatus::NoCoordinates);
    EXPECT_EQ(coordinates.Locate("00000").status, GeoStatus::UnknownZipCode);

    const ZipDistance toChicago = coordinates.Between("49085", "60601");
    ASSERT_TRUE(toChicago.Found());
    EXPECT_EQ(TenthsText(FromKm(toChicago.km, DistanceUnit::Miles)), "59.8");
    EXPECT_EQ(TenthsText(toChicago.km), "96.3");
    const ZipDistance toNowhere = coordinates.Between("49085", "49022");
    EXPECT_FALSE(toNowhere.Found());
    EXPECT_EQ(toNowhere.to.status, GeoStatus::NoCoordinates);
}

// LocateEach walks the index for many zip codes at once: it answers as Locate does for
// each, whatever the gaps between them, the unknown ones and the ones without a point.
TEST_P(CoordinatesTest, LocateEachAndPlaceEachAnswerAsLocateAndPlace) {
    Build(true);
    Coordinates coordinates("QRX.DBZ");
    std::vector<std::string> zips = {"99999", "49085  ", "00000", "49022", "88888", "49085"};
    for (std::size_t i = 0; i < places_->size(); i += i < 400 ? 3 : 997)
        zips.push_back((*places_)[i].zip.zipCode);
    std::reverse(zips.begin() + 6, zips.end());
    const std::vector<ZipLocation> each = coordinates.LocateEach(zips);
    const std::vector<std::optional<ZipPlace>> places = coordinates.PlaceEach(zips);
    ASSERT_EQ(each.size(), zips.size());
    ASSERT_EQ(places.size(), zips.size());
    for (std::size_t i = 0; i < zips.size(); ++i) {
        const ZipLocation one = coordinates.Locate(zips[i]);
        EXPECT_EQ(each[i].status, one.status) << zips[i];
        EXPECT_EQ(each[i].zip.zipCode, one.zip.zipCode) << zips[i];
        EXPECT_EQ(each[i].zip.point.latitude, one.zip.point.latitude) << zips[i];
        EXPECT_EQ(each[i].zip.accuracy, one.zip.accuracy) << zips[i];
        const std::optional<ZipPlace> place = coordinates.Place(zips[i]);
        ASSERT_EQ(places[i].has_value(), place.has_value()) << zips[i];
        if (place) {
            EXPECT_EQ(
                std::tie(places[i]->area, places[i]->city, places[i]->state, places[i]->county),
                std::tie(place->area, place->city, place->state, place->county))
                << zips[i];
        }
    }
}

// Every point comes back as it was written, to the last bit, whichever run holds it.
TEST_P(CoordinatesTest, EveryPointComesBackAsWritten) {
    Build(true);
    Coordinates coordinates("QRX.DBZ");
    std::vector<std::string> zips;
    for (const Place& p : *places_) zips.push_back(p.zip.zipCode);
    const std::vector<ZipLocation> each = coordinates.LocateEach(zips);
    for (std::size_t i = 0; i < zips.size(); ++i) {
        const ZipPoint& want = (*places_)[i].zip;
        const GeoStatus status =
            want.zipCode == "49022" ? GeoStatus::NoCoordinates : GeoStatus::Found;
        ASSERT_EQ(each[i].status, status) << want.zipCode;
        if (status != GeoStatus::Found) continue;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(each[i].zip.point.latitude),
                  std::bit_cast<std::uint64_t>(want.point.latitude))
            << want.zipCode;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(each[i].zip.point.longitude),
                  std::bit_cast<std::uint64_t>(want.point.longitude))
            << want.zipCode;
        EXPECT_EQ(each[i].zip.accuracy, want.accuracy) << want.zipCode;
    }
    // One at a time, a sample over the whole range of zip codes.
    for (std::size_t i = 0; i < zips.size(); i += 211) {
        const ZipLocation one = coordinates.Locate(zips[i]);
        EXPECT_EQ(one.status, each[i].status) << zips[i];
        EXPECT_EQ(one.zip.point.latitude, each[i].zip.point.latitude) << zips[i];
    }
}

TEST_P(CoordinatesTest, DatabaseWithoutCoordinates) {
    Build(false);
    Coordinates coordinates("QRX.DBZ");
    EXPECT_FALSE(coordinates.Present());
    EXPECT_EQ(coordinates.Locate("49085").status, GeoStatus::NoCoordinateTable);
    EXPECT_EQ(coordinates.Near("49085", 25, DistanceUnit::Miles).status,
              GeoStatus::NoCoordinateTable);
    EXPECT_EQ(coordinates.Near("00000", 25, DistanceUnit::Miles).status, GeoStatus::UnknownZipCode);
}

// The structural check compares a file's entries with CoordinateSchema(): they must be
// exactly what this SQLite keeps once the generator has made the tables.
TEST(CoordinateSchemaTest, IsWhatSqliteKeepsOfTheGeneratorsTables) {
    test::TempFolder folder;
    ASSERT_EQ(test::Execute("GEO.DBZ", "PRAGMA user_version = 0"), SQLITE_OK);
    WriteCoordinates("GEO.DBZ", {{"49085", {42.064, -86.4783}, 4}});
    std::string expected;
    for (const CoordinateSchemaEntry& e : CoordinateSchema())
        expected += (expected.empty() ? "" : "|") + e.type + ";" + e.name + ";" +
                    (e.hasSql ? e.sql : "NULL");
    EXPECT_EQ(test::Query("GEO.DBZ",
                          "SELECT type || ';' || name || ';' || ifnull(sql, 'NULL') "
                          "FROM sqlite_schema ORDER BY rowid"),
              expected);
}

// Degrees read as the library reads them, to the last bit: the plain decimals of the data
// files (up to 15 digits and beyond), and the forms that are not plain.
TEST(ParseGeoPointTest, ReadsEveryDecimalAsTheLibraryDoes) {
    auto library = [](std::string_view text, double limit) -> std::optional<double> {
        double value = 0;
        const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || error != std::errc() || stop != text.data() + text.size() ||
            !std::isfinite(value) || std::abs(value) > limit)
            return std::nullopt;
        return value;
    };
    std::vector<std::string> texts = {"0",
                                      "-0",
                                      "90",
                                      "-90",
                                      "90.0000001",
                                      "180",
                                      "-180.0",
                                      "180.5",
                                      "5.",
                                      ".5",
                                      "-.5",
                                      "-",
                                      ".",
                                      "",
                                      "+1",
                                      "1e1",
                                      "1.5e-3",
                                      "0x1p3",
                                      "inf",
                                      "nan",
                                      "1..2",
                                      "1-2",
                                      "--1",
                                      "0.1",
                                      "0.3",
                                      "42.1097",
                                      "-86.4804",
                                      "12.345678901234",
                                      "12.3456789012345",
                                      "12.34567890123456",
                                      "0.000000000000001",
                                      "0.0000000000000001",
                                      "00000000000000042.5"};
    std::uint64_t state = 12345;
    for (int i = 0; i < 20000; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        const int digits = int(state >> 60) + 1;  // 1 to 16
        std::string text = std::to_string(state >> 8).substr(0, std::size_t(digits));
        const std::size_t point = std::size_t(state >> 20) % (text.size() + 1);
        if (point < text.size()) text.insert(point, ".");
        if (state & 1) text.insert(0, "-");
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        // As a latitude, and as a longitude between a blank and a tab.
        const std::optional<GeoPoint> latitude = ParseGeoPoint(text, "0");
        const std::optional<GeoPoint> longitude = ParseGeoPoint("0", " " + text + "\t");
        const std::optional<double> wantLatitude = library(text, 90);
        const std::optional<double> wantLongitude = library(text, 180);
        ASSERT_EQ(latitude.has_value(), wantLatitude.has_value()) << text;
        ASSERT_EQ(longitude.has_value(), wantLongitude.has_value()) << text;
        if (latitude) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(latitude->latitude),
                      std::bit_cast<std::uint64_t>(*wantLatitude))
                << text;
        }
        if (longitude) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(longitude->longitude),
                      std::bit_cast<std::uint64_t>(*wantLongitude))
                << text;
        }
    }
}

// The first point of each zip code counts, whether the zip code is five digits (a bit each)
// or any other text; the texts come back as added.
TEST(FirstPointsTest, KeepsEachZipCodesFirstPoint) {
    FirstPoints points;
    const std::vector<std::pair<std::string, bool>> adds = {
        {"49085", true},    {"K1A 0B1", true}, {"00000", true},      {"99999", true},
        {"4908", true},     {"490851", true},  {"49085-1234", true}, {"49085", false},
        {"K1A 0B1", false}, {"4908", false},   {"00000", false},     {"4908a", true},
    };
    for (std::size_t i = 0; i < adds.size(); ++i) {
        const auto& [zip, added] = adds[i];
        EXPECT_EQ(points.Has(zip), !added) << zip;
        EXPECT_EQ(points.Add(zip, {double(i), -double(i)}, int(i)), added) << zip;
        EXPECT_TRUE(points.Has(zip)) << zip;
    }
    ASSERT_EQ(points.Size(), 8u);
    const std::vector<std::string> zips = {"49085", "K1A 0B1", "00000",      "99999",
                                           "4908",  "490851",  "49085-1234", "4908a"};
    for (std::size_t i = 0; i < zips.size(); ++i) {
        EXPECT_EQ(points.ZipCode(i), zips[i]);
        const double added = i < 7 ? double(i) : 11;  // the index of its Add
        EXPECT_EQ(points.Point(i).latitude, added) << zips[i];
        EXPECT_EQ(points.Accuracy(i), int(added)) << zips[i];
    }
}

}  // namespace
}  // namespace zipdb
