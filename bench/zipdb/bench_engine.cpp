// Benchmarks of the table engine on a QRXInfo table with its six indexes: 41,490 rows (the
// size of the real zip table) and 1,000,000 synthetic rows. Each move or seek is measured
// together with Retrieve, beside the same query run directly through the SQLite C API, so
// the engine's own cost shows.
//
//   bench_engine --benchmark_filter=41490     the real-size table only
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "zipdb/Engine.h"
#include "zipdb/FileFormat.h"

namespace {

namespace fs = std::filesystem;
using namespace zipdb;

// BM_ThreeFileTransaction opens tables 3 and 4 on the same engine, so this number has to differ
// from both.
constexpr int kTable = 2;  // as the generator numbers it

// Synthetic rows shaped like the zip table: 5-digit zip codes, a few places per zip,
// cities shared by several zips within a state, counties shared by cities.
std::vector<ZipRecord> MakeRows(std::size_t count) {
    static const char* const states[] = {
        "AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "FL", "GA", "HI", "ID", "IL",
        "IN", "IA", "KS", "KY", "LA", "ME", "MD", "MA", "MI", "MN", "MS", "MO", "MT",
        "NE", "NV", "NH", "NJ", "NM", "NY", "NC", "ND", "OH", "OK", "OR", "PA", "RI",
        "SC", "SD", "TN", "TX", "UT", "VT", "VA", "WA", "WV", "WI", "WY"};
    static const char* const syllables[] = {"SPR", "ING",  "FIE", "LD",   "MAR", "ION", "WAS",
                                            "HIN", "GTON", "GRE", "EN",   "VIL", "LE",  "OAK",
                                            "DAL", "ROCK", "FOR", "EST",  "MIL", "TON", "BRO",
                                            "OK",  "HAV",  "EN",  "PORT", "LAN", "D",   "CEN"};
    // A fixed seed, drawn from with plain remainders, gives one build the same rows on every run,
    // so figures of separate runs compare.
    std::mt19937 rng(41490);
    auto word = [&](int parts) {
        std::string w;
        for (int i = 0; i < parts; ++i) w += syllables[rng() % std::size(syllables)];
        return w;
    };
    // At least one city, because the city number below is a remainder by this count. 41,490 rows
    // give 13,830 cities.
    const std::size_t cities = std::max<std::size_t>(count / 3, 1);
    // Counties take eight consecutive cities each. The extra one covers the remainder: 13,830
    // cities give 1,729 counties, and the last city, 13,829, falls in county 1,728. Names are
    // drawn at random, so two cities or counties may share one.
    std::vector<std::string> cityNames(cities), countyNames(cities / 8 + 1);
    for (auto& c : cityNames) c = word(2 + int(rng() % 3)) + (rng() % 4 ? "" : " CITY");
    for (auto& c : countyNames) c = word(2 + int(rng() % 2));
    std::vector<ZipRecord> rows(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Multiplied before dividing, which needs a 64-bit size_t at a million rows. With 41,490
        // rows the step is about 2.4, so each row has its own zip; with 1,000,000 about ten
        // neighbouring rows share one.
        const std::size_t zip = i * 99999 / count;  // ascending, some shared
        // The multiplier scatters neighbouring zips over the cities, and i % 3 gives rows of one
        // zip up to three of them. With 41,490 rows, row 1 has zip 2 and city (15838 + 1) % 13830
        // = 2009, hence state GA (index 9), county 251 and area code 650.
        const std::size_t city = (zip * 7919 + i % 3) % cities;
        ZipRecord& r = rows[i];
        char code[16];
        // Above 100,000 rows a suffix from the row number keeps codes distinct where rows share a
        // zip: of 1,000,000 rows, row 15 becomes 00001-0015. Rows with one zip are too close
        // together for their suffixes to repeat.
        std::snprintf(code, sizeof code, count > 100000 ? "%05zu-%04zu" : "%05zu", zip, i % 10000);
        r.SetZipCode(code);
        // The state follows from the city number alone, so a city number never spans two states.
        // The eight cities of one county do lie in different states.
        r.SetState(states[city % std::size(states)]);
        // Three rows in four are named after their city; each fourth gets a place name of its own.
        r.SetArea(i % 4 ? cityNames[city] : word(3));
        r.SetCity(cityNames[city]);
        r.SetCounty(countyNames[city / 8]);
        // Codes run from 201 to 980.
        r.SetAreaCode(std::to_string(201 + city % 780));
    }
    return rows;
}

// The process id in the name keeps simultaneous runs apart. The folder is made on first use and
// removed at normal exit; std::abort, as in Raw::Prepare, skips the removal.
fs::path Folder() {
    static const fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / ("qrx-bench-" + std::to_string(getpid()));
        fs::create_directories(f);
        // The handler builds the path again instead of using `folder`: atexit takes a function
        // without captures, and as it is registered before `folder` is fully initialised, it runs
        // after `folder` has been destroyed.
        std::atexit([] {
            fs::remove_all(fs::temp_directory_path() / ("qrx-bench-" + std::to_string(getpid())));
        });
        return f;
    }();
    return folder;
}

