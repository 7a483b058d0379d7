// A run of points from any bytes: the decoder stays within them, and a sound run encodes
// again to the same bytes.
#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz/Checks.h"
#include "zipdb/PointRun.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The bytes in a buffer of their own size, so that a read past the end is found.
    const std::string run(reinterpret_cast<const char*>(data), size);
    std::string again;
    const bool sound = zipdb::ForEachPoint(run, [&](const zipdb::RunPoint& p) {
        FUZZ_CHECK(std::abs(p.point.latitude) <= 90 && std::abs(p.point.longitude) <= 180);
        FUZZ_CHECK(!p.zipCode.empty() && p.accuracy >= 0);
        zipdb::AppendPoint(again, p.zipCode, p.point, p.accuracy);
    });
    FUZZ_CHECK(sound == zipdb::PointRunSound(run));
    // A number may be written with more bytes than it needs; every other byte is as written.
    if (sound && again.size() == run.size()) FUZZ_CHECK(again == run);
    return 0;
}
