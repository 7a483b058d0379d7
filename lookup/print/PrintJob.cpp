/*
 * Carries a report to a file or to a command's input and turns what goes wrong into a PrintError.
 * The first PutLine opens the destination; lines then gather in buffer_ until Flush writes them,
 * waiting in WaitForRoom when the destination is full. Finish writes the rest and closes; for a
 * command it also waits for the end and judges the exit status and what was left unread. Fail and
 * Stop both record a message, call Release and throw, so a later PutLine or Finish reports the
 * failure again. runningSession and beforeJob exist once per process: one command job at a time.
 */
#include "lookup/print/PrintJob.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "base/DosName.h"
#include "base/SafeText.h"
#include "base/Spawn.h"
#include "base/Utf8.h"
#include "lookup/print/PrintError.h"

namespace print {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Lines are gathered up to this size and then written at once.
constexpr std::size_t kBufferSize = 64 * 1024;
// While the command's input is full, its end is looked for this often.
constexpr milliseconds kWatchSlice{10};
// How much of the command's messages the error shows: the last line, this many characters.
constexpr std::size_t kMessageChars = 200;

// The signals that end the program from outside while a command runs: the command's session
// is killed first (no half report queued), then the signal does what it did before.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
// Read inside the signal handler, hence volatile sig_atomic_t. The number is the command's process
// id and also that of its session's group, which kill takes negated.
volatile std::sig_atomic_t runningSession = 0;  // the command's session, or 0
struct sigaction beforeJob[std::size(kEndingSignals)];

void KillJobAndPassOn(int signal) {
    if (const pid_t session = runningSession; session > 0) kill(-session, SIGKILL);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
        const struct sigaction& before = beforeJob[i];
        if (kEndingSignals[i] != signal || (before.sa_flags & SA_SIGINFO) != 0) continue;
        if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
            before.sa_handler(signal);  // the terminal view's: gives the terminal back, ends
            return;
        }
    }
    // The signal is blocked while its own handler runs, so the raised one stays pending and takes
    // the default action once this function returns.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The signals above, blocked for the scope: the command's start and its recording in
// runningSession are one step for them.
class BlockEndingSignals {
public:
    // The old mask is kept rather than the signals simply unblocked, so what the caller had
    // blocked stays blocked. A signal arriving within the scope is held back until the destructor
    // restores the mask.
    BlockEndingSignals() {
        sigset_t set;
        sigemptyset(&set);
        for (int signal : kEndingSignals) sigaddset(&set, signal);
        sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~BlockEndingSignals() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
    BlockEndingSignals(const BlockEndingSignals&) = delete;
    BlockEndingSignals& operator=(const BlockEndingSignals&) = delete;

private:
    sigset_t old_;
};

// Why the default QRX.PRN is not printed to: what it is instead of a regular file of the
// user's own.
std::string NotOwnFile(const std::string& what) {
    return "it is " + what + ", not a regular file of your own";
}

// The whole value must be a positive number: "1500" gives 1500 ms, while "30s", "0", "-5" and a
// number too big for long long (errno is set) all give the default.
milliseconds LimitSetting(const char* name, milliseconds byDefault) {
    if (const char* value = std::getenv(name)) {
        char* end = nullptr;
        errno = 0;
        const long long ms = std::strtoll(value, &end, 10);
        if (*value != '\0' && *end == '\0' && errno == 0 && ms > 0) return milliseconds(ms);
    }
    return byDefault;
}

// Whole seconds are shown as such: 30000 gives "30 seconds", 1000 "1 second", 1500 "1500 ms".
std::string Describe(milliseconds limit) {
    const auto ms = limit.count();
    if (ms % 1000 != 0) return std::to_string(ms) + " ms";
    return std::to_string(ms / 1000) + (ms == 1000 ? " second" : " seconds");
}

}  // namespace

// The empty setting asks again with "|lp", which takes the command branch below, so the recursion
// is one level deep and errors name "|lp" as if the user had set it.
Destination DestinationFor(std::string_view setting) {
    if (setting.empty()) {
        if (OnPath("lp") && LpHasDefaultDestination()) return DestinationFor("|lp");
        return {Destination::Kind::File, "QRX.PRN", {}, base::PathFor("QRX.PRN"), true};
    }
    if (setting.front() == '|') {
        return {Destination::Kind::Command,
                std::string(setting),
                base::SplitAtBlanks(setting.substr(1)),
                {},
                false};
    }
    return {
        Destination::Kind::File, std::string(setting), {}, std::filesystem::path(setting), false};
}

