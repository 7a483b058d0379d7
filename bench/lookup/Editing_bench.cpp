// An edit from its menu item to the painted window, its one commit included, on the headless
// view (see Running.h), at the real table's size and at a million rows; and a commit alone
// (one row of each of the three tables written in one transaction), to tell the edit's own
// work from the disk's. The edits work on a copy of the benchmark database in the folder
// QRX_BENCH_WORK (default: the system's temporary folder); on a memory file system such as
// /dev/shm the disk's syncs cost next to nothing, which leaves the edit's own work.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/DosName.h"
#include "bench/lookup/Running.h"
#include "zipdb/tables.h"

namespace {

using Clock = std::chrono::steady_clock;
using lookupbench::Running;

std::filesystem::path WorkFolder() {
    const char* given = std::getenv("QRX_BENCH_WORK");
    return given ? std::filesystem::path(given) : std::filesystem::temp_directory_path();
}

// A fresh copy of the benchmark database in a folder of its own, removed afterwards.
struct WorkingCopy {
    explicit WorkingCopy(int rows)
        : dir(WorkFolder() / ("qrx-editing-bench-" + std::to_string(rows))) {
        const auto folder = lookupbench::BenchDatabaseFolder(rows);
        std::filesystem::path source;
        {
            lookupbench::InFolder in(folder);
            source = std::filesystem::absolute(*base::FindFile("QRX.DBZ"));
        }
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::filesystem::copy_file(source, dir / "QRX.DBZ");
    }
    ~WorkingCopy() { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

// `prepare` sets the window up for the n-th edit (not timed).
void Edit(benchmark::State& state, int rows, const char* item,
          const std::function<void(Running&, std::size_t)>& prepare) {
    WorkingCopy copy(rows);
    Running qrx(copy.dir);
    qrx.Key(screen::key::PageDown);
    screen::MenuItem& menuItem = *qrx.program.frmMain.form.FindMenuItem(item);
    std::size_t n = 0;
    for (auto _ : state) {
        prepare(qrx, n++);
        const auto start = Clock::now();
        menuItem.Click();
        qrx.view.Render(qrx.app);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        qrx.program.engine.Idle();
        if (qrx.program.frmMain.txtStatus.Text() != "") state.SkipWithError("the edit failed");
    }
}

void Update(benchmark::State& state, int rows) {
    Edit(state, rows, "mnuEdit", [](Running& qrx, std::size_t n) {
        qrx.program.frmMain.txtNotes.SetText(n % 2 ? "odd" : "even");
    });
}

void Add(benchmark::State& state, int rows) {
    Edit(state, rows, "mnuAdd", [](Running& qrx, std::size_t n) {
        auto& f = qrx.program.frmMain;
        f.txtZipCode.SetText(std::to_string(90000 + n % 10000));
        f.txtNotes.SetText("added");
    });
}

void Delete(benchmark::State& state, int rows) {
    Edit(state, rows, "mnuConfirmDelete", [](Running&, std::size_t) {});
}

// A commit alone, as large as an Update's: the row shown, its TAXinfo and its MEMO row
// written again in one transaction.
void Commit(benchmark::State& state, int rows) {
    WorkingCopy copy(rows);
    Running qrx(copy.dir);
    qrx.program.frmMain.mnuEdit.Click();  // the zip code's TAXinfo and MEMO rows exist now
    auto& p = qrx.program;
    const std::vector<std::string> zip = {p.ZipRecord.ZipCode()};
    for (auto _ : state) {
        const auto start = Clock::now();
        zipdb::Transaction transaction(p.engine, {lookup::QRXInfo, lookup::TAXinfo, lookup::MEMO});
        p.engine.MoveToBookmark(lookup::QRXInfo, p.shownRow.Showing()->bookmark);
        p.engine.Update(lookup::QRXInfo, p.ZipRecord);
        p.engine.SeekEqual(lookup::TAXinfo, zip);
        p.engine.Update(lookup::TAXinfo, p.ExtraRecord);
        p.engine.SeekEqual(lookup::MEMO, zip);
        p.engine.Update(lookup::MEMO, p.MemoRecord);
        transaction.Commit();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        p.engine.Idle();
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::pair<const char*, void (*)(benchmark::State&, int)> edits[] = {
        {"Update", Update}, {"Add", Add}, {"Delete", Delete}, {"CommitAlone", Commit}};
    for (int rows : {lookupbench::kRealRows, 1000000}) {
        for (auto [name, edit] : edits) {
            const std::string title = std::string("Edit/") + name + "/" + std::to_string(rows);
            benchmark::RegisterBenchmark(title.c_str(), edit, rows)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
