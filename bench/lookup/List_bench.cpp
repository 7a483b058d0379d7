// The list box on the headless view: a list window painted on opening (its rows set, the
// whole 80-by-25 screen rendered) and a Page Down handled and painted, over 3,000 and
// 1,000,000 rows of four cells made as they are shown. The cost does not grow with the
// rows: only the shown ones are asked for.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "lookup/screen/Application.h"
#include "lookup/screen/HeadlessView.h"
#include "lookup/screen/ListBox.h"

namespace {

struct BenchRows : screen::ListRows {
    std::size_t count;
    explicit BenchRows(std::size_t n) : count(n) {}
    std::size_t Count() const override { return count; }
    std::vector<std::string> Cells(std::size_t row) const override {
        return {std::to_string(row / 10) + "." + std::to_string(row % 10), std::to_string(row),
                "Saint Joseph", "Berrien"};
    }
};

struct ListWindow {
    screen::HeadlessView view;
    screen::Application app{view};
    screen::Form& form = app.AddForm("frmList", "List", 1, 2, 22, 76);
    screen::ListBox& list = form.AddListBox("lstRows", 1, 0, 19, 74, 0);
    ListWindow() {
        list.columns = {{"Miles", 7, true}, {"Zip", 5}, {"City", 28}, {"County", 0}};
        list.scrollBar = true;
        form.Show();
    }
};

void BM_ListOpened(benchmark::State& state) {
    ListWindow w;
    auto rows = std::make_shared<BenchRows>(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        w.list.SetRows(rows);
        w.view.Render(w.app);
    }
}
BENCHMARK(BM_ListOpened)->Arg(3000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_ListPageDown(benchmark::State& state) {
    ListWindow w;
    w.list.SetRows(std::make_shared<BenchRows>(static_cast<std::size_t>(state.range(0))));
    w.list.SetFocus();
    for (auto _ : state) {
        if (w.list.CurrentRow() + 1 >= w.list.RowCount()) w.list.SetCurrentRow(0);
        w.app.Dispatch(screen::KeyEvent(screen::key::PageDown));
        w.view.Render(w.app);
    }
}
BENCHMARK(BM_ListPageDown)->Arg(3000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
