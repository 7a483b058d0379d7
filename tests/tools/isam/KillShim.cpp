// Preloaded into a program under test (LD_PRELOAD): counts the calls that change files
// (write, pwrite, pwrite64, ftruncate, fsync, fdatasync, rename, unlink) and kills the
// program with SIGKILL just before the Nth, so a test can stop it at any point of its
// writes without timing anything. QRX_KILL_AT=N sets the call; QRX_KILL_COUNT=PATH makes
// the program, when it ends normally, write to PATH how many such calls it made.

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

long calls = 0;

void Count() {
    static const long killAt = [] {
        const char* at = std::getenv("QRX_KILL_AT");
        return at ? std::atol(at) : 0L;
    }();
    if (++calls == killAt) kill(getpid(), SIGKILL);
}

template <typename F>
F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

__attribute__((destructor)) void WriteCount() {
    const char* path = std::getenv("QRX_KILL_COUNT");
    if (!path) return;
    static const auto realOpen = Next<int (*)(const char*, int, ...)>("open");
    static const auto realWrite = Next<ssize_t (*)(int, const void*, size_t)>("write");
    const int fd = realOpen(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string text = std::to_string(calls) + "\n";
    if (fd >= 0 && realWrite(fd, text.data(), text.size()) >= 0) close(fd);
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
    static const auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
    Count();
    return real(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t at) {
    static const auto real = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    Count();
    return real(fd, data, size, at);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t at) {
    static const auto real = Next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    Count();
    return real(fd, data, size, at);
}

int ftruncate(int fd, off_t size) {
    static const auto real = Next<int (*)(int, off_t)>("ftruncate");
    Count();
    return real(fd, size);
}

int fsync(int fd) {
    static const auto real = Next<int (*)(int)>("fsync");
    Count();
    return real(fd);
}

int fdatasync(int fd) {
    static const auto real = Next<int (*)(int)>("fdatasync");
    Count();
    return real(fd);
}

int rename(const char* from, const char* to) {
    static const auto real = Next<int (*)(const char*, const char*)>("rename");
    Count();
    return real(from, to);
}

int unlink(const char* path) {
    static const auto real = Next<int (*)(const char*)>("unlink");
    Count();
    return real(path);
}

}  // extern "C"
