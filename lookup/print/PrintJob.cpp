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
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "base/DosName.h"
#include "base/SafeText.h"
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

std::vector<std::string> SplitAtBlanks(std::string_view text) {
    std::vector<std::string> words;
    std::size_t pos = 0;
    while ((pos = text.find_first_not_of(" \t", pos)) != std::string_view::npos) {
        const std::size_t end = std::min(text.find_first_of(" \t", pos), text.size());
        words.emplace_back(text.substr(pos, end - pos));
        pos = end;
    }
    return words;
}

std::string Describe(milliseconds limit) {
    const auto ms = limit.count();
    if (ms % 1000 != 0) return std::to_string(ms) + " ms";
    return std::to_string(ms / 1000) + (ms == 1000 ? " second" : " seconds");
}

}  // namespace

Destination DestinationFor(std::string_view setting) {
    if (setting.empty()) {
        if (OnPath("lp")) return DestinationFor("|lp");
        return {Destination::Kind::File, "QRX.PRN", {}, base::PathFor("QRX.PRN")};
    }
    if (setting.front() == '|') {
        return {
            Destination::Kind::Command, std::string(setting), SplitAtBlanks(setting.substr(1)), {}};
    }
    return {Destination::Kind::File, std::string(setting), {}, std::filesystem::path(setting)};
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

milliseconds PrinterTimeLimit() {
    if (const char* value = std::getenv("QRX_PRINTER_TIMEOUT_MS")) {
        char* end = nullptr;
        errno = 0;
        const long long ms = std::strtoll(value, &end, 10);
        if (*value != '\0' && *end == '\0' && errno == 0 && ms > 0) return milliseconds(ms);
    }
    return kPrinterTimeLimit;
}

PrintJob::PrintJob(Destination destination, milliseconds timeLimit)
    : destination_(std::move(destination)), timeLimit_(timeLimit) {}

PrintJob::~PrintJob() { Release(); }

void PrintJob::PutLine(std::string_view line) {
    if (state_ == State::Failed) throw PrintError(failure_);
    if (state_ == State::Finished)
        throw std::logic_error("a line printed after the end of its job");
    if (state_ == State::Idle) Start();
    buffer_ += line;
    buffer_ += '\n';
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
        if (close(out_.Release()) != 0 && errno != EINTR) Fail(std::strerror(errno));
    } else {
        out_ = base::UniqueFd();  // the command sees the end of the report
        WaitForEnd();
        std::string why = EndOfCommand();
        int unread = 0;
        if (why.empty() && ioctl(unread_.Get(), FIONREAD, &unread) == 0 && unread > 0) {
            why = CommandName() + " ended without reading " +
                  (std::size_t(unread) == written_ ? "the report" : "all of the report");
        }
        if (!why.empty()) Fail(why);
    }
    state_ = State::Finished;
    Release();
}

void PrintJob::Start() {
    state_ = State::Open;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    pipeIgnored_ = sigaction(SIGPIPE, &ignore, &oldPipe_) == 0;
    buffer_.reserve(kBufferSize + 256);
    if (destination_.kind == Destination::Kind::Command) {
        StartCommand();
        return;
    }
    // Not blocking: a FIFO nobody reads fails at once, a busy device is waited for with the
    // time limit instead of for ever.
    out_ = base::UniqueFd(open(destination_.file.c_str(),
                               O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC | O_NONBLOCK,
                               0666));
    if (!out_) Fail(errno == ENXIO ? "nothing reads from it" : std::strerror(errno));
}

