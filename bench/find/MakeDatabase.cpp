// Makes the large database qrxfind is timed on: every row of a QRX.DBZ built from the
// shipped data, with its coordinates, and synthetic rows up to the row count asked for,
// each at a point spread evenly over the contiguous states (so a radius search finds
// about twelve times the real number of zip codes in the same circle). The synthetic rows
// belong to ten made-up states, so the real states' answers stay as they are.
//
//   find_bench_database SHIPPED_DIR OUT_DIR ROWS
//
// OUT_DIR/QRX.DBZ is written whole into a temporary file first and renamed into place.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/Trim.h"
#include "zipdb/Coordinates.h"
#include "zipdb/Engine.h"
#include "zipdb/tables.h"

namespace {

namespace fs = std::filesystem;

// Deterministic names of realistic length.
std::string Name(unsigned n, int syllables) {
    static const char* const parts[] = {"AB", "BEL",  "CAR",  "DON", "EL",  "FAIR", "GLEN", "HAR",
                                        "IN", "LAKE", "MONT", "NOR", "OAK", "PORT", "RIV",  "SAN"};
    std::string name;
    for (int i = 0; i < syllables; ++i) {
        name += parts[n % 16];
        n = n / 16 + 7 * unsigned(i) + 3;
    }
    return name;
}

std::string Trim(const std::string& text) { return std::string(base::TrimTrailingBlanks(text)); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: find_bench_database SHIPPED_DIR OUT_DIR ROWS\n");
        return 2;
    }
    const fs::path shipped = fs::path(argv[1]) / "QRX.DBZ";
    const fs::path out = fs::path(argv[2]) / "QRX.DBZ";
    const int rows = std::atoi(argv[3]);
    try {
        std::vector<zipdb::ZipRecord> records;
        std::vector<std::string> zips;
        {
            zipdb::Engine engine(zipdb::Access::ReadOnly);
            engine.OpenTable(shipped, "QRXInfo", 1, zipdb::QRXInfoLayout());
            for (engine.MoveFirst(1); !engine.AtEnd(1); engine.MoveNext(1)) {
                records.emplace_back();
                engine.Retrieve(1, records.back());
                const std::string zip = Trim(records.back().ZipCode());
                if (zips.empty() || zips.back() != zip) zips.push_back(zip);
            }
        }
        std::vector<zipdb::ZipPoint> points;
        {
            zipdb::Coordinates coordinates(shipped, zipdb::Access::ReadOnly);
            const auto located = coordinates.LocateEach(zips);
            for (std::size_t i = 0; i < zips.size(); ++i) {
                if (located[i].status != zipdb::GeoStatus::Found) continue;
                if (!points.empty() && points.back().zipCode == zips[i]) continue;
                points.push_back({zips[i], located[i].zip.point, 4});
            }
        }

        const fs::path building = out.string() + ".building";
        fs::remove(building);
        {
            zipdb::Engine engine;
            engine.OpenTable(building, "QRXInfo", 1, zipdb::QRXInfoLayout());
            engine.BeginBulk(1);
            for (const zipdb::ZipRecord& r : records) engine.Insert(1, r);
            std::mt19937 rng(1000000);
            std::uniform_real_distribution<double> latitude(25.0, 49.0), longitude(-124.0, -67.0);
            zipdb::ZipRecord r;
            for (int i = int(records.size()); i < rows; ++i) {
                const unsigned h = unsigned(i) * 2654435761u;
                char zip[16];
                std::snprintf(zip, sizeof zip, "9%06d", i);
                r.SetZipCode(zip);
                r.SetState("X" + std::to_string(h % 10));
                r.SetCity(Name(h >> 8, 3));
                r.SetArea(Name(h >> 4, 4));
                r.SetCounty(Name(h >> 12, 2));
                r.SetAreaCode(std::to_string(201 + h % 700));
                engine.Insert(1, r);
                points.push_back({zip, {latitude(rng), longitude(rng)}, 4});
            }
            for (const auto& index : zipdb::QRXInfoIndexes()) {
                engine.CreateIndex(1, index.name, false, index.columns);
            }
            engine.CloseAll();
        }
        zipdb::WriteCoordinates(building, points);
        fs::rename(building, out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "find_bench_database: %s\n", e.what());
        return 1;
    }
    return 0;
}
