// A search from the Enter that ends its prompt to the painted window, on the headless view
// (see Running.h), at the real table's size and at a million rows. Each search looks for the
// values of rows spread over the table, in turn; "Mixed" changes the search (and so the
// index) every time.

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "base/Trim.h"
#include "bench/lookup/Running.h"
#include "zipdb/tables.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Trimmed(const std::string& field) {
    return std::string(base::TrimTrailingBlanks(field));
}

// `n` rows spread over the table in zip code order (the synthetic zip codes run from 00501
// in steps of 2; the real ones are found at or after the same values).
std::vector<zipdb::ZipRecord> SampleRows(const std::filesystem::path& folder, int rows, int n) {
    lookupbench::InFolder in(folder);
    zipdb::Engine engine;
    engine.OpenTable("QRX.DBZ", "QRXInfo", 1, zipdb::QRXInfoLayout());
    engine.SetIndex(1, "ZIP");
    std::vector<zipdb::ZipRecord> samples;
    for (int k = 0; k < n; ++k) {
        char zip[16];
        std::snprintf(zip, sizeof zip, "%05d", 501 + 2 * int(std::int64_t(k) * rows / n));
        engine.SeekGreaterOrEqual(1, {zip});
        if (engine.AtEnd(1)) engine.MoveLast(1);
        samples.emplace_back();
        engine.Retrieve(1, samples.back());
    }
    return samples;
}

struct Kind {
    const char* name;
    const char* item;
    std::function<std::string(const zipdb::ZipRecord&)> typed;
};

const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> kinds = {
        {"Quick", "mnuSearchQuick",
         [](auto& r) { return Trimmed(r.City()) + ", " + Trimmed(r.State()); }},
        {"ZipCode", "mnuSearchZipCode", [](auto& r) { return Trimmed(r.ZipCode()); }},
        {"City", "mnuSearchCity", [](auto& r) { return Trimmed(r.City()); }},
        {"County", "mnuSearchCounty", [](auto& r) { return Trimmed(r.County()); }},
        {"PlaceName", "mnuSearchPlaceName",
         [](auto& r) { return Trimmed(r.Area()) + ", " + Trimmed(r.State()); }},
        {"AreaCode", "mnuSearchAreaCode", [](auto& r) { return Trimmed(r.AreaCode()); }},
    };
    return kinds;
}

// `kind`: an index into Kinds(), or -1 for each in turn.
void Search(benchmark::State& state, int kind, int rows) {
    const auto folder = lookupbench::BenchDatabaseFolder(rows);
    const auto samples = SampleRows(folder, rows, 64);
    lookupbench::Running qrx(folder);
    std::size_t n = 0;
    for (auto _ : state) {
        const Kind& k = Kinds()[kind >= 0 ? std::size_t(kind) : n % Kinds().size()];
        qrx.view.TypeText(k.typed(samples[n % samples.size()]));
        Clock::time_point start;
        qrx.view.PushAction([&start] { start = Clock::now(); });
        qrx.view.PressKey(screen::key::Enter);
        qrx.program.frmMain.form.FindMenuItem(k.item)->Click();
        qrx.view.Render(qrx.app);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        qrx.program.engine.Idle();
        if (qrx.view.Pending() != 0) state.SkipWithError("the search did not take its answer");
        ++n;
    }
}

}  // namespace

int main(int argc, char** argv) {
    for (int rows : {lookupbench::kRealRows, 1000000}) {
        for (int kind = -1; kind < int(Kinds().size()); ++kind) {
            const std::string name = std::string("Search/") +
                                     (kind < 0 ? "Mixed" : Kinds()[std::size_t(kind)].name) + "/" +
                                     std::to_string(rows);
            benchmark::RegisterBenchmark(name.c_str(), Search, kind, rows)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
