// The cost of the printer side of a listing: records in, lines laid out and written, one job
// per run. The engine's walk is not here; these figures are what the printer adds to it.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lookup/print/Listings.h"
#include "lookup/print/PrintJob.h"

namespace {

struct Row {
    zipdb::ZipRecord zip;
    zipdb::ExtraRecord extra;
};

// `count` records of one state in City order: three zip codes a city, every tenth with
// notes, every fifth with a user field.
std::vector<Row> Rows(int count, std::string_view areaCode) {
    std::vector<Row> rows(count);
    for (int i = 0; i < count; ++i) {
        Row& r = rows[i];
        const std::string city = "City " + std::to_string(10000 + i / 3);
        r.zip.SetZipCode(std::to_string(75000 + i));
        r.zip.SetState("TX");
        r.zip.SetArea(city + " Station");
        r.zip.SetCity(city);
        r.zip.SetCounty("County " + std::to_string(i / 40));
        r.zip.SetAreaCode(areaCode);
        if (i % 10 == 0) r.extra.SetNotes("Seasonal office, closed in winter");
        if (i % 5 == 0) r.extra.SetTaxNum("8.25% sales tax");
    }
    return rows;
}

// A file of the benchmark's own, removed afterwards.
struct TempFile {
    TempFile()
        : path(std::filesystem::temp_directory_path() /
               ("qrx-print-bench-" + std::to_string(getpid()) + ".prn")) {}
    ~TempFile() { std::filesystem::remove(path); }
    std::filesystem::path path;
};

void StateTable(print::Printer& printer, const std::vector<Row>& rows) {
    print::StateTable table(printer, "TX");
    table.PrintHeader();
    for (const Row& r : rows) table.PrintRecord(r.zip, r.extra);
    table.PrintEnd();
}

void AreaCodeTable(print::Printer& printer, const std::vector<Row>& rows) {
    print::AreaCodeTable table(printer, "269", print::Today());
    table.PrintHeader();
    for (const Row& r : rows) table.PrintRecord(r.zip);
    table.PrintEnd();
}

void BM_StateTableLayout(benchmark::State& state) {
    const std::vector<Row> rows = Rows(2600, "512");
    for (auto _ : state) {
        print::PrintedLines printer;
        StateTable(printer, rows);
        benchmark::DoNotOptimize(printer.Lines().data());
    }
    state.SetItemsProcessed(state.iterations() * rows.size());
}
BENCHMARK(BM_StateTableLayout)->Unit(benchmark::kMillisecond);

// One report per run, appended to a file made anew for each.
template <typename Report>
void ToFile(benchmark::State& state, const std::vector<Row>& rows, Report report) {
    TempFile file;
    for (auto _ : state) {
        std::filesystem::remove(file.path);
        print::PrintJob job(print::DestinationFor(file.path.string()));
        report(job, rows);
        job.Finish();
    }
    state.SetItemsProcessed(state.iterations() * rows.size());
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file.path));
}

void BM_StateTableToFile(benchmark::State& state) { ToFile(state, Rows(2600, "512"), StateTable); }
BENCHMARK(BM_StateTableToFile)->Unit(benchmark::kMillisecond);

// A command as the job: fork, exec and the wait for its end are part of every report.
void BM_StateTableToCommand(benchmark::State& state) {
    const std::vector<Row> rows = Rows(2600, "512");
    TempFile file;
    for (auto _ : state) {
        print::PrintJob job(print::DestinationFor("|dd status=none of=" + file.path.string()));
        StateTable(job, rows);
        job.Finish();
    }
    state.SetItemsProcessed(state.iterations() * rows.size());
}
BENCHMARK(BM_StateTableToCommand)->Unit(benchmark::kMillisecond);

void BM_AreaCodeTableToFile(benchmark::State& state) {
    ToFile(state, Rows(300, "269"), AreaCodeTable);
}
BENCHMARK(BM_AreaCodeTableToFile)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