Destination PrinterDestination() {
    const char* setting = std::getenv("QRX_PRINTER");
    return DestinationFor(setting ? setting : "");
}

bool OnPath(std::string_view program) {
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "/bin:/usr/bin";  // exec's own default
    for (;;) {
        const std::size_t colon = folders.find(':');
        std::string folder(folders.substr(0, colon));
        // An empty entry in PATH, as between two colons, means the current folder.
        if (folder.empty()) folder = ".";
        const std::string file = folder + "/" + std::string(program);
        struct stat st {};
        if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(file.c_str(), X_OK) == 0) {
            return true;
        }
        if (colon == std::string_view::npos) return false;
        folders.remove_prefix(colon + 1);
    }
}

// Every doubtful outcome returns true: no descriptor, no lpstat, no answer in time, a bad exit
// status or empty output.
bool LpHasDefaultDestination() {
    // lpstat's answer is read, not shown: in the C locale, whatever the user's language.
    base::UniqueFd answer(memfd_create("qrx-lpstat", MFD_CLOEXEC));
    base::UniqueFd nothing(open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (!answer || !nothing) return true;
    base::SpawnOptions options;
    options.input = nothing.Get();
    options.output = options.error = answer.Get();
    options.searchPath = true;
    options.ownSession = true;
    options.environment = {"LC_ALL=C"};
    pid_t pid = -1;
    try {
        pid = base::Spawn("lpstat", {"lpstat", "-d"}, options);
    } catch (const std::system_error&) {
        return true;
    }
    const auto deadline = steady_clock::now() + PrinterTimeLimit();
    std::chrono::microseconds pause{100};
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        // Too late, or the child can't be waited for. After the kill it is reaped only when it was
        // still running (r is 0), so that no zombie stays behind.
        if ((r < 0 && errno != EINTR) || steady_clock::now() >= deadline) {
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            while (r == 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return true;
        }
        std::this_thread::sleep_for(pause);
        // The pause doubles from 100 microseconds up to 10 ms, so a quick answer costs little
        // delay and a slow one little work.
        pause = std::min<std::chrono::microseconds>(pause * 2, kWatchSlice);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return true;
    char text[256] = {};
    // Reading at offset 0 does not depend on the file offset, which lpstat's writes may have moved
    // to the end.
    const ssize_t n = pread(answer.Get(), text, sizeof text - 1, 0);
    return n <= 0 || std::string_view(text, std::size_t(n)).find("no system default destination") ==
                         std::string_view::npos;
}

milliseconds PrinterTimeLimit() {
    return LimitSetting("QRX_PRINTER_TIMEOUT_MS", kPrinterTimeLimit);
}

milliseconds PrinterJobLimit() {
    return LimitSetting("QRX_PRINTER_JOB_TIMEOUT_MS", kPrinterJobLimit);
}

PrintJob::PrintJob(Destination destination, PrinterLimits limits)
    : destination_(std::move(destination)), limits_(limits) {}

PrintJob::~PrintJob() { Release(); }

// After a failure each further line throws the same message again; the destination is not opened a
// second time.
void PrintJob::PutLine(std::string_view line) {
    if (state_ == State::Failed) throw PrintError(failure_);
    if (state_ == State::Finished)
        throw std::logic_error("a line printed after the end of its job");
    if (state_ == State::Idle) Start();
    buffer_ += line;
    buffer_ += '\n';
    // The size is tested after the line is added, so the buffer can pass the limit by part of a
    // line; Start reserves a little more than the limit for that.
    if (buffer_.size() >= kBufferSize) Flush();
}

void PrintJob::Finish() {
    if (state_ == State::Failed) throw PrintError(failure_);
    if (state_ != State::Open) {  // no line: no job
        state_ = State::Finished;
        return;
    }
    Flush();
    if (destination_.kind == Destination::Kind::File) {
        // A delayed write error may show up only at close, so its result counts. EINTR does not:
        // Linux has given up the descriptor by then.
        if (close(out_.Release()) != 0 && errno != EINTR) Fail(std::strerror(errno));
    } else {
        out_ = base::UniqueFd();  // the command sees the end of the report
        WaitForEnd();
        std::string why = EndOfCommand();
        int unread = 0;
        // A clean exit status is not enough. unread_ still holds the pipe open, so the bytes left
        // in it can be counted: with 1500 written, 1500 unread means nothing was read, and 500
        // unread means that part of the report was lost.
        if (why.empty() && ioctl(unread_.Get(), FIONREAD, &unread) == 0 && unread > 0) {
            why = CommandName() + " ended without reading " +
                  (std::size_t(unread) == written_ ? "the report" : "all of the report");
        }
        if (!why.empty()) Fail(why);
    }
    state_ = State::Finished;
    Release();
}

// Unlike Fail, this throws PrintStopped; a later PutLine or Finish, however, throws PrintError
// with the message stored here.
void PrintJob::Stop() {
    state_ = State::Failed;
    failure_ = "Could not print to \"" + destination_.name + "\": printing was stopped";
    Release();
    throw PrintStopped();
}

// SIGPIPE is ignored before the destination is opened, so a write without a reader returns EPIPE
// to Flush. The old action is marked for restoring only if the change succeeded.
void PrintJob::Start() {
    state_ = State::Open;
    started_ = steady_clock::now();
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    pipeIgnored_ = sigaction(SIGPIPE, &ignore, &oldPipe_) == 0;
    buffer_.reserve(kBufferSize + 256);
    if (destination_.kind == Destination::Kind::Command) {
        StartCommand();
    } else {
        OpenFile();
    }
}

void PrintJob::OpenFile() {
    // Not blocking: a FIFO nobody reads fails at once, a busy device is waited for with the
    // time limit instead of for ever.
    constexpr int kFlags = O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
    const char* path = destination_.file.c_str();
    // O_NOFOLLOW makes a symbolic link fail with ELOOP, which the next step relies on to tell a
    // link from other failures. O_APPEND keeps what the file already holds.
    out_ = base::UniqueFd(open(path, kFlags | O_CREAT | O_NOFOLLOW, 0666));
    if (!out_ && errno == ELOOP && !destination_.byDefault) {
        // A link the setting names is followed to a device or a FIFO (/dev/lp0 may be one),
        // never to a file, and nothing is created through it.
        out_ = base::UniqueFd(open(path, kFlags));
        // The type is read from the open descriptor, not from the path, so it is that of the very
        // object the report would go to.
        struct stat st {};
        if (out_ && fstat(out_.Get(), &st) == 0 && !S_ISCHR(st.st_mode) && !S_ISBLK(st.st_mode) &&
            !S_ISFIFO(st.st_mode)) {
            Fail("it is a symbolic link; only a link to a device or a FIFO is followed");
        }
    }
    if (!out_) {
        // Saved at once, since building the messages below may change errno.
        const int error = errno;
        if (destination_.byDefault) {
            if (error == ELOOP) Fail(NotOwnFile("a symbolic link"));
            if (error == EISDIR) Fail(NotOwnFile("a folder"));
            if (error == ENXIO) Fail(NotOwnFile("a FIFO"));
        }
        Fail(error == ENXIO ? "nothing reads from it" : std::strerror(error));
    }
    if (!destination_.byDefault) return;
    struct stat st {};
    if (fstat(out_.Get(), &st) != 0) Fail(std::strerror(errno));
    // A FIFO without a reader has already failed above with ENXIO; this catches one that has a
    // reader.
    if (S_ISFIFO(st.st_mode)) Fail(NotOwnFile("a FIFO"));
    if (!S_ISREG(st.st_mode)) Fail(NotOwnFile("a device"));
    if (st.st_uid != geteuid()) Fail(NotOwnFile("another user's file"));
}

void PrintJob::StartCommand() {
    // This check must come first: CommandName takes the first word and needs one to be there.
    if (destination_.command.empty()) Fail("no command follows the \"|\"");
    // A file in memory instead of a pipe: the command can write many messages without blocking,
    // though nobody reads them until it has ended.
    messages_ = base::UniqueFd(memfd_create("qrx-printer-messages", MFD_CLOEXEC));
    if (!messages_) Fail(std::strerror(errno));
    int input[2];
    // Close-on-exec matters for the write end: a command that inherited it would hold its own
    // input open and never see the end of the report.
    if (pipe2(input, O_CLOEXEC) != 0) Fail(std::strerror(errno));
    unread_ = base::UniqueFd(input[0]);
    out_ = base::UniqueFd(input[1]);

    struct sigaction passOn {};
    passOn.sa_handler = KillJobAndPassOn;
    sigemptyset(&passOn.sa_mask);
    // Held until the function is left, also by Fail: a signal arriving after the spawn is
    // delivered once runningSession is set, and one during a failure once Release has put the old
    // handlers back.
    BlockEndingSignals blocked;
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
        sigaction(kEndingSignals[i], nullptr, &beforeJob[i]);
        // An ignored signal (SIGHUP under nohup) stays ignored: it ends nothing.
        if (beforeJob[i].sa_handler != SIG_IGN || (beforeJob[i].sa_flags & SA_SIGINFO) != 0) {
            sigaction(kEndingSignals[i], &passOn, nullptr);
        }
    }
    // Set before the spawn, so that Release restores the handlers even when the command can't be
    // run.
    signalsWatched_ = true;
    // A session of its own: the command can never touch the program's terminal (its output
    // goes to messages_), and a kill reaches everything it started.
    base::SpawnOptions options;
    options.input = unread_.Get();
    options.output = options.error = messages_.Get();
    options.searchPath = true;
    options.ownSession = true;
    try {
        pid_ = base::Spawn(CommandName(), destination_.command, options);
    } catch (const std::system_error& e) {
        Fail("cannot run " + CommandName() + ": " + std::strerror(e.code().value()));
    }
    runningSession = pid_;
    // Only the write end becomes non-blocking. The two ends of a pipe have separate flags, so the
    // command's reads still block as it expects.
    fcntl(out_.Get(), F_SETFL, fcntl(out_.Get(), F_GETFL) | O_NONBLOCK);
}

// A write may take only part of the buffer; done moves on by what was taken and the rest is tried
// again. written_ grows along, for Finish to compare with the unread bytes.
void PrintJob::Flush() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = write(out_.Get(), buffer_.data() + done, buffer_.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            written_ += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            WaitForRoom();
        } else if (n < 0 && errno == EPIPE) {
            Fail(destination_.kind == Destination::Kind::Command
                     ? CommandName() + " ended without reading the report"
                     : "nothing reads from it any more");
        } else {
            Fail(n < 0 ? std::strerror(errno) : "nothing could be written");
        }
    }
    buffer_.clear();
}

