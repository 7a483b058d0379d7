#include "zipdb/Coordinates.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/NoCase.h"
#include "zipdb/Connection.h"
#include "zipdb/Engine.h"

namespace zipdb {

namespace {

using base::BoxesAround;
using base::GeoBox;

constexpr const char* TableSql =
    "CREATE TABLE qrx_geo(geo_id INTEGER PRIMARY KEY, zip_code TEXT NOT NULL UNIQUE, "
    "latitude REAL NOT NULL, longitude REAL NOT NULL, accuracy INTEGER)";
constexpr const char* BoxTableSql =
    "CREATE VIRTUAL TABLE qrx_geo_box USING rtree(geo_id, min_latitude, max_latitude, "
    "min_longitude, max_longitude)";

std::string_view TrimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string_view TrimEnd(std::string_view text) {
    const std::size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::optional<double> ParseDegrees(std::string_view text, double limit) {
    text = TrimBlanks(text);
    double value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value) ||
        std::abs(value) > limit)
        return std::nullopt;
    return value;
}

}  // namespace

const std::vector<CoordinateSchemaEntry>& CoordinateSchema() {
    // The shadow tables' SQL is SQLite's own: it is read from an empty database where the
    // tables are made just as the generator makes them.
    static const std::vector<CoordinateSchemaEntry> schema = [] {
        std::vector<CoordinateSchemaEntry> entries;
        try {
            Connection db;
            db.OpenInMemory("the coordinate schema");
            db.Exec(TableSql);
            db.Exec(BoxTableSql);
            Statement s = db.Prepare("SELECT type, name, sql FROM sqlite_schema");
            while (db.Step(s.get()))
                entries.push_back({ColumnText(s.get(), 0), ColumnText(s.get(), 1),
                                   ColumnText(s.get(), 2),
                                   sqlite3_column_type(s.get(), 2) != SQLITE_NULL});
        } catch (const EngineError&) {
        }
        return entries;
    }();
    return schema;
}

bool IsCoordinateEntry(std::string_view name) {
    return std::ranges::any_of(CoordinateSchema(), [&](const CoordinateSchemaEntry& e) {
        return base::EqualNoCase(e.name, name);
    });
}

std::optional<GeoPoint> ParseGeoPoint(std::string_view latitude, std::string_view longitude) {
    const std::optional<double> lat = ParseDegrees(latitude, 90);
    const std::optional<double> lon = ParseDegrees(longitude, 180);
    if (!lat || !lon) return std::nullopt;
    return GeoPoint{*lat, *lon};
}

void WriteCoordinates(const std::filesystem::path& file, const std::vector<ZipPoint>& points) {
    if (points.empty()) return;
    const std::string where = file.filename().string();
    Connection connection;
    connection.Open(file, where);
    WriteScope write(connection, Connection::Mode::Bulk, where, "writing the coordinates");
    connection.Exec(TableSql, where, "writing the coordinates");
    connection.Exec(BoxTableSql, where, "writing the coordinates");
    Statement point = connection.Prepare(
        "INSERT OR IGNORE INTO qrx_geo(zip_code, latitude, longitude, accuracy) "
        "VALUES (?1, ?2, ?3, ?4)",
        where, "writing the coordinates");
    Statement box =
        connection.Prepare("INSERT INTO qrx_geo_box VALUES (last_insert_rowid(), ?1, ?1, ?2, ?2)",
                           where, "writing the coordinates");
    for (const ZipPoint& zip : points) {
        BindText(point.get(), 1, zip.zipCode);
        sqlite3_bind_double(point.get(), 2, zip.point.latitude);
        sqlite3_bind_double(point.get(), 3, zip.point.longitude);
        if (zip.accuracy > 0)
            sqlite3_bind_int(point.get(), 4, zip.accuracy);
        else
            sqlite3_bind_null(point.get(), 4);
        connection.Step(point.get(), where, "writing the coordinates");
        sqlite3_reset(point.get());
        if (connection.Changes() == 0) continue;  // a later point of a zip code
        sqlite3_bind_double(box.get(), 1, zip.point.latitude);
        sqlite3_bind_double(box.get(), 2, zip.point.longitude);
        connection.Step(box.get(), where, "writing the coordinates");
        sqlite3_reset(box.get());
    }
    point.reset();
    box.reset();
    write.Commit(where, "writing the coordinates");
}

struct Coordinates::Statements {
    Statement row, point;
};

Coordinates::Coordinates(const std::filesystem::path& file, Access access)
    : connection_(std::make_unique<Connection>(access == Access::ReadOnly)),
      statements_(std::make_unique<Statements>()),
      where_(file.string()) {
    connection_->Open(file, where_);
    ReadScope read(*connection_);
    Statement s = connection_->Prepare(
        "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name IN (?1, ?2)", where_,
        "reading");
    BindText(s.get(), 1, CoordinateTable);
    BindText(s.get(), 2, CoordinateBoxTable);
    present_ = connection_->Step(s.get(), where_, "reading") && ColumnInt(s.get(), 0) == 2;
}

Coordinates::~Coordinates() = default;

ZipLocation Coordinates::Locate(std::string_view zipCode) {
    ReadScope read(*connection_);
    return LocateRead(zipCode);
}

