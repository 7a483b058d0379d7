#include "maintenance/ToolRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "base/DosName.h"
#include "base/RegularFile.h"
#include "maintenance/UtilityError.h"

namespace maintenance {

namespace {

[[noreturn]] void ThrowStartError(int error) {
    throw UtilityError(error == ENOMEM ? "Out of memory" : "Illegal function call");
}

// While the program runs, Ctrl+C and Ctrl+\ belong to it alone (as with system(3)): the
// utility ignores them and gets them back when the program has ended.
class IgnoreInterrupts {
public:
    IgnoreInterrupts() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &oldInt_);
        sigaction(SIGQUIT, &ignore, &oldQuit_);
    }
    ~IgnoreInterrupts() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGQUIT, &oldQuit_, nullptr);
    }
    IgnoreInterrupts(const IgnoreInterrupts&) = delete;
    IgnoreInterrupts& operator=(const IgnoreInterrupts&) = delete;

private:
    struct sigaction oldInt_ {};
    struct sigaction oldQuit_ {};
};

}  // namespace

std::optional<std::filesystem::path> FindTool(std::string_view programName,
                                              const std::filesystem::path& programFolder) {
    std::vector<std::string> names{std::string(programName)};
    constexpr std::string_view Ending = ".EXE";
    if (programName.size() > Ending.size() &&
        programName.substr(programName.size() - Ending.size()) == Ending) {
        names.emplace_back(programName.substr(0, programName.size() - Ending.size()));
    }
    auto isProgram = [](const std::optional<std::filesystem::path>& found) {
        std::error_code ec;
        return found && !std::filesystem::is_directory(*found, ec);
    };
    for (const std::string& name : names) {
        if (auto found = base::FindFile(name); isProgram(found)) return found;
    }
    if (programFolder.empty()) return std::nullopt;
    for (const std::string& name : names) {
        if (auto found = base::FindInFolder(programFolder, name); isProgram(found)) return found;
    }
    return std::nullopt;
}

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
    std::vector<std::string> words;
    std::size_t pos = 0;
    while ((pos = commandLine.find_first_not_of(' ', pos)) != std::string_view::npos) {
        const std::size_t end = std::min(commandLine.find(' ', pos), commandLine.size());
        words.emplace_back(commandLine.substr(pos, end - pos));
        pos = end;
    }
    return words;
}

std::string ToolOutcome::Describe() const {
    return signal != 0 ? "ended by signal " + std::to_string(signal)
                       : "exit status " + std::to_string(exitStatus);
}

ToolOutcome RunTool(const std::filesystem::path& program, std::string_view commandTail) {
    // A name without a folder would make exec search nothing; "./" keeps it in this folder.
    const std::string file = program.has_parent_path()
                                 ? program.string()
                                 : (std::filesystem::path(".") / program).string();
    std::vector<std::string> words = SplitCommandLine(commandTail);
    words.insert(words.begin(), program.filename().string());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    // The child reports a failed exec through this pipe; a successful exec closes it.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) ThrowStartError(errno);
    base::UniqueFd readEnd(fds[0]);
    base::UniqueFd writeEnd(fds[1]);

    IgnoreInterrupts ignore;
    const pid_t pid = fork();
    if (pid < 0) ThrowStartError(errno);
    if (pid == 0) {
        signal(SIGINT, SIG_DFL);
        signal(SIGQUIT, SIG_DFL);
        execv(file.c_str(), argv.data());
        const int error = errno;
        ssize_t ignored = write(writeEnd.Get(), &error, sizeof error);
        (void)ignored;
        _exit(127);
    }
    writeEnd = base::UniqueFd();

    int execError = 0;
    ssize_t n;
    do {
        n = read(readEnd.Get(), &execError, sizeof execError);
    } while (n < 0 && errno == EINTR);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (n == static_cast<ssize_t>(sizeof execError)) ThrowStartError(execError);
    ToolOutcome outcome;
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    if (WIFEXITED(status)) outcome.exitStatus = WEXITSTATUS(status);
    return outcome;
}

}  // namespace maintenance