// Fills a new file; callers pass a path where no file is left. The indexes are created after the
// rows, inside the same bulk transaction, so inserts need not maintain them one row at a time.
void Load(Engine& engine, const std::string& path, const std::vector<ZipRecord>& rows,
          bool indexes) {
    engine.OpenTable(path, "QRXInfo", kTable, QRXInfoLayout());
    engine.BeginBulk(kTable);
    for (const ZipRecord& r : rows) engine.Insert(kTable, r);
    if (indexes) {
        for (const IndexDef& index : QRXInfoIndexes()) {
            engine.CreateIndex(kTable, index.name, false, index.columns);
        }
    }
    engine.CloseTable(kTable);
}

// One loaded table per size, built on first use and shared by the benchmarks.
struct Dataset {
    // Kept after loading, since the bulk benchmarks insert the same rows into files of their own.
    std::vector<ZipRecord> rows;
    std::string path;
    std::vector<std::string> zips;        // existing zip codes, shuffled
    std::vector<std::string> countyKeys;  // county prefixes, shuffled
};

// References stay valid when another size is added, because std::map does not move its elements.
// Callers fetch the data before their timed loop, so building it is not measured.
const Dataset& Data(std::size_t count) {
    static std::map<std::size_t, Dataset> sets;
    auto [it, fresh] = sets.try_emplace(count);
    Dataset& d = it->second;
    if (!fresh) return d;
    d.rows = MakeRows(count);
    d.path = (Folder() / ("QRX" + std::to_string(count) + ".DBZ")).string();
    Engine engine;
    Load(engine, d.path, d.rows, true);
    // A separate generator, so changing how keys are drawn leaves the rows as they are. The 4,096
    // rows are picked independently and may repeat; their random order makes successive seeks land
    // far apart.
    std::mt19937 rng(7);
    for (std::size_t i = 0; i < 4096; ++i) {
        const ZipRecord& r = d.rows[rng() % count];
        d.zips.push_back(r.ZipCode());
        // Keeps the first 3 to 7 characters, or the whole name if it is shorter.
        d.countyKeys.push_back(r.County().substr(0, 3 + rng() % 5));
    }
    return d;
}

struct Opened {
    explicit Opened(const Dataset& d) {
        engine.OpenTable(d.path, "QRXInfo", kTable, QRXInfoLayout());
    }
    Engine engine;
    ZipRecord buffer;
};

// --- the engine ------------------------------------------------------------------------

void BM_MoveNext(benchmark::State& state) {
    // Opening, choosing the index and the first positioning stay outside the loop, here and in the
    // benchmarks below.
    Opened t(Data(std::size_t(state.range(0))));
    t.engine.SetIndex(kTable, "City");
    t.engine.MoveFirst(kTable);
    for (auto _ : state) {
        t.engine.MoveNext(kTable);
        // Wraps round at the end, so the loop can run for more iterations than the table has rows
        // and there is always a row to retrieve.
        if (t.engine.AtEnd(kTable)) t.engine.MoveFirst(kTable);
        t.engine.Retrieve(kTable, t.buffer);
        benchmark::DoNotOptimize(t.buffer.City().data());
    }
}