// The deadline starts anew with each call, so it measures time without progress; the whole-job
// limit is checked apart, in Waiting.
void PrintJob::WaitForRoom() {
    const bool command = destination_.kind == Destination::Kind::Command;
    const auto deadline = steady_clock::now() + limits_.noProgress;
    for (;;) {
        Waiting();
        // As unread_ keeps the pipe open, a command that has ended causes no EPIPE; its full pipe
        // would look merely busy until the deadline.
        if (command && ChildEnded()) {
            const std::string why = EndOfCommand();
            Fail(why.empty() ? CommandName() + " ended without reading the report" : why);
        }
        const auto now = steady_clock::now();
        if (now >= deadline) {
            Fail((command ? CommandName() + " read" : std::string("it took")) + " nothing for " +
                 Describe(limits_.noProgress) + " and was given up");
        }
        // Rounded up, so that a remainder of 0.4 ms waits 1 ms instead of polling with 0 in a busy
        // loop. With 25 ms left, the 10 ms slice applies.
        const milliseconds wait =
            std::min(std::chrono::ceil<milliseconds>(deadline - now), kWatchSlice);
        pollfd ready{out_.Get(), POLLOUT, 0};
        const int r = poll(&ready, 1, static_cast<int>(wait.count()));
        if (r > 0) return;  // room, or an error the next write reports
        if (r < 0 && errno != EINTR) Fail(std::strerror(errno));
    }
}

