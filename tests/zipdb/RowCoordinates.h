#pragma once
// The coordinate tables as earlier releases wrote them, one row per zip code
// (zipdb/Coordinates.h): for the tests that every reader, the check and repair still take
// such a file.

#include <sqlite3.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "zipdb/Coordinates.h"

namespace zipdb::test {

// Adds the tables of one row per zip code to `file` (the first point of a zip code counts).
// The keys number the points in the order given, which keeps them apart and in key order.
inline void WriteRowCoordinates(const std::filesystem::path& file,
                                const std::vector<ZipPoint>& points) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    const std::vector<CoordinateSchemaEntry>& schema = CoordinateSchema(CoordinateLayout::Rows);
    sqlite3_exec(db, schema[0].sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO qrx_geo VALUES (?1, ?2, ?3, ?4, ?5)", -1, &insert, nullptr);
    std::set<std::string> seen;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const ZipPoint& p = points[i];
        if (!seen.insert(p.zipCode).second) continue;
        sqlite3_bind_int64(insert, 1, PlaceKeyOf(p.point) | std::int64_t(i));
        sqlite3_bind_text(insert, 2, p.zipCode.data(), int(p.zipCode.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 3, p.point.latitude);
        sqlite3_bind_double(insert, 4, p.point.longitude);
        if (p.accuracy > 0)
            sqlite3_bind_int(insert, 5, p.accuracy);
        else
            sqlite3_bind_null(insert, 5);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, schema[1].sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The coordinate tables of `layout`: as the generator writes them now, or as before.
inline void WriteCoordinatesIn(CoordinateLayout layout, const std::filesystem::path& file,
                               const std::vector<ZipPoint>& points) {
    if (layout == CoordinateLayout::Packed)
        WriteCoordinates(file, points);
    else
        WriteRowCoordinates(file, points);
}

inline const char* LayoutName(CoordinateLayout layout) {
    return layout == CoordinateLayout::Packed ? "Packed" : "Rows";
}

}  // namespace zipdb::test
