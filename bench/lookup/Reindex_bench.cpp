// Reindex on the headless view: the six indexes of QRXInfo deleted and created again in one
// transaction, with the progress drawn at each step, then the table opened afresh. Timed from
// the answer Yes to the message "Reindex completed". Run on the shipped data with
//   QRX_BENCH_DB=run build/bin/lookup_reindex_bench
// (a scratch copy of its QRX.DBZ is reindexed, never the folder itself).

#include <benchmark/benchmark.h>

#include "bench/lookup/BenchDatabase.h"
#include "lookup/LookupProgram.h"
#include "lookup/Utilities.h"
#include "lookup/screen/Application.h"
#include "lookup/screen/HeadlessView.h"

namespace {

void BM_Reindex(benchmark::State& state) {
    lookupbench::ScratchFolder scratch;
    lookupbench::InFolder in(scratch.Path());
    screen::HeadlessView view;
    screen::Application app(view);
    lookup::LookupProgram program(app, "");
    lookup::BindCommands(program);
    app.Run(program.frmMain.form);
    for (auto _ : state) {
        view.TypeText("y");                 // the question
        view.PressKey(screen::key::Enter);  // "Reindex completed"
        lookup::Reindex(program);
    }
    if (view.Pending() != 0) state.SkipWithError("Reindex did not ask and answer as it should");
    state.counters["rows"] = program.engine.RecordCount(lookup::QRXInfo);
}
BENCHMARK(BM_Reindex)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