void BM_MovePrevious(benchmark::State& state) {
    Opened t(Data(std::size_t(state.range(0))));
    t.engine.SetIndex(kTable, "AreaCode");
    t.engine.MoveLast(kTable);
    for (auto _ : state) {
        t.engine.MovePrevious(kTable);
        if (t.engine.AtStart(kTable)) t.engine.MoveLast(kTable);
        t.engine.Retrieve(kTable, t.buffer);
        benchmark::DoNotOptimize(t.buffer.City().data());
    }
}

void BM_SeekEqual(benchmark::State& state) {
    const Dataset& d = Data(std::size_t(state.range(0)));
    Opened t(d);
    t.engine.SetIndex(kTable, "ZIP");
    std::size_t i = 0;
    // Made once and reused, so the loop does not time the allocation of a vector for each seek.
    std::vector<std::string> key(1);
    for (auto _ : state) {
        key[0] = d.zips[i++ % d.zips.size()];
        // No check for a miss: every key was taken from a row of this table.
        t.engine.SeekEqual(kTable, key);
        t.engine.Retrieve(kTable, t.buffer);
        benchmark::DoNotOptimize(t.buffer.City().data());
    }
}

void BM_SeekGreaterOrEqual(benchmark::State& state) {
    const Dataset& d = Data(std::size_t(state.range(0)));
    Opened t(d);
    t.engine.SetIndex(kTable, "County");
    std::size_t i = 0;
    std::vector<std::string> key(1);
    for (auto _ : state) {
        // A prefix seldom equals a whole county name, so the seek usually has to settle on the
        // next key above it.
        key[0] = d.countyKeys[i++ % d.countyKeys.size()];
        t.engine.SeekGreaterOrEqual(kTable, key);
        if (!t.engine.AtEnd(kTable)) t.engine.Retrieve(kTable, t.buffer);
        benchmark::DoNotOptimize(t.buffer.City().data());
    }
}

// Reads one row again and again without moving. The move and seek benchmarks include a Retrieve
// too, so this shows how much of their time is not positioning.
void BM_Retrieve(benchmark::State& state) {
    Opened t(Data(std::size_t(state.range(0))));
    t.engine.MoveFirst(kTable);
    for (auto _ : state) {
        t.engine.Retrieve(kTable, t.buffer);
        benchmark::DoNotOptimize(t.buffer.City().data());
    }
}

// One Update committed to the disk (synchronous=FULL), as the lookup program does it.
void BM_UpdateCommitted(benchmark::State& state) {
    Opened t(Data(std::size_t(state.range(0))));
    t.engine.SetIndex(kTable, "ZIP");
    t.engine.MoveFirst(kTable);
    t.engine.Retrieve(kTable, t.buffer);
    int n = 0;
    for (auto _ : state) {
        // The two texts alternate, so after the first pass each Update writes a value that differs
        // from the stored one.
        t.buffer.SetArea(n++ % 2 ? "UPDATED PLACE" : "PLACE");
        t.engine.Update(kTable, t.buffer);
    }
}

