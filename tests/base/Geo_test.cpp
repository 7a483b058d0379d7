#include "base/Geo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

using base::GeoPoint;
using base::GreatCircleKm;

constexpr double HalfCircumferenceKm = std::numbers::pi * base::EarthRadiusKm;  // 20,015.1

struct DistanceCase {
    const char* name;
    GeoPoint a, b;
    double km;
    double tolerance;  // published figures are rounded, or measured on the ellipsoid
};

TEST(GreatCircleKmTest, KnownDistancesAndSpecialCases) {
    const std::vector<DistanceCase> cases = {
        // Published great-circle distances.
        {"New York to Los Angeles", {40.7128, -74.0060}, {34.0522, -118.2437}, 3936, 2},
        {"London to Paris", {51.5074, -0.1278}, {48.8566, 2.3522}, 343.5, 0.5},
        {"Same point", {42.1097, -86.4804}, {42.1097, -86.4804}, 0, 0},
        {"Antipodes on the equator", {0, 0}, {0, 180}, HalfCircumferenceKm, 1e-6},
        {"Antipodes", {45, 10}, {-45, -170}, HalfCircumferenceKm, 1e-6},
        // Across the 180th meridian a fifth of a degree at 52 degrees north is 13.7 km, not
        // a trip round the world (the Aleutians).
        {"Across the 180th meridian", {52, 179.9}, {52, -179.9}, 13.692, 0.001},
        // Adak, Alaska to Guam the short way, over the 180th meridian: as far as the same
        // pair turned half way round the Earth, where no meridian lies between them.
        {"Adak to Guam",
         {51.88, -176.6581},
         {13.4443, 144.7937},
         GreatCircleKm({51.88, 3.3419}, {13.4443, -35.2063}),
         1e-6},
        {"Poles: both at the pole", {90, 0}, {90, 123}, 0, 1e-9},
        {"Poles: over the pole", {89.9, 0}, {89.9, 180}, 22.239, 0.001},
        {"Poles: near the south pole", {-89.99, 45}, {-90, 0}, 1.112, 0.001},
    };
    for (const DistanceCase& c : cases) {
        EXPECT_NEAR(GreatCircleKm(c.a, c.b), c.km, c.tolerance) << c.name;
        EXPECT_EQ(GreatCircleKm(c.a, c.b), GreatCircleKm(c.b, c.a)) << c.name;
    }
}

TEST(GeoTest, MilesAndTenths) {
    EXPECT_DOUBLE_EQ(base::ToKm(25, base::DistanceUnit::Miles), 40.2336);
    EXPECT_DOUBLE_EQ(base::FromKm(1.609344, base::DistanceUnit::Miles), 1);
    EXPECT_EQ(base::ToKm(7, base::DistanceUnit::Kilometres), 7);
    EXPECT_EQ(base::TenthsText(59.84), "59.8");
    EXPECT_EQ(base::TenthsText(59.86), "59.9");
    EXPECT_EQ(base::TenthsText(0), "0.0");
}

// The point `km` from `from` in the direction `bearing` (degrees from north).
GeoPoint Destination(GeoPoint from, double bearing, double km) {
    const double r = std::numbers::pi / 180, d = km / base::EarthRadiusKm;
    const double lat1 = from.latitude * r, b = bearing * r;
    const double lat2 =
        std::asin(std::sin(lat1) * std::cos(d) + std::cos(lat1) * std::sin(d) * std::cos(b));
    double lon2 = from.longitude * r + std::atan2(std::sin(b) * std::sin(d) * std::cos(lat1),
                                                  std::cos(d) - std::sin(lat1) * std::sin(lat2));
    double lon = lon2 / r;
    while (lon > 180) lon -= 360;
    while (lon < -180) lon += 360;
    return {lat2 / r, lon};
}

