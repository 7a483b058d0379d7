// The runs of points of the packed coordinate tables: what is written comes back to the
// last bit, and bytes that are no run are found to be none without a read past their end.
#include "zipdb/PointRun.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace zipdb {
namespace {

struct Written {
    std::string zipCode;
    base::GeoPoint point;
    int accuracy;
};

std::vector<Written> Read(std::string_view run, bool& sound) {
    // The zip code is copied into a string of its own, so the points do not depend on the bytes of
    // the run.
    std::vector<Written> points;
    sound = ForEachPoint(run, [&](const RunPoint& p) {
        points.push_back({std::string(p.zipCode), p.point, p.accuracy});
    });
    return points;
}

TEST(PointRunTest, PointsComeBackBitForBit) {
    // The values sit on the edges: 255 letters is the most a one-byte length can tell, and
    // accuracy 127 is the last to fit in one byte, 128 the first to need two.
    const std::vector<Written> points = {
        {"49085", {42.064, -86.4783}, 4},
        {"0", {-0.0, 0.0}, 0},
        {"K1A 0B1", {90, -180}, 6},
        {std::string(255, 'z'), {-90, 180}, 127},
        {"ÄÖÜ", {std::nextafter(90.0, 0.0), 1e-300}, 128},
        {"x", {0.1, 0.2}, INT_MAX},
    };
    std::string run;
    // Starts at 1 for the format byte, which stands once at the head of the run and is not part of
    // PointRunBytes.
    std::size_t bytes = 1;
    for (const Written& p : points) {
        AppendPoint(run, p.zipCode, p.point, p.accuracy);
        bytes += PointRunBytes(p.zipCode, p.accuracy);
    }
    EXPECT_EQ(run.size(), bytes);
    bool sound = false;
    const std::vector<Written> read = Read(run, sound);
    ASSERT_TRUE(sound);
    ASSERT_EQ(read.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(read[i].zipCode, points[i].zipCode);
        // Compared as bits because -0.0 == 0.0 holds for doubles, so a lost sign would go
        // unnoticed.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(read[i].point.latitude),
                  std::bit_cast<std::uint64_t>(points[i].point.latitude));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(read[i].point.longitude),
                  std::bit_cast<std::uint64_t>(points[i].point.longitude));
        EXPECT_EQ(read[i].accuracy, points[i].accuracy);
    }
}

TEST(PointRunTest, DamageIsFoundNotReadPast) {
    std::string good;
    AppendPoint(good, "49085", {42.064, -86.4783}, 4);
    AppendPoint(good, "49022", {42.1, -86.5}, 300);
    // Every cut of a sound run but the end of a point is damage.
    for (std::size_t size = 0; size < good.size(); ++size) {
        const std::string cut = good.substr(0, size);
        // The first point takes 8 + 8 bytes of coordinates, 1 of accuracy, 1 of length and 5 of
        // zip code, 23 in all, so the one sound cut is at 24.
        const bool endOfPoint = size == 1 + PointRunBytes("49085", 4);
        EXPECT_EQ(PointRunSound(cut), endOfPoint) << size;
    }
    // Overwrites as many bytes as it is given, so the rest of the run keeps its place. In the
    // first point the latitude starts at 1, the longitude at 9, the accuracy at 17 and the length
    // of the zip code at 18.
    const auto with = [&](std::size_t at, std::string bytes) {
        std::string run = good;
        run.replace(at, bytes.size(), bytes);
        return run;
    };
    // NaN compares false with both limits, so a check for values below -90 or above 90 would let
    // it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto bits = [](double d) {
        std::string b(8, '\0');
        auto v = std::bit_cast<std::uint64_t>(d);
        // Puts the low byte first, the order in which the run stores a coordinate.
        for (char& c : b) c = char(v & 0xff), v >>= 8;
        return b;
    };
    struct Case {
        const char* name;
        std::string run;
    };
    const Case cases[] = {
        {"empty", ""},
        {"the format alone", std::string(1, char(PointRunFormat))},
        {"another format", with(0, "\x02")},
        {"a latitude beyond 90", with(1, bits(90.5))},
        {"a longitude beyond 180", with(9, bits(-180.01))},
        {"a latitude that is no number", with(1, bits(nan))},
        {"an infinite longitude", with(9, bits(std::numeric_limits<double>::infinity()))},
        {"an empty zip code", with(18, std::string(1, '\0'))},
        {"a zip code past the end", good.substr(0, good.size() - 8) + "\xff" + "4902"},
        {"an accuracy that never ends", good.substr(0, 17) + std::string(6, '\x80')},
        {"an accuracy beyond INT_MAX", good.substr(0, 17) + "\xff\xff\xff\xff\x0f\x01" + "1"},
        {"bytes left over", good + "\x01"},
    };
    for (const Case& c : cases) EXPECT_FALSE(PointRunSound(c.run)) << c.name;
}

}  // namespace
}  // namespace zipdb