void PrintJob::StartCommand() {
    if (destination_.command.empty()) Fail("no command follows the \"|\"");
    messages_ = base::UniqueFd(memfd_create("qrx-printer-messages", MFD_CLOEXEC));
    if (!messages_) Fail(std::strerror(errno));
    int input[2], report[2];
    if (pipe2(input, O_CLOEXEC) != 0) Fail(std::strerror(errno));
    unread_ = base::UniqueFd(input[0]);
    out_ = base::UniqueFd(input[1]);
    // The child reports a failed exec through this pipe; a successful exec closes it.
    if (pipe2(report, O_CLOEXEC) != 0) Fail(std::strerror(errno));
    base::UniqueFd reportRead(report[0]), reportWrite(report[1]);
    std::vector<char*> argv;
    for (std::string& word : destination_.command) argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) Fail(std::strerror(errno));
    if (pid == 0) {
        // A session of its own: the command can never touch the program's terminal (its
        // output goes to messages_), and a kill reaches everything it started.
        setsid();
        dup2(unread_.Get(), STDIN_FILENO);
        dup2(messages_.Get(), STDOUT_FILENO);
        dup2(messages_.Get(), STDERR_FILENO);
        close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);  // nothing else of the program's goes with it
        signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execvp(argv[0], argv.data());
        const int error = errno;
        ssize_t ignored = write(reportWrite.Get(), &error, sizeof error);
        (void)ignored;
        _exit(127);
    }
    pid_ = pid;
    reportWrite = base::UniqueFd();
    int execError = 0;
    ssize_t n;
    do {
        n = read(reportRead.Get(), &execError, sizeof execError);
    } while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(sizeof execError)) {
        Fail("cannot run " + CommandName() + ": " + std::strerror(execError));
    }
    fcntl(out_.Get(), F_SETFL, fcntl(out_.Get(), F_GETFL) | O_NONBLOCK);
}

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

void PrintJob::WaitForRoom() {
    const bool command = destination_.kind == Destination::Kind::Command;
    const auto deadline = steady_clock::now() + timeLimit_;
    for (;;) {
        if (command && ChildEnded()) {
            const std::string why = EndOfCommand();
            Fail(why.empty() ? CommandName() + " ended without reading the report" : why);
        }
        const auto now = steady_clock::now();
        if (now >= deadline) {
            Fail((command ? CommandName() + " read" : std::string("it took")) + " nothing for " +
                 Describe(timeLimit_) + " and was given up");
        }
        milliseconds wait = std::chrono::ceil<milliseconds>(deadline - now);
        if (command) wait = std::min(wait, kWatchSlice);
        pollfd ready{out_.Get(), POLLOUT, 0};
        const int r = poll(&ready, 1, static_cast<int>(wait.count()));
        if (r > 0) return;  // room, or an error the next write reports
        if (r < 0 && errno != EINTR) Fail(std::strerror(errno));
    }
}

void PrintJob::WaitForEnd() {
    const auto deadline = steady_clock::now() + timeLimit_;
    std::chrono::microseconds pause{100};
    while (!ChildEnded()) {
        const auto now = steady_clock::now();
        if (now >= deadline) {
            Fail(CommandName() + " did not end within " + Describe(timeLimit_) +
                 " after the report and was stopped");
        }
        std::this_thread::sleep_for(std::min<steady_clock::duration>(pause, deadline - now));
        pause = std::min<std::chrono::microseconds>(pause * 2, kWatchSlice);
    }
}

bool PrintJob::ChildEnded() {
    if (reaped_) return true;
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid_, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return false;
    reaped_ = true;
    status_ = r == pid_ ? status : 0;  // reaped elsewhere (SIGCHLD ignored): nothing known
    return true;
}

std::string PrintJob::CommandName() const { return destination_.command.front(); }

std::string PrintJob::CommandOutputTail() const {
    struct stat st {};
    if (!messages_ || fstat(messages_.Get(), &st) != 0 || st.st_size == 0) return "";
    std::string tail(static_cast<std::size_t>(std::min<off_t>(st.st_size, 4 * kMessageChars)),
                     '\0');
    const ssize_t n =
        pread(messages_.Get(), tail.data(), tail.size(), st.st_size - off_t(tail.size()));
    tail.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r' || tail.back() == ' ')) {
        tail.pop_back();
    }
    const std::size_t lineStart = tail.find_last_of('\n');
    if (lineStart != std::string::npos) tail.erase(0, lineStart + 1);
    return base::SafeText(base::utf8::FirstChars(tail, kMessageChars));
}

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

void PrintJob::Fail(const std::string& reason) {
    state_ = State::Failed;
    failure_ = "Could not print to \"" + destination_.name + "\": " + reason;
    Release();
    throw PrintError(failure_);
}

void PrintJob::Release() noexcept {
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
    if (pipeIgnored_) {
        sigaction(SIGPIPE, &oldPipe_, nullptr);
        pipeIgnored_ = false;
    }
}

}  // namespace print
