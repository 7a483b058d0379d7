#pragma once
// Runs a built program the way a user would from a shell: in a given folder, with the given
// text on its standard input (a pipe, not a terminal), capturing what it prints.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct ProcessResult {
    int exitStatus = -1;  // the exit status, or 128 + signal number when killed by a signal
    std::string out;      // standard output
    std::string err;      // standard error
    bool timedOut = false;
};

// Runs `program` with `args` in `workDir`, feeding `input` on standard input and then
// closing it. Kills the program after `timeout` (a hung program fails the test, it does not
// hang the suite).
ProcessResult RunProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::filesystem::path& workDir, const std::string& input = "",
                         std::chrono::milliseconds timeout = std::chrono::seconds(30));

// A fresh empty folder under the system's temporary folder, removed with its content when
// the object goes out of scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Makes `dir` the current directory for the lifetime of the object, then goes back.
class ScopedChdir {
public:
    explicit ScopedChdir(const std::filesystem::path& dir);
    ~ScopedChdir();
    ScopedChdir(const ScopedChdir&) = delete;
    ScopedChdir& operator=(const ScopedChdir&) = delete;

private:
    std::filesystem::path previous_;
};

// Sets an environment variable (or unsets it: nullopt) for the lifetime of the object, then
// puts back what it was.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Strips VT escape sequences (CSI ... final byte) from captured console output.
std::string StripEscapes(const std::string& text);

}  // namespace testsupport
