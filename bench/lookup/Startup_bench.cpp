// qrx in a pseudo-terminal of 80 by 25 on the benchmark database: from exec to the first
// record painted (timed until its zip code arrives on the terminal), a key handled and
// painted (End and Home in turn, timed until the other end's zip code arrives), and its
// resident memory at first paint and at its peak after paging through 500 records. Also the
// start-up alone on the headless view. The first paint is also timed on a synthetic
// QRX.DBZ of 1,000,000 rows (made once, in about half a minute), to show that start-up does
// not grow with the file.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "bench/lookup/BenchDatabase.h"
#include "lookup/LookupProgram.h"
#include "lookup/screen/Application.h"
#include "lookup/screen/HeadlessView.h"
#include "zipdb/tables.h"

namespace {

// A kB figure of /proc/<pid>/status ("VmRSS", "VmHWM").
long StatusKb(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
    }
    return -1;
}

// qrx on the slave side of a fresh pseudo-terminal; killed and reaped when destroyed.
class QrxInPty {
public:
    explicit QrxInPty(const std::filesystem::path& folder) {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ < 0) throw std::runtime_error("forkpty failed");
        if (pid_ == 0) {
            if (chdir(folder.c_str()) != 0) _exit(127);
            setenv("TERM", "xterm-256color", 1);
            execl(QRX_BIN, "qrx", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~QrxInPty() {
        kill(pid_, SIGTERM);
        Drain(std::chrono::milliseconds(50));
        int status = 0;
        waitpid(pid_, &status, 0);
        close(master_);
    }
    pid_t Pid() const { return pid_; }

    // Reads the terminal until `marker` has arrived; false on end of output.
    bool WaitFor(const std::string& marker) {
        std::string seen;
        char buf[8192];
        while (seen.find(marker) == std::string::npos) {
            ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) return false;
            seen.append(buf, static_cast<std::size_t>(n));
        }
        return true;
    }
    void Send(const std::string& bytes) {
        if (write(master_, bytes.data(), bytes.size()) < 0) throw std::runtime_error("write");
    }
    // Reads until the terminal has been quiet for `quiet`.
    void Drain(std::chrono::milliseconds quiet) {
        pollfd p{master_, POLLIN, 0};
        char buf[8192];
        while (poll(&p, 1, static_cast<int>(quiet.count())) > 0) {
            if (read(master_, buf, sizeof buf) <= 0) break;
        }
    }

private:
    pid_t pid_ = -1;
    int master_ = -1;
};

std::filesystem::path FolderOf(benchmark::State& state) {
    return lookupbench::BenchDatabaseFolder(int(state.range(0)));
}

void BM_ExecToFirstRecordPainted(benchmark::State& state) {
    auto folder = FolderOf(state);
    std::string marker = lookupbench::ZipInCityOrder(folder);
    {
        QrxInPty warmUp(folder);
        warmUp.WaitFor(marker);
    }  // creates the companion files once
    long rssKb = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        QrxInPty qrx(folder);
        if (!qrx.WaitFor(marker)) {
            state.SkipWithError("qrx ended before painting its first record");
            break;
        }
        auto painted = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(painted - start).count());
        rssKb = StatusKb(qrx.Pid(), "VmRSS");
    }
    state.counters["rss_first_paint_MB"] = rssKb / 1024.0;
}
BENCHMARK(BM_ExecToFirstRecordPainted)
    ->Arg(41490)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(5);

// The same start-up inside one process on the headless view, without exec and terminal: the
// share of the figure above that is qrx's own work (opening the tables, the first record).
void BM_StartUpHeadless(benchmark::State& state) {
    auto folder = FolderOf(state);
    auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    for (auto _ : state) {
        screen::HeadlessView view;
        screen::Application app(view);
        lookup::LookupProgram program(app, "");
        lookup::BindCommands(program);
        app.Run(program.frmMain.form);
        benchmark::DoNotOptimize(program.ZipRecord);
    }
    std::filesystem::current_path(previous);
}
BENCHMARK(BM_StartUpHeadless)->Arg(41490)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_HomeEndInTerminal(benchmark::State& state) {
    auto folder = lookupbench::BenchDatabaseFolder();
    const std::string first = lookupbench::ZipInCityOrder(folder);
    const std::string last = lookupbench::ZipInCityOrder(folder, true);
    if (first == last) {
        state.SkipWithError("first and last record share their zip code");
        return;
    }
    QrxInPty qrx(folder);
    qrx.WaitFor(first);
    bool toEnd = true;
    for (auto _ : state) {
        qrx.Send(toEnd ? "\x1bOF" : "\x1bOH");  // End, Home (xterm keypad mode)
        if (!qrx.WaitFor(toEnd ? last : first)) {
            state.SkipWithError("qrx ended");
            break;
        }
        toEnd = !toEnd;
    }
}
BENCHMARK(BM_HomeEndInTerminal)->Unit(benchmark::kMicrosecond);

void BM_PeakMemoryAfterPaging(benchmark::State& state) {
    auto folder = lookupbench::BenchDatabaseFolder();
    std::string marker = lookupbench::ZipInCityOrder(folder);
    long peakKb = 0;
    for (auto _ : state) {
        QrxInPty qrx(folder);
        qrx.WaitFor(marker);
        std::string keys;
        for (int i = 0; i < 500; ++i) keys += "\x1b[6~";  // Page Down
        keys += "\x1bOF";                                 // End
        qrx.Send(keys);
        qrx.Drain(std::chrono::milliseconds(300));
        peakKb = StatusKb(qrx.Pid(), "VmHWM");
    }
    state.counters["peak_rss_MB"] = peakKb / 1024.0;
}
BENCHMARK(BM_PeakMemoryAfterPaging)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
