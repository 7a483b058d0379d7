#pragma once
// A run of zip code points packed into one BLOB of the packed coordinate tables
// (Coordinates.h): its encoding, and a decoder that reads a damaged or foreign blob without
// reading past its end.
//
//   byte 0        the run format, 1
//   then, for each point until the end of the blob:
//     8 bytes     latitude, an IEEE 754 double, little-endian (the bits the writer was given)
//     8 bytes     longitude, the same
//     1-5 bytes   the accuracy mark, an unsigned LEB128 number (0: none), at most INT_MAX
//     1 byte      the length of the zip code text, 1 to 255
//     n bytes     the zip code as QRXInfo stores it
//
// A blob is sound when it has at least one point, every point ends within it, the last one
// at its end, and every latitude is within ±90 and every longitude within ±180 degrees.

#include <cstddef>
#include <string>
#include <string_view>

#include "base/Geo.h"

namespace zipdb {

inline constexpr unsigned char PointRunFormat = 1;

// One point of a run, its zip code a view of the blob.
struct RunPoint {
    std::string_view zipCode;
    base::GeoPoint point;
    int accuracy = 0;
};

// The bytes a point takes in a run.
std::size_t PointRunBytes(std::string_view zipCode, int accuracy);

// Appends a point to `run` (which starts empty: the format byte is put first). The zip code
// is 1 to 255 bytes, the accuracy 0 or more.
void AppendPoint(std::string& run, std::string_view zipCode, base::GeoPoint point, int accuracy);

// Calls visit(const RunPoint&) for each point of `run` in order, and returns whether the run
// is sound. A damaged run may have visited some points before the damage is found: a caller
// that must not use part of a run checks it first with PointRunSound.
template <class Visit>
bool ForEachPoint(std::string_view run, Visit&& visit);

bool PointRunSound(std::string_view run);

namespace detail {
// Reads the point at `at` and advances it; false when it does not fit or is out of range.
bool ReadRunPoint(std::string_view run, std::size_t& at, RunPoint& point);
}  // namespace detail

template <class Visit>
bool ForEachPoint(std::string_view run, Visit&& visit) {
    if (run.size() < 2 || static_cast<unsigned char>(run[0]) != PointRunFormat) return false;
    std::size_t at = 1;
    RunPoint point;
    while (at < run.size()) {
        if (!detail::ReadRunPoint(run, at, point)) return false;
        visit(static_cast<const RunPoint&>(point));
    }
    return true;
}

}  // namespace zipdb
