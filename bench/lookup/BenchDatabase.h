#pragma once
// The database the lookup benchmarks run on: the folder named by QRX_BENCH_DB (for example
// the run/ folder that qrxgen filled from the real data), or else a synthetic QRX.DBZ of
// 41,490 rows, the size of the real table, made once through the engine and kept.

#include <filesystem>
#include <string>

#include "tests/support/Process.h"

namespace lookupbench {

constexpr int kRealRows = 41490;  // the size of the real table

// A folder holding QRX.DBZ (and whatever companion files qrx made there earlier): of the
// real size, QRX_BENCH_DB when it is set; of any other size, always synthetic (made once,
// about half a minute for a million rows).
std::filesystem::path BenchDatabaseFolder(int rows = kRealRows);

// The zip code as qrx shows it (first 5 characters) of the first record in City order, which
// qrx paints first, or of the last one.
std::string ZipInCityOrder(const std::filesystem::path& folder, bool last = false);

// A fresh temporary folder holding a copy of the benchmark folder's QRX.DBZ (and nothing
// else), for benchmarks that write; removed with its content when it goes.
class ScratchFolder {
public:
    ScratchFolder();
    const std::filesystem::path& Path() const { return dir_.Path(); }

private:
    testsupport::TempDir dir_;
};

// Makes `dir` the current directory while it lives, and goes back on every way out.
struct InFolder {
    explicit InFolder(const std::filesystem::path& dir)
        : previous(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~InFolder() { std::filesystem::current_path(previous); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;
    std::filesystem::path previous;
};

}  // namespace lookupbench
