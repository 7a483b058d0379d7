// Benchmarks of the radius search: the zip codes within 25 miles of 49085, by the ranges of
// rows of the boxes around the circle and the exact distance (Coordinates::Near), against a
// full scan that computes every zip code's distance. On the shipped GeoNames locations (41,711 zip
// codes) and on 1,000,000 synthetic zip codes placed around them (each shipped point and 23
// neighbours within a few miles, so the density is 24 times the real one).
//
//   bench_geo --benchmark_filter=41711     the real data only
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "zipdb/Coordinates.h"
#include "zipdb/Engine.h"
#include "zipdb/PointRun.h"

namespace {

namespace fs = std::filesystem;
using namespace zipdb;

constexpr std::size_t kReal = 41711;
constexpr std::size_t kLarge = 1000000;

// The first entry of each zip code of the shipped GeoNames files.
std::vector<ZipPoint> ShippedPoints() {
    std::map<std::string, ZipPoint> byZip;
    for (const char* name : {"geonames-us-postal.txt", "geonames-territories-postal.txt"}) {
        std::ifstream in(std::string(QRX_DATA_DIR) + "/" + name);
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> f;
            std::stringstream fields(line);
            for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
            byZip.emplace(f[1], ZipPoint{f[1], {std::stod(f[9]), std::stod(f[10])}, 4});
        }
    }
    std::vector<ZipPoint> points;
    for (auto& [zip, point] : byZip) points.push_back(point);
    return points;
}

std::vector<ZipPoint> Points(std::size_t count) {
    std::vector<ZipPoint> real = ShippedPoints();
    if (count <= real.size()) return real;
    std::mt19937 rng(41711);
    std::uniform_real_distribution<double> jitter(-0.05, 0.05);
    std::vector<ZipPoint> points = real;
    for (std::size_t i = 0; points.size() < count; ++i) {
        const ZipPoint& near = real[i % real.size()];
        char code[16];
        std::snprintf(code, sizeof code, "%s-%04zu", near.zipCode.c_str(), i / real.size());
        points.push_back({code,
                          {std::clamp(near.point.latitude + jitter(rng), -90.0, 90.0),
                           std::clamp(near.point.longitude + jitter(rng), -180.0, 180.0)},
                          4});
    }
    std::sort(points.begin(), points.end(),
              [](const ZipPoint& a, const ZipPoint& b) { return a.zipCode < b.zipCode; });
    return points;
}

// A QRX.DBZ of `count` zip codes, one row each with the ZIP index, and their coordinates;
// made once per size.
fs::path Database(std::size_t count) {
    static std::map<std::size_t, fs::path> made;
    if (auto found = made.find(count); found != made.end()) return found->second;
    const fs::path folder =
        fs::temp_directory_path() / ("qrx-bench-geo-" + std::to_string(getpid()));
    fs::create_directories(folder);
    static bool cleanup = (std::atexit([] {
                               fs::remove_all(fs::temp_directory_path() /
                                              ("qrx-bench-geo-" + std::to_string(getpid())));
                           }),
                           true);
    (void)cleanup;
    const fs::path file = folder / ("QRX" + std::to_string(count) + ".DBZ");
    const std::vector<ZipPoint> points = Points(count);
    {
        Engine engine;
        engine.OpenTable(file, "QRXInfo", 1, QRXInfoLayout());
        engine.BeginBulk(1);
        ZipRecord record;
        for (const ZipPoint& p : points) {
            record.SetZipCode(p.zipCode);
            record.SetCity("BENCHMARK");
            engine.Insert(1, record);
        }
        engine.CreateIndex(1, "ZIP", false, {"ZIPCODE"});
    }
    WriteCoordinates(file, points);
    return made[count] = file;
}

// Coordinates::Near around 49085 over `miles`.
void NearMiles(benchmark::State& state, double miles) {
    Coordinates coordinates(Database(std::size_t(state.range(0))));
    std::size_t found = 0;
    for (auto _ : state) {
        NearResult near = coordinates.Near("49085", miles, DistanceUnit::Miles);
        found = near.zips.size();
        benchmark::DoNotOptimize(near);
    }
    state.counters["zips"] = double(found);
}

void BM_Near25Miles(benchmark::State& state) { NearMiles(state, 25); }
// The list window's widest search: nearly every point.
void BM_Near3000Miles(benchmark::State& state) { NearMiles(state, 3000); }

// The list window's question: the answer and its first screenful of rows. `first`: the
// first question on a connection opened for it (nothing known from an earlier question).
void NearListWindow(benchmark::State& state, bool first) {
    const fs::path file = Database(std::size_t(state.range(0)));
    auto coordinates = std::make_unique<Coordinates>(file);
    // A later question comes after one that learnt what the whole file needs: asked here, so
    // that a size timed in one iteration does not time the first question instead.
    if (!first) coordinates->NearInList("49085", 3000, DistanceUnit::Miles);
    std::size_t found = 0;
    for (auto _ : state) {
        if (first) {
            state.PauseTiming();
            coordinates = std::make_unique<Coordinates>(file);
            state.ResumeTiming();
        }
        NearListResult near = coordinates->NearInList("49085", 3000, DistanceUnit::Miles);
        found = near.list->Size();
        for (std::size_t row = 0; row < std::min<std::size_t>(found, 25); ++row)
            benchmark::DoNotOptimize(near.list->Row(row));
    }
    state.counters["zips"] = double(found);
}
void BM_NearList3000Miles(benchmark::State& state) { NearListWindow(state, false); }
void BM_NearList3000MilesFirst(benchmark::State& state) { NearListWindow(state, true); }

// Every zip code's distance from 49085, then the same filter and order.
void BM_FullScan25Miles(benchmark::State& state) {
    const fs::path file = Database(std::size_t(state.range(0)));
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    // Every point, as the file keeps them: packed in runs.
    sqlite3_stmt* scan = nullptr;
    sqlite3_prepare_v2(db, "SELECT points FROM qrx_geo_runs", -1, &scan, nullptr);
    Coordinates coordinates(file);
    const GeoPoint centre = coordinates.Locate("49085").zip.point;
    const double km = ToKm(25, DistanceUnit::Miles);
    std::size_t found = 0;
    for (auto _ : state) {
        std::vector<NearZip> zips;
        while (sqlite3_step(scan) == SQLITE_ROW) {
            const std::string_view run(static_cast<const char*>(sqlite3_column_blob(scan, 0)),
                                       std::size_t(sqlite3_column_bytes(scan, 0)));
            ForEachPoint(run, [&](const RunPoint& p) {
                const double d = GreatCircleKm(centre, p.point);
                if (d <= km) zips.push_back({std::string(p.zipCode), d, p.point});
            });
        }
        sqlite3_reset(scan);
        std::sort(zips.begin(), zips.end(),
                  [](const NearZip& a, const NearZip& b) { return a.km < b.km; });
        found = zips.size();
        benchmark::DoNotOptimize(zips);
    }
    state.counters["zips"] = double(found);
    sqlite3_finalize(scan);
    sqlite3_close(db);
}

}  // namespace

BENCHMARK(BM_Near25Miles)->Arg(kReal)->Arg(kLarge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Near3000Miles)->Arg(kReal)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NearList3000Miles)->Arg(kReal)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NearList3000MilesFirst)->Arg(kReal)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullScan25Miles)->Arg(kReal)->Arg(kLarge)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
