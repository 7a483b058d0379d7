#pragma once
// The command line shared by isamrepr and isampack: DATABASE [BACKUP], --help, --version.

#include <filesystem>
#include <optional>
#include <string_view>

namespace isam {

struct Files {
    std::filesystem::path database;  // the existing file, matched ignoring case
    std::filesystem::path backup;    // BACKUP, or DATABASE with the ending .bak
};

// How to repair and compact the files by hand, for both programs' --help.
extern const char* const CommandLineHelp;

// Parses the arguments. Returns the files, or nullopt with `exitStatus` set when the
// program is done: 0 after --help or --version, 1 after a usage error (usage on stderr) or
// when the database exists under two spellings of its name (the reason on stderr).
std::optional<Files> ParseCommandLine(int argc, char** argv, std::string_view program,
                                      std::string_view purpose, int& exitStatus);

}  // namespace isam