std::vector<ZipLocation> Coordinates::LocateEach(const std::vector<std::string>& zipCodes) {
    ReadScope read(*connection_);
    std::vector<ZipLocation> locations;
    for (const std::string& zipCode : zipCodes) locations.push_back(LocateRead(zipCode));
    return locations;
}

ZipLocation Coordinates::LocateRead(std::string_view zipCode) {
    ZipLocation location;
    // The zip code as its first row stores it, found the way a seek on the ZIP index finds it.
    Statement& row = statements_->row;
    if (!row)
        row = connection_->Prepare(
            "SELECT \"ZipCode\" FROM \"QRXInfo\" WHERE \"ZipCode\" = ?1 ORDER BY qrx_row LIMIT 1",
            where_, "reading");
    ResetOnExit resetRow(row.get());
    BindText(row.get(), 1, TrimEnd(zipCode));
    if (!connection_->Step(row.get(), where_, "reading")) {
        location.status = GeoStatus::UnknownZipCode;
        return location;
    }
    location.zip.zipCode = ColumnText(row.get(), 0);
    if (!present_) {
        location.status = GeoStatus::NoCoordinateTable;
        return location;
    }
    Statement& point = statements_->point;
    if (!point)
        point = connection_->Prepare(
            "SELECT latitude, longitude, accuracy FROM qrx_geo WHERE zip_code = ?1", where_,
            "reading");
    ResetOnExit resetPoint(point.get());
    BindText(point.get(), 1, location.zip.zipCode);
    if (!connection_->Step(point.get(), where_, "reading")) {
        location.status = GeoStatus::NoCoordinates;
        return location;
    }
    location.status = GeoStatus::Found;
    location.zip.point = {sqlite3_column_double(point.get(), 0),
                          sqlite3_column_double(point.get(), 1)};
    location.zip.accuracy = sqlite3_column_int(point.get(), 2);
    return location;
}

NearResult Coordinates::Near(std::string_view centre, double radius, DistanceUnit unit) {
    ReadScope read(*connection_);
    NearResult result;
    result.centre = LocateRead(centre);
    result.status = result.centre.status;
    if (result.status != GeoStatus::Found) return result;

    const double km = radius >= 0 ? ToKm(radius, unit) : 0;  // NaN counts as 0 as well
    const GeoPoint from = result.centre.zip.point;
    // The R*Tree finds the points in the boxes around the circle; the exact distance then
    // decides. Zip codes that QRXInfo no longer holds are left out.
    Statement inBox = connection_->Prepare(
        "SELECT g.zip_code, g.latitude, g.longitude FROM qrx_geo_box b "
        "JOIN qrx_geo g ON g.geo_id = b.geo_id "
        "WHERE b.max_latitude >= ?1 AND b.min_latitude <= ?2 "
        "AND b.max_longitude >= ?3 AND b.min_longitude <= ?4 "
        "AND EXISTS (SELECT 1 FROM \"QRXInfo\" q WHERE q.\"ZipCode\" = g.zip_code)",
        where_, "reading");
    for (const GeoBox& box : BoxesAround(from, km)) {
        sqlite3_bind_double(inBox.get(), 1, box.minLatitude);
        sqlite3_bind_double(inBox.get(), 2, box.maxLatitude);
        sqlite3_bind_double(inBox.get(), 3, box.minLongitude);
        sqlite3_bind_double(inBox.get(), 4, box.maxLongitude);
        ResetOnExit reset(inBox.get());
        while (connection_->Step(inBox.get(), where_, "reading")) {
            const GeoPoint to{sqlite3_column_double(inBox.get(), 1),
                              sqlite3_column_double(inBox.get(), 2)};
            const double distance = GreatCircleKm(from, to);
            if (distance <= km) result.zips.push_back({ColumnText(inBox.get(), 0), distance});
        }
    }
    const std::string& centreZip = result.centre.zip.zipCode;
    std::sort(result.zips.begin(), result.zips.end(), [&](const NearZip& a, const NearZip& b) {
        const bool aCentre = a.zipCode == centreZip, bCentre = b.zipCode == centreZip;
        if (aCentre != bCentre) return aCentre;
        if (a.km != b.km) return a.km < b.km;
        return a.zipCode < b.zipCode;
    });
    return result;
}

ZipDistance Coordinates::Between(std::string_view from, std::string_view to) {
    ReadScope read(*connection_);
    ZipDistance distance;
    distance.from = LocateRead(from);
    distance.to = LocateRead(to);
    if (distance.Found())
        distance.km = GreatCircleKm(distance.from.zip.point, distance.to.zip.point);
    return distance;
}

std::optional<ZipPlace> Coordinates::Place(std::string_view zipCode) {
    ReadScope read(*connection_);
    Statement row = connection_->Prepare(
        "SELECT \"Area\", \"City\", \"State\", \"County\" FROM \"QRXInfo\" "
        "WHERE \"ZipCode\" = ?1 ORDER BY qrx_row LIMIT 1",
        where_, "reading");
    BindText(row.get(), 1, TrimEnd(zipCode));
    if (!connection_->Step(row.get(), where_, "reading")) return std::nullopt;
    auto field = [&](int column) { return std::string(TrimEnd(ColumnText(row.get(), column))); };
    return ZipPlace{field(0), field(1), field(2), field(3)};
}

}  // namespace zipdb
