#include "base/Geo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <utility>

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

namespace {

// Degrees from 0 up to 360.
double Turn(double degrees) {
    const double turned = std::fmod(degrees, 360.0);
    return turned < 0 ? turned + 360 : turned;
}

// The least and the most degrees of longitude between `longitude` and a meridian from
// `west` eastwards to `east` (at most a full turn apart), each 0 to 180.
std::pair<double, double> LongitudeSpan(double longitude, double west, double east) {
    const double width = east - west;
    const auto apart = [&](double at) {  // from the interval to the meridian at `at`
        const double t = Turn(at - west);
        return t <= width ? 0.0 : std::min(t - width, 360 - t);
    };
    return {apart(longitude), 180 - apart(longitude + 180)};
}

// Rounding in the distances, in km: far more than the sum of the few ulps of each formula.
constexpr double KmSlack = 0.01;
constexpr double RelativeSlack = 1e-9;
// The latitude from which a box or a centre counts as near a pole.
constexpr double NearPole = 89.5;

}  // namespace

KmBounds KmBoundsOf(GeoPoint centre, const GeoBox& box) {
    const auto [nearLongitude, farLongitude] =
        LongitudeSpan(centre.longitude, box.minLongitude, box.maxLongitude);
    const double a = centre.latitude * Radians;
    // At every latitude the meridian nearest in longitude is nearest. Along it the cosine of
    // the distance, sin a sin b + cos a cos b cos dlon, is a multiple of cos(b - phi): largest
    // at the latitude phi, else at the box's edge nearer it (a box spans less than a half turn
    // of latitude).
    const double cosLongitude = std::cos(nearLongitude * Radians);
    const double phi = std::atan2(std::sin(a), std::cos(a) * cosLongitude) * Degrees;
    const auto cosineAt = [&](double latitude) {
        const double b = latitude * Radians;
        return std::sin(a) * std::sin(b) + std::cos(a) * std::cos(b) * cosLongitude;
    };
    const double cosine = phi >= box.minLatitude && phi <= box.maxLatitude
                              ? cosineAt(phi)
                              : std::max(cosineAt(box.minLatitude), cosineAt(box.maxLatitude));
    double least = EarthRadiusKm * std::acos(std::clamp(cosine, -1.0, 1.0));
    least = std::max(0.0, least * (1 - RelativeSlack) - KmSlack);
    double most = std::numeric_limits<double>::infinity();
    if (farLongitude <= 90 && std::abs(centre.latitude) <= NearPole &&
        box.minLatitude >= -NearPole && box.maxLatitude <= NearPole) {
        // Within 90 degrees of longitude the distance grows with the longitude apart at every
        // latitude and, at one longitude, is largest at a latitude edge: at a corner.
        most = 0;
        for (const double latitude : {box.minLatitude, box.maxLatitude})
            for (const double longitude : {box.minLongitude, box.maxLongitude})
                most = std::max(most, GreatCircleKm(centre, {latitude, longitude}));
        most = most * (1 + RelativeSlack) + KmSlack;
    }
    return {least, most};
}

}  // namespace base
