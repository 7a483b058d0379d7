/*
 * Starts a program through posix_spawn and splits a command line into words. Spawn first gathers
 * the signal settings and the descriptor changes in two posix_spawn objects, then builds the
 * argument and environment lists and makes the call. An error reported by posix_spawn or its
 * helpers is thrown, and the two objects are destroyed with the scope. The lists hold plain
 * pointers, many of them into local strings, which have to live until the call returns.
 */
#include "base/Spawn.h"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <system_error>

// POSIX leaves this declaration to the program.
extern char** environ;

namespace base {

namespace {

// A posix_spawn attribute or file-action object, destroyed with the scope.
class Attributes {
public:
    Attributes() { Check(posix_spawnattr_init(&attr_)); }
    ~Attributes() { posix_spawnattr_destroy(&attr_); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
    posix_spawnattr_t* Get() { return &attr_; }
    // The posix_spawn functions return the error number instead of setting errno, so their result
    // is passed in directly.
    static void Check(int error) {
        if (error != 0) throw std::system_error(error, std::generic_category(), "posix_spawn");
    }

private:
    posix_spawnattr_t attr_;
};

class FileActions {
public:
    FileActions() { Attributes::Check(posix_spawn_file_actions_init(&actions_)); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t* Get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

}  // namespace

pid_t Spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments,
            const SpawnOptions& options) {
    Attributes attr;
    // Signals the caller ignores for itself (Ctrl+C while a tool runs, SIGPIPE while a
    // printer command is fed) belong to the program again, and none is blocked.
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int signal : {SIGINT, SIGQUIT, SIGPIPE}) sigaddset(&defaults, signal);
    sigemptyset(&none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (options.ownSession) flags |= POSIX_SPAWN_SETSID;
    Attributes::Check(posix_spawnattr_setsigdefault(attr.Get(), &defaults));
    Attributes::Check(posix_spawnattr_setsigmask(attr.Get(), &none));
    // The two signal sets take effect only through the flags set here.
    Attributes::Check(posix_spawnattr_setflags(attr.Get(), flags));

    FileActions actions;
    const int targets[] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
    const int sources[] = {options.input, options.output, options.error};
    // The actions run in the order they are added: the chosen descriptors are copied to 0, 1 and 2
    // before everything from 3 up is closed, the originals there included.
    for (int i = 0; i < 3; ++i) {
        if (sources[i] >= 0) {
            Attributes::Check(
                posix_spawn_file_actions_adddup2(actions.Get(), sources[i], targets[i]));
        }
    }
    // Nothing else of the caller's goes with the program.
    Attributes::Check(posix_spawn_file_actions_addclosefrom_np(actions.Get(), 3));

    std::vector<char*> argv;
    // argv needs writable characters, so it points into a copy.
    std::vector<std::string> words = arguments;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // A name without a folder would make posix_spawn look for it in no folder at all (the
    // current one, by the kernel's rule); "./" says so.
    const std::string file = options.searchPath || program.has_parent_path()
                                 ? program.string()
                                 : (std::filesystem::path(".") / program).string();
    std::vector<std::string> settings = options.environment;
    std::vector<char*> envp;
    for (std::string& setting : settings) envp.push_back(setting.data());
    for (char** caller = environ; caller && *caller; ++caller) {
        const std::string_view name(*caller, std::strcspn(*caller, "="));
        // The size check comes first so that s[name.size()] exists. For the caller's PATH=/bin, a
        // setting PATH=/opt replaces it, while PATHS=/opt does not: its character at index 4 is S,
        // not '='.
        const bool replaced = std::any_of(settings.begin(), settings.end(), [&](const auto& s) {
            return s.size() > name.size() && s.compare(0, name.size(), name) == 0 &&
                   s[name.size()] == '=';
        });
        if (!replaced) envp.push_back(*caller);
    }
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int error =
        options.searchPath
            ? posix_spawnp(&pid, file.c_str(), actions.Get(), attr.Get(), argv.data(), envp.data())
            : posix_spawn(&pid, file.c_str(), actions.Get(), attr.Get(), argv.data(), envp.data());
    if (error != 0) throw std::system_error(error, std::generic_category(), file);
    return pid;
}

std::vector<std::string> SplitAtBlanks(std::string_view commandLine) {
    std::vector<std::string> words;
    std::size_t pos = 0;
    // "lp  -d" gives lp from 0 to 2, then -d from 4 to the end, where find_first_of returns npos
    // and is cut to the size. Quotes have no special meaning.
    while ((pos = commandLine.find_first_not_of(" \t", pos)) != std::string_view::npos) {
        const std::size_t end = std::min(commandLine.find_first_of(" \t", pos), commandLine.size());
        words.emplace_back(commandLine.substr(pos, end - pos));
        pos = end;
    }
    return words;
}

}  // namespace base