// Bulk Insert of every row in one transaction, committed at CloseTable (no indexes).
void BM_BulkInsert(benchmark::State& state) {
    const Dataset& d = Data(std::size_t(state.range(0)));
    const std::string path = (Folder() / "BULK.DBZ").string();
    for (auto _ : state) {
        state.PauseTiming();
        // Every pass needs an empty start; deleting the old file is kept out of the time.
        // Destroying the engine at the end of the pass is included.
        fs::remove(path);
        state.ResumeTiming();
        Engine engine;
        Load(engine, path, d.rows, false);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// CreateIndex of the six indexes on the loaded table, in one bulk transaction.
void BM_CreateSixIndexes(benchmark::State& state) {
    const Dataset& d = Data(std::size_t(state.range(0)));
    const std::string bare = (Folder() / "BARE.DBZ").string();
    const std::string path = (Folder() / "INDEX.DBZ").string();
    {
        // The library may call this function several times while it settles the iteration count,
        // so a file from an earlier call has to go before loading.
        fs::remove(bare);
        Engine engine;
        Load(engine, bare, d.rows, false);
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass indexes a new copy of the bare table, since the previous pass left its indexes
        // in INDEX.DBZ. Copying and opening are not timed.
        fs::copy_file(bare, path, fs::copy_options::overwrite_existing);
        Engine engine;
        engine.OpenTable(path, "QRXInfo", kTable, QRXInfoLayout());
        state.ResumeTiming();
        engine.BeginBulk(kTable);
        for (const IndexDef& index : QRXInfoIndexes()) {
            engine.CreateIndex(kTable, index.name, false, index.columns);
        }
        engine.CloseTable(kTable);
    }
}

// What the generator does: bulk insert, then the six indexes, then close.
void BM_BulkInsertWithSixIndexes(benchmark::State& state) {
    const Dataset& d = Data(std::size_t(state.range(0)));
    const std::string path = (Folder() / "FULL.DBZ").string();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(path);
        state.ResumeTiming();
        Engine engine;
        Load(engine, path, d.rows, true);
    }
}

// One committed transaction over three files, as qrx's Add and Delete write QRXInfo,
// TAXinfo and MEMO: the rows are added in one iteration and deleted in the next.
void BM_ThreeFileTransaction(benchmark::State& state) {
    const Dataset& d = Data(std::size_t(state.range(0)));
    const fs::path tax = Folder() / "TAX.DBZ", memo = Folder() / "MEMO.DBZ";
    fs::remove(tax);
    fs::remove(memo);
    // Positions 1 and 2 of SystemTables() have to be TAXinfo and MEMO, matching the layouts used
    // to open the files below. Both files start out empty on each call.
    CreateTableFile(tax, SystemTables()[1]);
    CreateTableFile(memo, SystemTables()[2]);
    Opened t(d);
    t.engine.OpenTable(tax, "TAXinfo", 3, TAXinfoLayout(), OpenMode::MustExist);
    t.engine.OpenTable(memo, "MEMO", 4, MEMOLayout(), OpenMode::MustExist);
    t.engine.SetIndex(kTable, "ZIP");
    t.engine.SetIndex(3, "ZipCode");
    t.engine.SetIndex(4, "ZipCode");
    ZipRecord zip;
    zip.SetZipCode("BENCH");  // no zip code of the data
    zip.SetCity("BENCHMARK");
    ExtraRecord extra;
    extra.SetZipCode(zip.ZipCode());
    extra.SetNotes("notes");
    MemoRecord note;
    note.SetZipCode(zip.ZipCode());
    note.SetMemoText(std::string(500, 'm'));
    // Alternating keeps the tables from growing with the iteration count; the reported time is the
    // mean of an add and a delete.
    bool add = true;
    for (auto _ : state) {
        Transaction tx(t.engine, {kTable, 3, 4});
        if (add) {
            t.engine.Insert(kTable, zip);
            t.engine.Insert(3, extra);
            t.engine.Insert(4, note);
        } else {
            for (int table : {kTable, 3, 4}) {
                // Delete works on the current row, so each table is first positioned through its
                // zip code index. All three records carry the same code.
                t.engine.SeekEqual(table, {zip.ZipCode()});
                t.engine.Delete(table);
            }
        }
        tx.Commit();
        add = !add;
    }
}

// Opening the table: the structural check, not a read of every page.
void BM_OpenTable(benchmark::State& state) {
    const Dataset& d = Data(std::size_t(state.range(0)));
    for (auto _ : state) {
        Engine engine;
        engine.OpenTable(d.path, "QRXInfo", kTable, QRXInfoLayout());
    }
}

// --- the same queries through the SQLite C API ---------------------------------------------

struct Raw {
    explicit Raw(const Dataset& d) {
        sqlite3_open_v2(d.path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // Comes before any Prepare: SQLite cannot compile a statement that needs a collation the
        // connection does not know.
        fileformat::RegisterTextCollation(db);
        // A negative size counts KiB, so this is a cache of 4 MiB.
        sqlite3_exec(db, "PRAGMA cache_size=-4096", nullptr, nullptr, nullptr);  // as the engine
        // Held like the engine holds it: no locking and header check per query.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    }
    ~Raw() {
        // Statements go first, because sqlite3_close refuses to close a connection that still has
        // unfinalized ones.
        for (auto* s : statements) sqlite3_finalize(s);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    // The returned statement belongs to Raw, so callers must not finalize it. A failure ends the
    // program; that includes an INDEXED BY that cannot be honoured, so a query never gets measured
    // on another plan.
    sqlite3_stmt* Prepare(const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) !=
            SQLITE_OK) {
            std::abort();
        }
        statements.push_back(s);
        return s;
    }
    // Steps once and copies the row out, as any caller of the C API must.
    bool Fetch(sqlite3_stmt* s) {
        // Without a row, `rowId` and `row` keep their old values and the result is false, which
        // the move benchmarks use to wrap round.
        const bool found = sqlite3_step(s) == SQLITE_ROW;
        if (found) {
            rowId = sqlite3_column_int64(s, 0);
            for (int i = 0; i < 6; ++i) {
                row[std::size_t(i)].assign(
                    reinterpret_cast<const char*>(sqlite3_column_text(s, i + 1)),
                    std::size_t(sqlite3_column_bytes(s, i + 1)));
            }
        }
        // Only after the copy, as the column pointers die with the reset. It is also required
        // before the statement can be bound again.
        sqlite3_reset(s);
        return found;
    }
    sqlite3* db = nullptr;
    std::vector<sqlite3_stmt*> statements;
    std::int64_t rowId = 0;
    // In the order of kSelect: 0 ZipCode, 1 State, 2 Area, 3 City, 4 County, 5 AreaCode.
    std::array<std::string, 6> row;
};

// Fetch reads by position: the row number first, then six text columns. Changing the order here
// shifts the indexes into `row` used below.
const std::string kSelect =
    "SELECT qrx_row, \"ZipCode\", \"State\", \"Area\", \"City\", \"County\", \"AreaCode\" "
    "FROM \"QRXInfo\" ";

void BM_Sqlite_MoveNext(benchmark::State& state) {
    Raw r(Data(std::size_t(state.range(0))));
    sqlite3_stmt* first = r.Prepare(kSelect +
                                    "INDEXED BY \"City\" ORDER BY \"City\", "
                                    "\"ZipCode\", qrx_row LIMIT 1");
    // Comparing the whole tuple continues right after the current row. The row number breaks ties,
    // so rows with equal city and zip code are neither skipped nor returned twice.
    sqlite3_stmt* next = r.Prepare(kSelect +
                                   "INDEXED BY \"City\" WHERE (\"City\", \"ZipCode\", "
                                   "qrx_row) > (?1, ?2, ?3) ORDER BY \"City\", "
                                   "\"ZipCode\", qrx_row LIMIT 1");
    r.Fetch(first);
    std::string city, zip;
    for (auto _ : state) {
        // Copied because SQLITE_STATIC makes SQLite use the caller's memory, and Fetch overwrites
        // `row` while the statement is still active.
        city = r.row[3];
        zip = r.row[0];
        sqlite3_bind_text(next, 1, city.data(), int(city.size()), SQLITE_STATIC);
        sqlite3_bind_text(next, 2, zip.data(), int(zip.size()), SQLITE_STATIC);
        sqlite3_bind_int64(next, 3, r.rowId);
        if (!r.Fetch(next)) r.Fetch(first);
        benchmark::DoNotOptimize(r.row[3].data());
    }
}

void BM_Sqlite_MovePrevious(benchmark::State& state) {
    Raw r(Data(std::size_t(state.range(0))));
    const std::string keys = "\"AreaCode\", \"State\", \"City\", \"ZipCode\"";
    // Every column is descending, so SQLite can walk the index backwards and stop at the first row
    // instead of sorting.
    const std::string desc =
        " ORDER BY \"AreaCode\" DESC, \"State\" DESC, \"City\" DESC, "
        "\"ZipCode\" DESC, qrx_row DESC LIMIT 1";
    sqlite3_stmt* last = r.Prepare(kSelect + "INDEXED BY \"AreaCode\"" + desc);
    sqlite3_stmt* prev = r.Prepare(kSelect + "INDEXED BY \"AreaCode\" WHERE (" + keys +
                                   ", qrx_row) < (?1, ?2, ?3, ?4, ?5)" + desc);
    r.Fetch(last);
    std::array<std::string, 4> key;
    for (auto _ : state) {
        // Same order as `keys`: AreaCode, State, City, ZipCode. They fill parameters 1 to 4, and
        // the row number is the fifth.
        key = {r.row[5], r.row[1], r.row[3], r.row[0]};
        for (int i = 0; i < 4; ++i) {
            sqlite3_bind_text(prev, i + 1, key[std::size_t(i)].data(),
                              int(key[std::size_t(i)].size()), SQLITE_STATIC);
        }
        sqlite3_bind_int64(prev, 5, r.rowId);
        if (!r.Fetch(prev)) r.Fetch(last);
        benchmark::DoNotOptimize(r.row[3].data());
    }
}

void BM_Sqlite_SeekEqual(benchmark::State& state) {
    const Dataset& d = Data(std::size_t(state.range(0)));
    Raw r(d);
    sqlite3_stmt* seek = r.Prepare(kSelect +
                                   "INDEXED BY \"ZIP\" WHERE \"ZipCode\" = ?1 "
                                   "ORDER BY \"ZipCode\", qrx_row LIMIT 1");
    std::size_t i = 0;
    for (auto _ : state) {
        // Can be bound without a copy: the string lives in the dataset, which Fetch does not
        // touch.
        const std::string& key = d.zips[i++ % d.zips.size()];
        sqlite3_bind_text(seek, 1, key.data(), int(key.size()), SQLITE_STATIC);
        r.Fetch(seek);
        benchmark::DoNotOptimize(r.row[3].data());
    }
}

void BM_Sqlite_SeekGreaterOrEqual(benchmark::State& state) {
    const Dataset& d = Data(std::size_t(state.range(0)));
    Raw r(d);
    // Ordering by the remaining index columns picks the first row in index order among those with
    // the same county.
    sqlite3_stmt* seek = r.Prepare(kSelect +
                                   "INDEXED BY \"County\" WHERE (\"County\") >= (?1) "
                                   "ORDER BY \"County\", \"State\", \"ZipCode\", "
                                   "qrx_row LIMIT 1");
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& key = d.countyKeys[i++ % d.countyKeys.size()];
        sqlite3_bind_text(seek, 1, key.data(), int(key.size()), SQLITE_STATIC);
        r.Fetch(seek);
        benchmark::DoNotOptimize(r.row[3].data());
    }
}

constexpr int kReal = 41490;
// Above the 100,000 limit in MakeRows, so these rows carry the longer zip codes.
constexpr int kLarge = 1000000;

// Starts with an arrow because it continues the expression that BENCHMARK(...) opens. Each engine
// benchmark is registered next to its SQLite counterpart, where it has one, so the two appear
// together in the output.
#define SIZES ->Arg(kReal)->Arg(kLarge)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_MoveNext) SIZES;
BENCHMARK(BM_Sqlite_MoveNext) SIZES;
BENCHMARK(BM_MovePrevious) SIZES;
BENCHMARK(BM_Sqlite_MovePrevious) SIZES;
BENCHMARK(BM_SeekEqual) SIZES;
BENCHMARK(BM_Sqlite_SeekEqual) SIZES;
BENCHMARK(BM_SeekGreaterOrEqual) SIZES;
BENCHMARK(BM_Sqlite_SeekGreaterOrEqual) SIZES;
BENCHMARK(BM_Retrieve) SIZES;
BENCHMARK(BM_UpdateCommitted) SIZES;
BENCHMARK(BM_ThreeFileTransaction) SIZES;
BENCHMARK(BM_OpenTable)->Arg(kReal)->Arg(kLarge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulkInsert)->Arg(kReal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateSixIndexes)->Arg(kReal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulkInsertWithSixIndexes)->Arg(kReal)->Unit(benchmark::kMillisecond);
// One pass only, as loading and indexing a million rows takes long.
BENCHMARK(BM_BulkInsertWithSixIndexes)->Arg(kLarge)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
