#include "base/Geo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace base {

namespace {

constexpr double Radians = std::numbers::pi / 180.0;
constexpr double Degrees = 180.0 / std::numbers::pi;
// Widens every box a little (about 1 mm) against rounding in the bounds' arithmetic.
constexpr double BoxMargin = 1e-8;

}  // namespace

double GreatCircleKm(GeoPoint a, GeoPoint b) {
    const double sinLatitude = std::sin((b.latitude - a.latitude) * Radians / 2);
    const double sinLongitude = std::sin((b.longitude - a.longitude) * Radians / 2);
    const double h = sinLatitude * sinLatitude + std::cos(a.latitude * Radians) *
                                                     std::cos(b.latitude * Radians) * sinLongitude *
                                                     sinLongitude;
    // Rounding can take h a hair above 1 near the antipodes.
    return 2 * EarthRadiusKm * std::asin(std::sqrt(std::clamp(h, 0.0, 1.0)));
}

double ToKm(double distance, DistanceUnit unit) {
    return unit == DistanceUnit::Miles ? distance * KmPerMile : distance;
}

double FromKm(double km, DistanceUnit unit) {
    return unit == DistanceUnit::Miles ? km / KmPerMile : km;
}

std::string TenthsText(double distance) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", distance);
    return text;
}

std::vector<GeoBox> BoxesAround(GeoPoint centre, double km) {
    const double angle = std::max(km, 0.0) / EarthRadiusKm;  // in radians
    const double minLatitude = centre.latitude - angle * Degrees - BoxMargin;
    const double maxLatitude = centre.latitude + angle * Degrees + BoxMargin;
    // A circle around a pole (or larger than a hemisphere) holds every longitude.
    if (minLatitude <= -90 || maxLatitude >= 90 || angle >= std::numbers::pi / 2)
        return {{std::max(minLatitude, -90.0), std::min(maxLatitude, 90.0), -180, 180}};
    // The widest longitude a point of the circle reaches from the centre's meridian.
    const double spread =
        std::asin(std::min(1.0, std::sin(angle) / std::cos(centre.latitude * Radians))) * Degrees +
        BoxMargin;
    const double west = centre.longitude - spread;
    const double east = centre.longitude + spread;
    if (west < -180)
        return {{minLatitude, maxLatitude, -180, east},
                {minLatitude, maxLatitude, west + 360, 180}};
    if (east > 180)
        return {{minLatitude, maxLatitude, west, 180},
                {minLatitude, maxLatitude, -180, east - 360}};
    return {{minLatitude, maxLatitude, west, east}};
}

}  // namespace base
