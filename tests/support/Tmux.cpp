/*
 * Runs a program in a detached tmux server, types and clicks into it as a user would, and reads
 * back what its screen shows. The constructor starts the server on a socket name of its own; each
 * later operation is a separate tmux client, run through RunProcess and aimed at that socket and
 * the session "t". Sending keys does not wait for the program to react, so callers follow it with
 * WaitFor, WaitQuiet or WaitExit before they judge the screen. The destructor ends the server.
 */
#include "tests/support/Tmux.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "base/Trim.h"
#include "tests/support/Process.h"

namespace testsupport {

namespace {

// RunProcess uses execv, which does not search PATH, so the search is done here; the first
// executable match wins.
std::filesystem::path TmuxBinary() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        auto candidate = std::filesystem::path(dir) / "tmux";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    throw std::runtime_error("tmux is not installed");
}

// A quote inside the text closes the string, adds an escaped quote and opens it again: it's
// becomes 'it'\''s'.
std::string ShellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

TmuxSession::TmuxSession(const std::string& command, const std::filesystem::path& workDir,
                         int columns, int rows) {
    static std::mt19937_64 rng{std::random_device{}()};
    socket_ = "qrxtest-" + std::to_string(getpid()) + "-" + std::to_string(rng() % 1000000000);
    auto conf = std::filesystem::temp_directory_path() / (socket_ + ".conf");
    {
        std::ofstream f(conf);
        // remain-on-exit keeps the pane after the program ends, so its last screen and exit status
        // can still be read. With the status line off, the program gets every row asked for.
        f << "set -g remain-on-exit on\n"
             "set -g escape-time 0\n"
             "set -g status off\n"
             "set -g default-terminal screen-256color\n"
             "set -g history-limit 0\n";
    }
    // The command is shell text and may carry arguments, so only the folder is quoted. exec puts
    // the program in the shell's place, which makes its exit status the pane's.
    std::string shell = "cd " + ShellQuote(workDir.string()) + " && exec " + command;
    auto r = RunProcess(TmuxBinary(),
                        {"-L", socket_, "-f", conf.string(), "new-session", "-d", "-s", "t", "-x",
                         std::to_string(columns), "-y", std::to_string(rows), "sh", "-c", shell},
                        workDir);
    // The server reads the file while starting, so it can go now; removing it before the check
    // leaves nothing behind on failure.
    std::filesystem::remove(conf);
    if (r.exitStatus != 0) throw std::runtime_error("tmux new-session failed: " + r.err);
}

TmuxSession::~TmuxSession() { Tmux({"kill-server"}); }

// Returns standard output alone. The client's exit status and error text are dropped, so a failed
// command shows only in what is missing from the output.
std::string TmuxSession::Tmux(const std::vector<std::string>& args) const {
    std::vector<std::string> all = {"-L", socket_};
    all.insert(all.end(), args.begin(), args.end());
    return RunProcess(TmuxBinary(), all, std::filesystem::temp_directory_path()).out;
}

void TmuxSession::SendKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys", "-t", "t"};
    args.insert(args.end(), keys.begin(), keys.end());
    Tmux(args);
}

// With -l the text is typed letter by letter: "Enter" is five characters here, but a key press in
// SendKeys.
void TmuxSession::SendText(const std::string& text) { Tmux({"send-keys", "-t", "t", "-l", text}); }

void TmuxSession::MouseReport(int button, int row, int column) {
    // X10 mouse report: ESC [ M, then button, column and row, each plus 32 (cells from 1).
    auto hex = [](int v) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%02x", v & 0xff);
        return std::string(buf);
    };
    // Rows and columns count from 0 here, hence 33 instead of 32: a press in the top left cell
    // sends 20 21 21 after the prefix. Each value must fit one byte, so 222 is the last cell that
    // can be reported.
    Tmux({"send-keys", "-t", "t", "-H", "1b", "5b", "4d", hex(32 + button), hex(33 + column),
          hex(33 + row)});
}

void TmuxSession::Click(int row, int column) {
    MouseReport(0, row, column);  // press
    MouseReport(3, row, column);  // release
}

// A wheel turn is a single press report with no release.
void TmuxSession::Wheel(int row, int column, bool down) {
    MouseReport(down ? 65 : 64, row, column);
}

