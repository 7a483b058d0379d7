// The memo window on the headless view, each step handled and painted as the event loop
// would (the whole 80-by-25 screen rendered per event): opening it on a record, closing it
// (nothing to store, or a changed memo stored), and a key typed into a memo of 16,384
// characters (a character typed, then Backspace, so that the memo keeps its length).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/lookup/BenchDatabase.h"
#include "lookup/LookupProgram.h"
#include "lookup/Memo.h"
#include "lookup/screen/Application.h"
#include "lookup/screen/HeadlessView.h"

namespace {

namespace key = screen::key;

// qrx started in a scratch copy of the benchmark database.
struct Running {
    Running() : in(scratch.Path()), app(view), program(app, "") {
        lookup::BindCommands(program);
        app.Run(program.frmMain.form);
    }

    void Dispatch(const screen::Event& e) {
        app.Dispatch(e);
        view.Render(app);
    }
    void Click(screen::Control& button) {
        button.Click();
        view.Render(app);
    }
    // Opens the memo of the record shown, types `text` into it (as one paste) and stores it.
    void StoreMemo(const std::string& text) {
        Click(program.frmMain.cmdMemo);
        view.Paste(text);
        app.Run(program.frmMain.form);
        Click(program.frmMemo.cmdReturn);
    }

    lookupbench::ScratchFolder scratch;
    lookupbench::InFolder in;
    screen::HeadlessView view;
    screen::Application app;
    lookup::LookupProgram program;
};

// Opening the memo window (close:0) or closing it (close:1), on a record without a memo
// (memo:0) or with one of two lines (memo:1); the other half of each round is not timed.
// The memo is returned as it was opened, so nothing is stored.
void BM_MemoWindow(benchmark::State& state) {
    Running qrx;
    if (state.range(1)) qrx.StoreMemo("Two lines\nof memo");
    const bool close = state.range(0) == 1;
    for (auto _ : state) {
        if (close) state.PauseTiming();
        qrx.Click(qrx.program.frmMain.cmdMemo);
        if (close)
            state.ResumeTiming();
        else
            state.PauseTiming();
        qrx.Click(qrx.program.frmMemo.cmdReturn);
        if (!close) state.ResumeTiming();
    }
}
BENCHMARK(BM_MemoWindow)
    ->ArgNames({"close", "memo"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The memo changed by one character each time: closing stores it (a committed Update).
void BM_CloseMemoWindowStoringAChange(benchmark::State& state) {
    Running qrx;
    qrx.StoreMemo("Two lines\nof memo");
    bool type = true;
    for (auto _ : state) {
        state.PauseTiming();
        qrx.Click(qrx.program.frmMain.cmdMemo);
        qrx.Dispatch(type ? screen::CharEvent(U'x') : screen::KeyEvent(key::Delete));
        type = !type;
        state.ResumeTiming();
        qrx.Click(qrx.program.frmMemo.cmdReturn);
    }
}
BENCHMARK(BM_CloseMemoWindowStoringAChange)->Unit(benchmark::kMicrosecond);

// A memo of 16,384 characters in lines of 60 (CR LF included), the cursor in its middle:
// a character typed and Backspace in turn, each handled and painted.
void BM_KeyInAFullMemo(benchmark::State& state) {
    Running qrx;
    std::string text;
    while (text.size() < 16384) {
        std::string line(58, 'a' + static_cast<char>(text.size() / 60 % 26));
        line[10] = ' ';
        line[30] = ' ';
        text += line + "\r\n";
    }
    text.resize(16383);
    qrx.Click(qrx.program.frmMain.cmdMemo);
    auto& txtMemo = qrx.program.frmMemo.txtMemo;
    txtMemo.SetText(text);
    txtMemo.SetCursorPos(8000);
    bool type = true;
    for (auto _ : state) {
        qrx.Dispatch(type ? screen::CharEvent(U'x') : screen::KeyEvent(key::Backspace));
        type = !type;
    }
    if (txtMemo.Text().size() != 16383 && txtMemo.Text().size() != 16384)
        state.SkipWithError("the memo lost its length");
}
BENCHMARK(BM_KeyInAFullMemo)->Unit(benchmark::kMicrosecond);

// A paste that fills an empty memo: 256 lines of 62 characters, each line break CR LF as
// stored, 16,384 characters in all, handled and drawn once.
void BM_PasteAFullMemo(benchmark::State& state) {
    Running qrx;
    std::string text;
    for (int i = 0; i < 256; ++i) text += std::string(61, 'a' + i % 26) + ".\n";
    qrx.Click(qrx.program.frmMain.cmdMemo);
    auto& txtMemo = qrx.program.frmMemo.txtMemo;
    for (auto _ : state) {
        state.PauseTiming();
        txtMemo.SetText("");
        qrx.view.Paste(text);
        state.ResumeTiming();
        qrx.app.Run(qrx.program.frmMain.form);
    }
    if (txtMemo.Text().size() != 16384) state.SkipWithError("the paste did not fill the memo");
}
BENCHMARK(BM_PasteAFullMemo)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
