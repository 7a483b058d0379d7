/*
 * Finds an outside program and runs it to its end, giving back how it ended. FindTool yields a
 * path that RunTool can take. RunTool sets the utility's own interrupts aside, spawns the program,
 * waits for it and reports the signal or the exit status; a failed start is thrown as UtilityError
 * instead.
 */
#include "maintenance/ToolRunner.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <system_error>

#include "base/DosName.h"
#include "base/Spawn.h"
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
    // ISAMREPR.EXE is also tried as ISAMREPR; a name that is only .EXE is not cut down to an empty
    // one.
    if (programName.size() > Ending.size() &&
        programName.substr(programName.size() - Ending.size()) == Ending) {
        names.emplace_back(programName.substr(0, programName.size() - Ending.size()));
    }
    auto isProgram = [](const std::optional<std::filesystem::path>& found) {
        std::error_code ec;
        return found && !std::filesystem::is_directory(*found, ec);
    };
    // Both names are tried through FindFile before either is looked for in the program folder; a
    // folder of that name is passed over and the search goes on.
    for (const std::string& name : names) {
        if (auto found = base::FindFile(name); isProgram(found)) return found;
    }
    if (programFolder.empty()) return std::nullopt;
    for (const std::string& name : names) {
        if (auto found = base::FindInFolder(programFolder, name); isProgram(found)) return found;
    }
    return std::nullopt;
}

std::string ToolOutcome::Describe() const {
    return signal != 0 ? "ended by signal " + std::to_string(signal)
                       : "exit status " + std::to_string(exitStatus);
}

ToolOutcome RunTool(const std::filesystem::path& program, std::string_view commandTail) {
    std::vector<std::string> words = base::SplitAtBlanks(commandTail);
    // For ISAMREPR.EXE the tail "QRX.DBZ stt.bak" becomes three words, the program's own file name
    // first.
    words.insert(words.begin(), program.filename().string());
    // Set before the start, so that no interrupt falls in between; the destructor also undoes it
    // when ThrowStartError throws.
    IgnoreInterrupts ignore;
    pid_t pid = -1;
    try {
        pid = base::Spawn(program, words);  // never through the PATH
    } catch (const std::system_error& e) {
        ThrowStartError(e.code().value());
    }
    int status = 0;
    // A wait broken off by a signal is repeated; otherwise status would still be 0, which reads as
    // exit status 0, while the program runs on.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ToolOutcome outcome;
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    if (WIFEXITED(status)) outcome.exitStatus = WEXITSTATUS(status);
    return outcome;
}

}  // namespace maintenance
