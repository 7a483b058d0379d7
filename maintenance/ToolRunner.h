#pragma once
// The table engine's outside programs: found in the current folder only, without regard to
// case, with or without the ".EXE" ending, and run directly (no shell), waiting for them.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace maintenance {

// The file of the program named `programName` ("ISAMREPR.EXE") in the current folder:
// that name or the name without ".EXE", matched ignoring case; a folder does not count.
std::optional<std::filesystem::path> FindTool(std::string_view programName);

// The words of a command line: split at blanks, empty words dropped.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// Runs `program` with the arguments of `commandTail` and waits for it to end; its exit
// status is not examined. Throws UtilityError("Out of memory") when the system has too
// little memory to start it and UtilityError("Illegal function call") for any other
// reason it cannot be started.
void RunTool(const std::filesystem::path& program, std::string_view commandTail);

}  // namespace maintenance