// Needs out_ closed beforehand, or a command that reads to the end of its input would wait until
// the limit.
void PrintJob::WaitForEnd() {
    const auto deadline = steady_clock::now() + limits_.noProgress;
    std::chrono::microseconds pause{100};
    while (!ChildEnded()) {
        Waiting();
        const auto now = steady_clock::now();
        if (now >= deadline) {
            Fail(CommandName() + " did not end within " + Describe(limits_.noProgress) +
                 " after the report and was stopped");
        }
        std::this_thread::sleep_for(std::min<steady_clock::duration>(pause, deadline - now));
        pause = std::min<std::chrono::microseconds>(pause * 2, kWatchSlice);
    }
}

// Once reaped, the process id may be given to another process, so reaped_ keeps both this method
// and Release from using it again.
bool PrintJob::ChildEnded() {
    if (reaped_) return true;
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid_, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return false;
    reaped_ = true;
    // Status 0 reads as a normal exit with code 0, so EndOfCommand finds no failure.
    status_ = r == pid_ ? status : 0;  // reaped elsewhere (SIGCHLD ignored): nothing known
    return true;
}

std::string PrintJob::CommandName() const { return destination_.command.front(); }

std::string PrintJob::CommandOutputTail() const {
    struct stat st {};
    if (!messages_ || fstat(messages_.Get(), &st) != 0 || st.st_size == 0) return "";
    // A UTF-8 character takes at most 4 bytes, so 800 bytes hold at least 200 characters. Of 3000
    // bytes of messages, those from offset 2200 on are read.
    std::string tail(static_cast<std::size_t>(std::min<off_t>(st.st_size, 4 * kMessageChars)),
                     '\0');
    const ssize_t n =
        pread(messages_.Get(), tail.data(), tail.size(), st.st_size - off_t(tail.size()));
    tail.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    // Trailing line ends go first, or the text after the last newline would be empty: "a\nb\n"
    // gives "b".
    while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r' || tail.back() == ' ')) {
        tail.pop_back();
    }
    const std::size_t lineStart = tail.find_last_of('\n');
    if (lineStart != std::string::npos) tail.erase(0, lineStart + 1);
    return base::SafeText(base::utf8::FirstChars(tail, kMessageChars));
}

