/*
 * Starts a program on three pipes and serves them from one poll loop, so that a full pipe in one
 * direction does not stall the others, then turns its wait status into a number. The classes are
 * scope guards: the constructor changes the current directory, an environment variable or the
 * disk, and the destructor undoes it. The directory and the environment belong to the whole test
 * process, and a program started while a ScopedEnv lives inherits its variable.
 */
#include "tests/support/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>

namespace testsupport {

namespace {

// Reads the flags first so that adding O_NONBLOCK keeps the others.
void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

ProcessResult RunProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::filesystem::path& workDir, const std::string& input,
                         std::chrono::milliseconds timeout) {
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // The duplicates on 0, 1 and 2 remain. A child still holding in[1] would keep its own
        // standard input from ever reaching end of file.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        signal(SIGPIPE, SIG_DFL);  // as under a shell: the test process itself ignores it
        // A relative program path is resolved after this change, so against workDir. The caller
        // sees 126 when the folder cannot be entered and 127 when execv fails.
        if (chdir(workDir.c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        std::string prog = program.string();
        argv.push_back(prog.data());
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(prog.c_str(), argv.data());
        _exit(127);
    }
    // The reads below meet end of file only when no write end is left open, the parent's copies
    // included.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    SetNonBlocking(in[1]);
    SetNonBlocking(out[0]);
    SetNonBlocking(err[0]);
    // Writing to a program that has closed its input then fails with EPIPE instead of killing the
    // test process.
    signal(SIGPIPE, SIG_IGN);

    ProcessResult result;
    std::size_t written = 0;
    if (input.empty()) {
        close(in[1]);
        in[1] = -1;
    }
    auto deadline = std::chrono::steady_clock::now() + timeout;
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // A program killed here is reported below as 128 + 9 = 137.
        if (left.count() <= 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd fds[3];
        int n = 0;
        if (outOpen) fds[n++] = {out[0], POLLIN, 0};
        if (errOpen) fds[n++] = {err[0], POLLIN, 0};
        if (in[1] >= 0) fds[n++] = {in[1], POLLOUT, 0};
        // An interrupted poll leaves revents at the 0 set above, so the round moves no data and
        // the loop tries again.
        if (poll(fds, n, static_cast<int>(std::min<long>(left.count(), 100))) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < n; ++i) {
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == in[1]) {
                ssize_t w = write(in[1], input.data() + written, input.size() - written);
                if (w > 0) written += static_cast<std::size_t>(w);
                // After a real error such as EPIPE the rest of the input is dropped by counting it
                // as written.
                if (w < 0 && errno != EAGAIN) written = input.size();
                if (written >= input.size()) {
                    close(in[1]);
                    in[1] = -1;
                }
                continue;
            }
            char buf[65536];
            ssize_t r = read(fds[i].fd, buf, sizeof buf);
            std::string& dest = fds[i].fd == out[0] ? result.out : result.err;
            bool& open = fds[i].fd == out[0] ? outOpen : errOpen;
            if (r > 0)
                dest.append(buf, static_cast<std::size_t>(r));
            else if (r == 0 || errno != EAGAIN)
                open = false;
        }
    }
    if (in[1] >= 0) close(in[1]);
    close(out[0]);
    close(err[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

TempDir::TempDir() {
    static std::mt19937_64 rng{std::random_device{}()};
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        path_ = base /
                ("qrxtest-" + std::to_string(getpid()) + "-" + std::to_string(rng() % 1000000000));
        // create_directory returns false when the folder already exists, and another name is
        // drawn.
        if (std::filesystem::create_directory(path_)) break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // Give back write permission first: tests make files read-only on purpose.
    // A symbolic link is left alone: changing it would change the file it points to.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_symlink(ec)) continue;
        // Rights are added before the iterator steps on, so a locked folder can be read by the
        // time it is entered.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
}

ScopedChdir::ScopedChdir(const std::filesystem::path& dir)
    : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
}

ScopedChdir::~ScopedChdir() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
}

std::string StripEscapes(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
            // Stops on the final byte, which the loop's ++i then skips: ESC [31mA gives A. A
            // sequence cut off by the end of the text is dropped.
            i += 2;
            while (i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7e)) ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

namespace {

void PutEnv(const char* name, const std::optional<std::string>& value) {
    if (value) {
        setenv(name, value->c_str(), 1);
    } else {
        unsetenv(name);
    }
}

}  // namespace

ScopedEnv::ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied because setenv may invalidate getenv's pointer. The name is kept as
    // a pointer and must outlive the object.
    if (const char* old = std::getenv(name)) old_ = old;
    PutEnv(name_, value);
}

ScopedEnv::~ScopedEnv() { PutEnv(name_, old_); }

}  // namespace testsupport
