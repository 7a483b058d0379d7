#include "zipdb/repair/CoordinateSalvage.h"

#include <climits>
#include <cmath>
#include <set>
#include <string>

#include "base/NoCase.h"
#include "base/Utf8.h"
#include "zipdb/Layout.h"
#include "zipdb/repair/Salvage.h"

namespace zipdb::repair {

namespace {

std::optional<double> Degrees(const Value& value, double limit) {
    double degrees = 0;
    if (value.kind == ValueKind::Real) {
        degrees = value.real;
    } else if (value.kind == ValueKind::Integer) {
        degrees = double(value.integer);  // SQLite stores whole reals as integers
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(degrees) || std::abs(degrees) > limit) return std::nullopt;
    return degrees;
}

// A row of the table of points: its key (the row id, stored as NULL), the zip code as
// QRXInfo stores it, latitude and longitude in decimal degrees, and the accuracy mark or
// NULL.
std::optional<ZipPoint> PointOf(const RecordValues& record) {
    if (record.size() != 5 || record[0].kind != ValueKind::Null) return std::nullopt;
    const Value& zip = record[1];
    if (zip.kind != ValueKind::Text || zip.bytes.empty() ||
        base::utf8::Length(zip.bytes) > QRXInfoLayout().Columns()[0].width) {
        return std::nullopt;
    }
    const std::optional<double> latitude = Degrees(record[2], 90);
    const std::optional<double> longitude = Degrees(record[3], 180);
    const Value& accuracy = record[4];
    const bool accuracyFits =
        accuracy.kind == ValueKind::Null || (accuracy.kind == ValueKind::Integer &&
                                             accuracy.integer > 0 && accuracy.integer <= INT_MAX);
    if (!latitude || !longitude || !accuracyFits) return std::nullopt;
    return ZipPoint{zip.bytes,
                    {*latitude, *longitude},
                    accuracy.kind == ValueKind::Integer ? int(accuracy.integer) : 0};
}

}  // namespace

SalvagedCoordinates SalvageCoordinates(const PageReader& pages, const TableDescription& table) {
    SalvagedCoordinates salvaged;
    if (!base::EqualNoCase(table.name, "QRXInfo")) return salvaged;
    std::vector<std::uint32_t> otherRoots = table.otherRoots;
    if (table.root != 0) otherRoots.push_back(table.root);
    const auto rows = SalvageRowidRows(
        pages, table.coordinateRoot, otherRoots,
        [](std::int64_t, const RecordValues& record) { return PointOf(record).has_value(); });
    // A zip code has one point; a second copy (a damaged file) is left out, as WriteCoordinates
    // would leave it out.
    std::set<std::string> zipCodes;
    for (const auto& [rowid, record] : rows) {
        ZipPoint point = *PointOf(record);
        if (zipCodes.insert(point.zipCode).second) salvaged.points.push_back(std::move(point));
    }
    salvaged.inFile = table.coordinateEntries || !salvaged.points.empty();
    return salvaged;
}

}  // namespace zipdb::repair