TEST(BoxesAroundTest, EveryPointOfTheCircleIsInABox) {
    struct Circle {
        GeoPoint centre;
        double km;
    };
    const std::vector<Circle> circles = {{{42.1097, -86.4804}, 40.2},
                                         {{42.1097, -86.4804}, 0},
                                         {{51.88, -176.6581}, 4828},
                                         {{7.1, 171.4}, 1609},  // crosses 180 east to west
                                         {{89.5, 10}, 100},
                                         {{-89.9, 0}, 5},  // holds a pole
                                         {{60, 0}, 12000},
                                         {{0, 0}, HalfCircumferenceKm},
                                         {{-14.3, -170.7}, 2000}};
    for (const Circle& c : circles) {
        const std::vector<base::GeoBox> boxes = base::BoxesAround(c.centre, c.km);
        for (const base::GeoBox& box : boxes) {
            EXPECT_LE(box.minLongitude, box.maxLongitude);
            EXPECT_GE(box.minLongitude, -180);
            EXPECT_LE(box.maxLongitude, 180);
        }
        for (double fraction : {0.0, 0.5, 0.999999}) {
            for (int bearing = 0; bearing < 360; bearing += 5) {
                const GeoPoint p = Destination(c.centre, bearing, c.km * fraction);
                bool inside = false;
                for (const base::GeoBox& box : boxes)
                    inside = inside ||
                             (p.latitude >= box.minLatitude && p.latitude <= box.maxLatitude &&
                              p.longitude >= box.minLongitude && p.longitude <= box.maxLongitude);
                EXPECT_TRUE(inside)
                    << c.centre.latitude << "," << c.centre.longitude << " " << c.km
                    << " km, bearing " << bearing << ": " << p.latitude << "," << p.longitude;
            }
        }
    }
}

// Every point of a box lies within the bounds, which are near the distances found; the farthest
// is not bounded where it need not be at a corner.
TEST(KmBoundsOfTest, HoldEveryPointOfTheBox) {
    struct Case {
        GeoPoint centre;
        base::GeoBox box;
        bool bounded;  // whether `most` is finite
    };
    const std::vector<Case> cases = {
        {{42.1097, -86.4804}, {42.0, 42.5, -86.6, -86.3}, true},  // holds the centre
        {{42.1097, -86.4804}, {30.0, 30.5, -120, -70}, true},     // south, wide
        {{42.1097, -86.4804}, {60.0, 60.5, -150, -140}, true},    // north-west
        {{10, 179.9}, {9.5, 10.0, -179.99, -179.5}, true},        // across the 180th meridian
        {{-30, -179.8}, {-31, -30.5, 170, 179.9}, true},
        {{42.1097, -86.4804}, {40.0, 40.5, 20, 30}, false},  // over 90 degrees away
        {{42.1097, -86.4804}, {40.0, 40.5, -179, 179}, false},
        {{89.7, 10}, {88.0, 88.5, -10, 30}, false},  // centre near the pole
        {{80, 10}, {89.5, 90, -180, 180}, false},    // box at the pole
        {{0, 0}, {-0.5, 0, 89, 90}, true},
        {{60, 0}, {-80, -50, 150, 160}, false},  // farthest within the latitudes, not at a corner
    };
    for (const Case& c : cases) {
        const base::KmBounds bounds = base::KmBoundsOf(c.centre, c.box);
        double nearest = std::numeric_limits<double>::infinity(), farthest = 0;
        constexpr int Steps = 60;
        for (int i = 0; i <= Steps; ++i)
            for (int j = 0; j <= Steps; ++j) {
                const GeoPoint p{
                    c.box.minLatitude + (c.box.maxLatitude - c.box.minLatitude) * i / Steps,
                    c.box.minLongitude + (c.box.maxLongitude - c.box.minLongitude) * j / Steps};
                const double km = base::GreatCircleKm(c.centre, p);
                nearest = std::min(nearest, km);
                farthest = std::max(farthest, km);
            }
        const std::string name =
            std::to_string(c.centre.latitude) + "," + std::to_string(c.centre.longitude) + " to " +
            std::to_string(c.box.minLatitude) + "," + std::to_string(c.box.minLongitude);
        EXPECT_LE(bounds.least, nearest) << name;
        EXPECT_GT(bounds.least, nearest - 0.02 * farthest - 1) << name;
        EXPECT_GE(bounds.most, farthest) << name;
        EXPECT_EQ(std::isfinite(bounds.most), c.bounded) << name;
        if (c.bounded) {
            EXPECT_LT(bounds.most, farthest + 1) << name;
        }
    }
}

}  // namespace