void TmuxSession::Resize(int columns, int rows) {
    Tmux({"resize-window", "-t", "t", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

// Captures the visible rows only, one line each, so the index in the result is the screen row
// counted from 0.
std::vector<std::string> TmuxSession::Screen() const {
    std::stringstream text(Tmux({"capture-pane", "-p", "-t", "t"}));
    std::vector<std::string> rows;
    std::string line;
    while (std::getline(text, line)) {
        rows.emplace_back(base::TrimTrailingBlanks(line));
    }
    return rows;
}

std::string TmuxSession::ScreenWithAttributes() const {
    return Tmux({"capture-pane", "-p", "-e", "-t", "t"});
}

std::string TmuxSession::Query(const std::string& format) const {
    // The line end is removed so that a format with no value compares as empty, which WaitExit
    // relies on.
    std::string value = Tmux({"display-message", "-p", "-t", "t", format});
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
}

// Joining the trimmed rows with line ends lets WaitFor look for text that spans rows, such as
// "QRX.DBZ\nstatus=1".
std::string TmuxSession::ScreenText() const {
    std::string out;
    for (const auto& row : Screen()) out += row + "\n";
    return out;
}

// Looks at least once, even with a zero timeout. Text already on the screen counts as a match.
bool TmuxSession::WaitFor(const std::string& text, std::chrono::milliseconds timeout) const {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        if (ScreenText().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

// Returns once the screen has stayed the same for `quiet`, and also, without telling the caller,
// when the timeout runs out.
void TmuxSession::WaitQuiet(std::chrono::milliseconds quiet,
                            std::chrono::milliseconds timeout) const {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string last = ScreenText();
    auto stableSince = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::string now = ScreenText();
        if (now != last) {
            last = now;
            stableSince = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - stableSince >= quiet) {
            return;
        }
    }
}

// Needs an interactive shell with job control in the session, with the program running in its
// foreground. The result holds the terminal modes the shell sees, such as "echo icanon", with a
// minus before a mode that is off. It is empty when the stop or the modes line never shows, and
// then the program is not continued.
std::string TmuxSession::StopAndContinue(const std::function<void()>& whileStopped) {
    SendKeys({"C-z"});
    if (!WaitFor("Stopped")) return "";
    SendText(
        "echo \"modes=$(stty -a | tr ' ' '\\n' | grep -x -e '-*echo' -e '-*icanon' | sort | "
        "tr '\\n' ' ')\"");
    SendKeys({"Enter"});
    // The line the shell wrote, not the command typed.
    std::string shown;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (shown.empty() && std::chrono::steady_clock::now() < deadline) {
        for (const std::string& row : Screen())
            if (row.rfind("modes=", 0) == 0) shown = row.substr(6);
        if (shown.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (shown.empty()) return "";
    // Runs while the program is stopped and the shell holds the terminal. The fg that follows is
    // not waited for, so the program may not have redrawn on return.
    if (whileStopped) whileStopped();
    SendText("fg");
    SendKeys({"Enter"});
    return shown;
}

bool TmuxSession::Exited() const {
    return Tmux({"display-message", "-p", "-t", "t", "#{pane_dead}"}).rfind("1", 0) == 0;
}

int TmuxSession::ExitStatus() const {
    // atoi turns an empty answer into 0, so a status not yet recorded looks like success; call
    // this after WaitExit has returned true.
    return std::atoi(Tmux({"display-message", "-p", "-t", "t", "#{pane_dead_status}"}).c_str());
}

bool TmuxSession::WaitExit(std::chrono::milliseconds timeout) const {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    auto nudged = Clock::now();
    bool dead = false;
    do {
        // tmux may mark the pane dead before it has recorded the status: wait for both, then
        // for the screen to settle, so that ExitStatus and Screen see the program's end.
        if (Exited()) {
            if (!Query("#{pane_dead_status}").empty()) {
                WaitQuiet(std::chrono::milliseconds(50));
                return true;
            }
            // On a loaded machine tmux now and then misses the SIGCHLD of a program's end and
            // leaves it a zombie, without a status, until another child of the server ends.
            // A SIGCHLD sent to the server makes it collect the status.
            if (!dead) {
                // The first sight of a dead pane only starts the clock, since the status normally
                // follows by itself. Later signals are more than 200 ms apart.
                dead = true;
                nudged = Clock::now();
            } else if (Clock::now() - nudged > std::chrono::milliseconds(200)) {
                const std::string server = Query("#{pid}");
                if (!server.empty()) kill(static_cast<pid_t>(std::stol(server)), SIGCHLD);
                nudged = Clock::now();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (Clock::now() < deadline);
    return false;
}

}  // namespace testsupport
