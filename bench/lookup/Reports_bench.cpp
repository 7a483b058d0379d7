// The listings from the Enter that ends their prompt to the last line written to the file
// QRX_PRINTER names: the State Table for TX and the Area Code Table for 269. Headless (qrx's
// own work: the engine, the window following the printing, the printer) and in a
// pseudo-terminal of 80 by 25 (the real program, painting its window as it prints; timed
// until the file holds the whole report). Run on the shipped data with
//   QRX_BENCH_DB=run build/bin/lookup_reports_bench
// (run/ is made by scripts/run); without it on the synthetic database.

#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "bench/lookup/BenchDatabase.h"
#include "lookup/LookupProgram.h"
#include "lookup/screen/Application.h"
#include "lookup/screen/HeadlessView.h"

namespace {

namespace fs = std::filesystem;

struct Listing {
    const char* item;    // the menu item
    const char* keys;    // after Alt+R, the keys that choose it
    const char* prompt;  // a piece of its prompt, to know it is shown
    const char* answer;
};
constexpr Listing kStateTX{"mnuStateTableRpt", "e", "(Use the proper", "TX"};
// "a" first reaches St&ate-County Table, the second "a" the Area Code Table.
constexpr Listing kAreaCode269{"mnuReportsAreaCodeTable", "aa\r", "(ENTER Alone", "269"};

fs::path PrinterFile() {
    return fs::temp_directory_path() / ("qrx-bench-" + std::to_string(getpid()) + ".prn");
}

std::uintmax_t SizeOf(const fs::path& file) {
    std::error_code error;
    const auto size = fs::file_size(file, error);
    return error ? 0 : size;
}

void BM_ListingHeadless(benchmark::State& state, Listing listing) {
    lookupbench::InFolder in(lookupbench::BenchDatabaseFolder());
    const fs::path file = PrinterFile();
    setenv("QRX_PRINTER", file.c_str(), 1);
    screen::HeadlessView view;
    screen::Application app(view);
    lookup::LookupProgram program(app, "");
    lookup::BindCommands(program);
    app.Run(program.frmMain.form);
    screen::MenuItem& item = *program.frmMain.form.FindMenuItem(listing.item);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(file);
        view.TypeText(listing.answer);
        view.PressKey(screen::key::Enter);
        state.ResumeTiming();
        item.Click();
    }
    state.counters["bytes"] = static_cast<double>(SizeOf(file));
    fs::remove(file);
    unsetenv("QRX_PRINTER");
}
BENCHMARK_CAPTURE(BM_ListingHeadless, StateTX, kStateTX)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ListingHeadless, AreaCode269, kAreaCode269)->Unit(benchmark::kMillisecond);

// qrx on a fresh pseudo-terminal, printing to `file`; ended and reaped when destroyed. What
// it paints is read and dropped, as a terminal would take it.
class QrxTerminal {
public:
    QrxTerminal(const fs::path& folder, const fs::path& file) {
        const winsize screen{25, 80, 0, 0};
        pid_ = forkpty(&master_, nullptr, nullptr, &screen);
        if (pid_ < 0) throw std::runtime_error("forkpty failed");
        if (pid_ == 0) Exec(folder, file);
    }
    ~QrxTerminal() {
        kill(pid_, SIGTERM);
        Pump([] { return false; }, std::chrono::milliseconds(50));
        waitpid(pid_, nullptr, 0);
        close(master_);
    }

    void Type(const std::string& keys) {
        if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
            throw std::runtime_error("writing to the terminal failed");
    }
    // Takes what qrx paints until `done` holds (true) or nothing came for `quiet` (false).
    template <typename Done>
    bool Pump(Done done, std::chrono::milliseconds quiet = std::chrono::seconds(10)) {
        char buffer[16384];
        auto last = std::chrono::steady_clock::now();
        while (!done()) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 1) > 0) {
                const ssize_t n = read(master_, buffer, sizeof buffer);
                if (n <= 0) return false;
                painted_.append(buffer, static_cast<std::size_t>(n));
                if (painted_.size() > 1 << 20) painted_.erase(0, painted_.size() - 4096);
                last = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - last > quiet) {
                return false;
            }
        }
        return true;
    }
    // Takes what qrx paints until `text` has arrived since the last call.
    bool PumpUntilPainted(const std::string& text) {
        painted_.clear();
        return Pump([&] { return painted_.find(text) != std::string::npos; });
    }

private:
    [[noreturn]] static void Exec(const fs::path& folder, const fs::path& file) {
        if (chdir(folder.c_str()) == 0 && setenv("TERM", "xterm-256color", 1) == 0 &&
            setenv("QRX_PRINTER", file.c_str(), 1) == 0) {
            execl(QRX_BIN, "qrx", static_cast<char*>(nullptr));
        }
        _exit(127);
    }

    pid_t pid_ = -1;
    int master_ = -1;
    std::string painted_;
};

void BM_ListingInTerminal(benchmark::State& state, Listing listing) {
    const fs::path folder = lookupbench::BenchDatabaseFolder();
    const fs::path file = PrinterFile();
    fs::remove(file);
    QrxTerminal qrx(folder, file);
    qrx.PumpUntilPainted(lookupbench::ZipInCityOrder(folder));
    // Alt+R, the item, the answer; then Enter, timed until `done` holds.
    auto print = [&](auto done, std::chrono::milliseconds quiet) -> std::optional<double> {
        qrx.Type("\x1br");
        qrx.Type(listing.keys);
        if (!qrx.PumpUntilPainted(listing.prompt)) return std::nullopt;
        qrx.Type(listing.answer);
        const auto start = std::chrono::steady_clock::now();
        qrx.Type("\r");
        if (!qrx.Pump(done, quiet)) return std::nullopt;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // The first report, once qrx has painted nothing for a second, tells the size of one.
    print([] { return false; }, std::chrono::seconds(1));
    const std::uintmax_t reportSize = SizeOf(file);
    if (reportSize == 0) {
        state.SkipWithError("the listing printed nothing");
        return;
    }
    for (auto _ : state) {
        const std::uintmax_t whole = SizeOf(file) + reportSize;
        const auto seconds = print([&] { return SizeOf(file) == whole; }, std::chrono::seconds(10));
        if (!seconds) {
            state.SkipWithError("the report did not arrive whole");
            break;
        }
        state.SetIterationTime(*seconds);
    }
    state.counters["bytes"] = static_cast<double>(reportSize);
    fs::remove(file);
}
BENCHMARK_CAPTURE(BM_ListingInTerminal, StateTX, kStateTX)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_ListingInTerminal, AreaCode269, kAreaCode269)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
