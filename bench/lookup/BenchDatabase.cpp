/*
 * Settles which database folder a benchmark runs on and reads or copies the QRX.DBZ in it.
 * BenchDatabaseFolder has MakeSynthetic fill a folder through the engine only when no QRX.DBZ is
 * there yet. File names are looked up relative to the current directory, so an InFolder must be
 * alive first; that directory is shared by the whole process.
 */
#include "bench/lookup/BenchDatabase.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/AtomicFile.h"
#include "base/DosName.h"
#include "base/Trim.h"
#include "zipdb/tables.h"

namespace lookupbench {

namespace {

// Deterministic names of realistic length, so City order differs from zip code order.
std::string Name(unsigned n, int syllables) {
    static const std::array<const char*, 16> parts = {"AB",   "BEL",  "CAR", "DON",  "EL",   "FAIR",
                                                      "GLEN", "HAR",  "IN",  "LAKE", "MONT", "NOR",
                                                      "OAK",  "PORT", "RIV", "SAN"};
    std::string name;
    for (int i = 0; i < syllables; ++i) {
        name += parts[n % parts.size()];
        // The added term keeps syllables changing once n runs out: Name(0, 3) takes parts 0, 3 and
        // 10, giving ABDONMONT.
        n = n / parts.size() + 7 * i + 3;
    }
    return name;
}

void MakeSynthetic(const std::filesystem::path& folder, int rows) {
    static const std::array<const char*, 10> states = {"AL", "CA", "FL", "GA", "IL",
                                                       "MA", "NY", "OH", "TX", "WA"};
    std::filesystem::create_directories(folder);
    InFolder in(folder);
    // Built in a temporary file: a run stopped half-way leaves no QRX.DBZ to be taken as made.
    base::AtomicFile building("QRX.DBZ");
    zipdb::Engine engine;
    engine.OpenTable(building.TemporaryPath(), "QRXInfo", 2, zipdb::QRXInfoLayout());
    engine.BeginBulk(2);
    zipdb::ZipRecord r;
    for (int i = 0; i < rows; ++i) {
        // Unsigned wrap-around scatters neighbouring rows yet repeats on each run: row 1 gets
        // state CA and area code 262.
        unsigned h = static_cast<unsigned>(i) * 2654435761u;
        char zip[16];
        // Steps of two keep codes distinct; from row 49,750 (100001) they have six digits or more.
        std::snprintf(zip, sizeof zip, "%05d", 501 + i * 2);
        r.SetZipCode(zip);
        r.SetState(states[h % states.size()]);
        r.SetCity(Name(h >> 8, 3));
        r.SetArea(Name(h >> 4, 4));
        r.SetCounty(Name(h >> 12, 2));
        r.SetAreaCode(std::to_string(201 + h % 700));
        engine.Insert(2, r);
    }
    for (const auto& index : zipdb::QRXInfoIndexes()) {
        engine.CreateIndex(2, index.name, false, index.columns);
    }
    // The engine must let go of the temporary file before Commit puts it in place.
    engine.CloseAll();
    building.Commit();
}

}  // namespace

std::filesystem::path BenchDatabaseFolder(int rows) {
    // The given folder is returned as it is, and nothing is built there.
    if (const char* given = std::getenv("QRX_BENCH_DB"); given && rows == kRealRows) return given;
    std::filesystem::path folder =
        std::filesystem::path(QRX_BENCH_DATA) / ("synthetic-" + std::to_string(rows));
    if (!std::filesystem::exists(folder / "QRX.DBZ")) {
        std::filesystem::remove_all(folder);
        MakeSynthetic(folder, rows);
    }
    return folder;
}

ScratchFolder::ScratchFolder() {
    InFolder in(BenchDatabaseFolder());
    std::filesystem::copy_file(*base::FindFile("QRX.DBZ"), dir_.Path() / "QRX.DBZ");
}

std::string ZipInCityOrder(const std::filesystem::path& folder, bool last) {
    InFolder in(folder);
    zipdb::Engine engine;
    engine.OpenTable(base::FindFile("QRX.DBZ")->string(), "QRXInfo", 1, zipdb::QRXInfoLayout());
    // The index chosen here decides which record counts as first or last.
    engine.SetIndex(1, "City");
    if (last) {
        engine.MoveLast(1);
    } else {
        engine.MoveFirst(1);
    }
    zipdb::ZipRecord r;
    engine.Retrieve(1, r);
    // Cut first, then trimmed: 2000499 gives 20004.
    return std::string(base::TrimTrailingBlanks(std::string_view(r.ZipCode()).substr(0, 5)));
}

}  // namespace lookupbench
