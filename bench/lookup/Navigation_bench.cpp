// A navigation key handled and painted: qrx's commands on the headless view, which renders
// the whole 80-by-25 screen per event as the terminal view draws into its buffer, then the
// idle hook the event loop runs before it waits for the next key (the tables end their
// read transactions, so the next key starts new ones).

#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/lookup/BenchDatabase.h"
#include "lookup/LookupProgram.h"
#include "lookup/screen/Application.h"
#include "lookup/screen/HeadlessView.h"

namespace {

struct Running {
    explicit Running(const std::filesystem::path& folder)
        : in(folder), app(view), program(app, "") {
        lookup::BindCommands(program);
        app.Run(program.frmMain.form);
    }

    void Key(int keyCode) {
        screen::Event e;
        e.keyCode = keyCode;
        app.Dispatch(e);
        view.Render(app);
        program.engine.Idle();
    }

    lookupbench::InFolder in;
    screen::HeadlessView view;
    screen::Application app;
    lookup::LookupProgram program;
};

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