// Valid once ChildEnded has returned true, as status_ is 0 until then and would read as success. A
// failure looks like "lp exited with status 1: " and the last message line.
std::string PrintJob::EndOfCommand() const {
    std::string why;
    if (WIFSIGNALED(status_)) {
        const int signal = WTERMSIG(status_);
        why = CommandName() + " was killed by signal " + std::to_string(signal) + " (" +
              strsignal(signal) + ")";
    } else if (WIFEXITED(status_) && WEXITSTATUS(status_) != 0) {
        why = CommandName() + " exited with status " + std::to_string(WEXITSTATUS(status_));
    } else {
        return "";
    }
    const std::string tail = CommandOutputTail();
    return tail.empty() ? why : why + ": " + tail;
}

// Does not return when the hook asks to stop or the job's time is up: Stop and Fail throw through
// the wait loop that called it.
void PrintJob::Waiting() {
    if (whileWaiting_ && whileWaiting_()) Stop();
    if (steady_clock::now() - started_ >= limits_.wholeJob) {
        Fail((destination_.kind == Destination::Kind::Command ? CommandName() : std::string("it")) +
             " was not done with the report within " + Describe(limits_.wholeJob) +
             " and was given up");
    }
}

// The message is complete before Release closes the descriptors and is kept in failure_ for later
// calls.
void PrintJob::Fail(const std::string& reason) {
    state_ = State::Failed;
    failure_ = "Could not print to \"" + destination_.name + "\": " + reason;
    if (!failure_.ends_with('.')) failure_ += '.';
    failure_ += kChooseThePrinter;
    Release();
    throw PrintError(failure_);
}

// May run more than once, as after Fail and again in the destructor: each step is guarded by a
// flag or leaves an empty descriptor.
void PrintJob::Release() noexcept {
    // Cleared before the command is reaped, so that the handler can't later kill a session whose
    // number has been reused.
    runningSession = 0;
    if (pid_ > 0 && !reaped_) {
        kill(-pid_, SIGKILL);  // its session, when it got there
        kill(pid_, SIGKILL);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
    }
    out_ = base::UniqueFd();
    unread_ = base::UniqueFd();
    messages_ = base::UniqueFd();
    // The flag makes the restoring happen once; a second time could undo an action set since the
    // job ended.
    if (pipeIgnored_) {
        sigaction(SIGPIPE, &oldPipe_, nullptr);
        pipeIgnored_ = false;
    }
    if (signalsWatched_) {
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            sigaction(kEndingSignals[i], &beforeJob[i], nullptr);
        }
        signalsWatched_ = false;
    }
}

}  // namespace print
