#pragma once
// Distances on the Earth: the great-circle (haversine) distance on a sphere of the mean
// Earth radius, and the latitude/longitude boxes that hold every point within a distance
// (for an index that finds points in a box). Every distance the system computes or shows
// comes from here, so the programs and the data preparation agree to the last digit.

#include <string>
#include <vector>

namespace base {

inline constexpr double EarthRadiusKm = 6371.0088;  // the mean radius (IUGG)
inline constexpr double KmPerMile = 1.609344;       // the international mile

enum class DistanceUnit { Miles, Kilometres };

// A point in decimal degrees: latitude -90 to 90 (north positive), longitude -180 to 180
// (east positive).
struct GeoPoint {
    double latitude = 0;
    double longitude = 0;
};

// Great-circle distance in kilometres. Exact for the same point (0) and stable near the
// antipodes, where it reaches half the circumference.
double GreatCircleKm(GeoPoint a, GeoPoint b);

double ToKm(double distance, DistanceUnit unit);
double FromKm(double km, DistanceUnit unit);

// A distance as shown: rounded to a tenth, with one decimal ("59.8", "0.0", "1234.5").
std::string TenthsText(double distance);

// A latitude/longitude rectangle, bounds included; never crosses the 180th meridian.
struct GeoBox {
    double minLatitude, maxLatitude, minLongitude, maxLongitude;
};

// One or two boxes (two where the circle crosses the 180th meridian) that together hold
// every point within `km` of `centre`; they may hold more, never less.
std::vector<GeoBox> BoxesAround(GeoPoint centre, double km);

// How near and how far from `centre` the points of `box` can be, in km, sound against the
// rounding of GreatCircleKm: no point of the box is nearer than `least` nor farther than
// `most`. `most` is infinite where the farthest point is not known to be a corner: a box
// reaching more than 90 degrees of longitude from the centre, or a box or centre near a pole.
struct KmBounds {
    double least, most;
};
KmBounds KmBoundsOf(GeoPoint centre, const GeoBox& box);

}  // namespace base
