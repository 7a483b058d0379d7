// A navigation key handled and painted on the headless view (see Running.h), then the idle
// hook the event loop runs before it waits for the next key.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/lookup/Running.h"

namespace {

using lookupbench::Running;

// Page Down through the table; past its end, Home starts again (also a navigation key).
void BM_PageDown(benchmark::State& state) {
    Running qrx(lookupbench::BenchDatabaseFolder());
    for (auto _ : state) {
        qrx.Key(screen::key::PageDown);
        if (qrx.program.frmMain.txtStatus.Text() == "EOF") qrx.Key(screen::key::Home);
    }
}
BENCHMARK(BM_PageDown)->Unit(benchmark::kMicrosecond);

// Home and End alternately: the two moves that seek to an end of the index.
void BM_HomeEnd(benchmark::State& state) {
    Running qrx(lookupbench::BenchDatabaseFolder());
    bool home = true;
    for (auto _ : state) {
        qrx.Key(home ? screen::key::Home : screen::key::End);
        home = !home;
    }
}
BENCHMARK(BM_HomeEnd)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
