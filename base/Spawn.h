#pragma once
// Starting another program: directly (never through a shell), with chosen standard input,
// output and error, nothing else of the caller's open files, the signals the caller
// ignores or blocks given back to their defaults, and optionally in a session of its own.
// posix_spawn reports a program that cannot start as an error of the call itself.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace base {

struct SpawnOptions {
    // The descriptors the program gets as its standard input, output and error; -1 keeps
    // the caller's.
    int input = -1, output = -1, error = -1;
    // Whether a program named without a "/" is looked for in the folders of the PATH.
    // Without it such a name is taken in the current folder.
    bool searchPath = false;
    // A session (and process group) of its own, whose id is the program's: it never
    // touches the caller's terminal, and a kill of the group reaches all it started.
    bool ownSession = false;
    // Settings ("NAME=value") the program gets in place of the caller's of the same name.
    std::vector<std::string> environment;
};

// Starts `program` with the words `arguments` (the first is the name the program sees)
// and returns its process id; the caller waits for it. Throws std::system_error with the
// reason it could not start (ENOENT, EACCES, ENOEXEC, ENOMEM, ...).
pid_t Spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments,
            const SpawnOptions& options = {});

// The words of a command line: split at spaces and tabs, empty words dropped.
std::vector<std::string> SplitAtBlanks(std::string_view commandLine);

}  // namespace base
