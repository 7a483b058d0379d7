#include "maintenance/DatabaseTools.h"

#include <filesystem>
#include <initializer_list>
#include <string>

#include "base/DosName.h"
#include "base/ProgramFolder.h"
#include "base/Spawn.h"
#include "console/Console.h"
#include "maintenance/ToolRunner.h"
#include "maintenance/UtilityError.h"

namespace maintenance {

namespace {

constexpr std::string_view RepairProgram = "ISAMREPR.EXE";
constexpr std::string_view PackProgram = "ISAMPACK.EXE";

// A word of a run's command tail: 0 the database, 1 the backup file.
std::string WordOf(std::string_view toolArgument, std::size_t n) {
    const auto words = base::SplitAtBlanks(toolArgument);
    return n < words.size() ? words[n] : std::string();
}

// Runs one step. When the program fails (a non-zero exit status or a signal), says which
// step failed and waits for a key as after the normal end: false, and the caller stops.
bool Run(console::Console& console, std::string_view programName,
         const std::filesystem::path& program, std::string_view toolArgument,
         std::string_view stopped) {
    if (const auto twice = base::TwoSpellings(WordOf(toolArgument, 0))) {
        console.WriteLine(*twice + " - " + std::string(stopped));
        console.WaitForKey();
        return false;
    }
    // What the program writes must come below what the menu wrote, in order.
    console.Flush();
    const ToolOutcome outcome = RunTool(program, toolArgument);
    if (outcome.Succeeded()) return true;
    console.WriteLine(std::string(programName) + " failed on " + WordOf(toolArgument, 0) + " (" +
                      outcome.Describe() + ") - " + std::string(stopped));
    console.WaitForKey();
    return false;
}

// Deletes a backup file left by compaction, found ignoring case. A folder of that name is
// no file: it is left alone.
void DeleteBackup(std::string_view name) {
    const auto path = base::FindFile(name);
    std::error_code ec;
    if (!path || std::filesystem::is_directory(*path, ec)) throw UtilityError("File not found");
    if (!std::filesystem::remove(*path, ec) || ec) throw UtilityError("Path/File access error");
}

void ShowComplete(console::Console& console, std::string_view message) {
    console.Locate(24, 1);
    console.Write(std::string(60, ' '));
    console.Locate(24, 1);
    console.Write(message);
    console.WaitForKey();
}

}  // namespace

void RepairDatabases(console::Console& console) {
    const auto program = FindTool(RepairProgram, base::ProgramFolder());
    if (!program) {
        console.WriteLine(std::string(RepairProgram) +
                          " can not be located - repairs not possible.");
        console.WaitForKey();
        return;
    }
    for (std::string_view toolArgument : {ToolArgument1, ToolArgument2})
        if (!Run(console, RepairProgram, *program, toolArgument, "repairs stopped.")) return;
    ShowComplete(console, "Repair Complete . . .");
}

void PackDatabases(console::Console& console) {
    const auto program = FindTool(PackProgram, base::ProgramFolder());
    if (!program) {
        console.WriteLine(std::string(PackProgram) + " can not be located - packing not possible.");
        console.WaitForKey();
        return;
    }
    // A failed run stops the step: its backup file, and every later one, stays.
    for (std::string_view toolArgument : {ToolArgument1, ToolArgument2}) {
        const std::string backup = WordOf(toolArgument, 1);
        if (!Run(console, PackProgram, *program, toolArgument, backup + " kept.")) return;
        DeleteBackup(backup);
    }
    ShowComplete(console, "Packing Complete . . .");
}

}  // namespace maintenance
