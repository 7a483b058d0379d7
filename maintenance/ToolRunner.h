#pragma once
// The table engine's outside programs: found in the current folder, else in the folder the
// utility itself was installed in (never through the PATH), without regard to case, with or
// without the ".EXE" ending, and run directly (no shell), waiting for them.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace maintenance {

// The file of the program named `programName` ("ISAMREPR.EXE"): that name or the name
// without ".EXE", matched ignoring case; a folder does not count. The current folder comes
// first, so a copy put beside the database files wins; then `programFolder` (the utility's
// own, where isamrepr and isampack are installed beside it), unless it is empty.
std::optional<std::filesystem::path> FindTool(std::string_view programName,
                                              const std::filesystem::path& programFolder);

// How an outside program ended.
struct ToolOutcome {
    int exitStatus = 0;  // its exit status, when it exited
    int signal = 0;      // the signal that ended it, or 0
    bool Succeeded() const { return signal == 0 && exitStatus == 0; }
    // "exit status 1", "ended by signal 9"
    std::string Describe() const;
};

// Runs `program` with the arguments of `commandTail` (split at blanks), waits for it to end and
// tells how it ended. Throws UtilityError("Out of memory") when the system has too little memory to
// start it and UtilityError("Illegal function call") for any other reason it cannot be
// started.
ToolOutcome RunTool(const std::filesystem::path& program, std::string_view commandTail);

}  // namespace maintenance
