/*
 * Writes points into a byte string and reads them back, checking lengths and ranges on the way in.
 * AppendPoint adds one point at the end; ReadRunPoint decodes the one at an offset and moves the
 * offset past it, so that ForEachPoint can repeat it until the run ends. PointRunSound is the same
 * walk with a visitor that does nothing.
 */
#include "zipdb/PointRun.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace zipdb {

namespace {

void AppendDouble(std::string& run, double value) {
    auto bits = std::bit_cast<std::uint64_t>(value);
    char bytes[8];
    for (char& b : bytes) {
        b = char(bits & 0xff);
        bits >>= 8;
    }
    run.append(bytes, 8);
}

double ReadDouble(const char* p) {
    std::uint64_t bits = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&bits, p, 8);
    } else {
        for (int i = 7; i >= 0; --i) bits = bits << 8 | static_cast<unsigned char>(p[i]);
    }
    return std::bit_cast<double>(bits);
}

std::size_t NumberBytes(unsigned value) {
    std::size_t n = 1;
    for (; value >= 0x80; value >>= 7) ++n;
    return n;
}

}  // namespace

// The format byte is not counted: a five-byte zip code with accuracy 300 takes 16 + 2 + 1 + 5 =
// 24.
std::size_t PointRunBytes(std::string_view zipCode, int accuracy) {
    return 16 + NumberBytes(unsigned(accuracy)) + 1 + zipCode.size();
}

void AppendPoint(std::string& run, std::string_view zipCode, base::GeoPoint point, int accuracy) {
    if (run.empty()) run.push_back(char(PointRunFormat));
    AppendDouble(run, point.latitude);
    AppendDouble(run, point.longitude);
    // The low seven bits go first, the high bit set while more follow: 300 becomes AC 02 in hex.
    for (unsigned value = unsigned(accuracy < 0 ? 0 : accuracy);; value >>= 7) {
        if (value < 0x80) {
            run.push_back(char(value));
            break;
        }
        run.push_back(char(0x80 | (value & 0x7f)));
    }
    run.push_back(char(zipCode.size()));
    run.append(zipCode);
}

namespace detail {

bool ReadRunPoint(std::string_view run, std::size_t& at, RunPoint& point) {
    // The offset must not exceed the run's size, or this unsigned subtraction would wrap.
    if (run.size() - at < 16) return false;
    point.point = {ReadDouble(run.data() + at), ReadDouble(run.data() + at + 8)};
    at += 16;
    // NaN fails both comparisons.
    if (!(std::abs(point.point.latitude) <= 90) || !(std::abs(point.point.longitude) <= 180))
        return false;
    std::uint64_t accuracy = 0;
    for (int shift = 0;; shift += 7) {
        // A fifth byte has shift 28 and a sixth is refused. The 64-bit sum holds all 35 bits, so
        // the INT_MAX test sees the number uncut.
        if (at == run.size() || shift > 28) return false;
        const auto byte = static_cast<unsigned char>(run[at++]);
        accuracy |= std::uint64_t(byte & 0x7f) << shift;
        if (byte < 0x80) break;
    }
    if (accuracy > INT_MAX || at == run.size()) return false;
    point.accuracy = int(accuracy);
    const std::size_t size = static_cast<unsigned char>(run[at++]);
    if (size == 0 || run.size() - at < size) return false;
    point.zipCode = run.substr(at, size);
    at += size;
    return true;
}

}  // namespace detail

bool PointRunSound(std::string_view run) {
    return ForEachPoint(run, [](const RunPoint&) {});
}

}  // namespace zipdb
