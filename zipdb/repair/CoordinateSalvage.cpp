#include "zipdb/repair/CoordinateSalvage.h"

#include <climits>
#include <cmath>
#include <set>
#include <string>

#include "base/NoCase.h"
#include "base/Utf8.h"
#include "zipdb/Layout.h"
#include "zipdb/PointRun.h"
#include "zipdb/repair/Salvage.h"

namespace zipdb::repair {

namespace {

bool FitsQRXInfo(std::string_view zipCode) {
    return !zipCode.empty() && base::utf8::Length(zipCode) <= QRXInfoLayout().Columns()[0].width;
}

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
    if (zip.kind != ValueKind::Text || !FitsQRXInfo(zip.bytes)) return std::nullopt;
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

// A row of the packed table of points: its key (the row id, stored as NULL) and a sound run.
bool IsPointRun(const RecordValues& record) {
    return record.size() == 2 && record[0].kind == ValueKind::Null &&
           record[1].kind == ValueKind::Blob && PointRunSound(record[1].bytes);
}

}  // namespace

SalvagedCoordinates SalvageCoordinates(const PageReader& pages, const TableDescription& table) {
    SalvagedCoordinates salvaged;
    if (!base::EqualNoCase(table.name, "QRXInfo")) return salvaged;
    std::vector<std::uint32_t> otherRoots = table.otherRoots;
    if (table.root != 0) otherRoots.push_back(table.root);
    // A zip code has one point; a second copy (a damaged file) is left out, as WriteCoordinates
    // would leave it out.
    std::set<std::string> zipCodes;
    auto keep = [&](ZipPoint point) {
        if (zipCodes.insert(point.zipCode).second) salvaged.points.push_back(std::move(point));
    };
    // Each layout's table of points from its root or, when its entry is lost, from the
    // leaves no tree reaches; the runs in key order, so the points come in the order they
    // were written.
    if (table.pointRunRoot != 0 || table.coordinateRoot == 0) {
        const auto runs = SalvageRowidRows(
            pages, table.pointRunRoot, otherRoots,
            [](std::int64_t, const RecordValues& record) { return IsPointRun(record); });
        for (const auto& [rowid, record] : runs)
            ForEachPoint(record[1].bytes, [&](const RunPoint& p) {
                if (FitsQRXInfo(p.zipCode)) keep({std::string(p.zipCode), p.point, p.accuracy});
            });
    }
    if (table.coordinateRoot != 0 || table.pointRunRoot == 0) {
        const auto rows = SalvageRowidRows(
            pages, table.coordinateRoot, otherRoots,
            [](std::int64_t, const RecordValues& record) { return PointOf(record).has_value(); });
        for (const auto& [rowid, record] : rows) keep(*PointOf(record));
    }
    salvaged.inFile = table.coordinateEntries || !salvaged.points.empty();
    return salvaged;
}

}  // namespace zipdb::repair
