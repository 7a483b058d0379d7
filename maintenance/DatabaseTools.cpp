#include "maintenance/DatabaseTools.h"

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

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
// step failed: false, and the caller stops. `stopped` says, after the run, what became of
// the files.
bool Run(console::Console& console, std::string_view programName,
         const std::filesystem::path& program, std::string_view toolArgument,
         const std::function<std::string()>& stopped) {
    if (const auto twice = base::TwoSpellings(WordOf(toolArgument, 0))) {
        console.WriteLine(*twice + " - " + stopped());
        return false;
    }
    // What the program writes must come below what the menu wrote, in order.
    console.Flush();
    const ToolOutcome outcome = RunTool(program, toolArgument);
    if (outcome.Succeeded()) return true;
    console.WriteLine(std::string(programName) + " failed on " + WordOf(toolArgument, 0) + " (" +
                      outcome.Describe() + ") - " + stopped());
    return false;
}

// A database file that is not there is nothing to repair or pack: one line says so.
bool Present(console::Console& console, const std::string& database, std::string_view doing) {
    if (base::FindFile(database)) return true;
    console.WriteLine(database + " not found - nothing to " + std::string(doing) + ".");
    return false;
}

// "Backups stt.bak and tax.bak removed.", naming those that were; nothing when none was.
void SayRemoved(console::Console& console, const std::vector<std::string>& removed) {
    if (removed.empty()) return;
    std::string names = removed.front();
    for (std::size_t i = 1; i < removed.size(); ++i) names += " and " + removed[i];
    console.WriteLine((removed.size() == 1 ? "Backup " : "Backups ") + names + " removed.");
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
    for (std::string_view toolArgument : {ToolArgument1, ToolArgument2}) {
        if (!Present(console, WordOf(toolArgument, 0), "repair")) continue;
        if (!Run(console, RepairProgram, *program, toolArgument,
                 [] { return std::string("repairs stopped."); })) {
            console.WaitForKey();
            return;
        }
    }
    ShowComplete(console, "Repair Complete . . .");
}

void PackDatabases(console::Console& console) {
    const auto program = FindTool(PackProgram, base::ProgramFolder());
    if (!program) {
        console.WriteLine(std::string(PackProgram) + " can not be located - packing not possible.");
        console.WaitForKey();
        return;
    }
    // A failed run stops the step: its backup file, if it made one, stays. A database
    // file that is not there is nothing to pack.
    std::vector<std::string> removed;
    for (std::string_view toolArgument : {ToolArgument1, ToolArgument2}) {
        if (!Present(console, WordOf(toolArgument, 0), "pack")) continue;
        const std::string backup = WordOf(toolArgument, 1);
        if (!Run(console, PackProgram, *program, toolArgument, [&backup] {
                return base::FindFile(backup) ? backup + " kept." : std::string("packing stopped.");
            })) {
            SayRemoved(console, removed);
            console.WaitForKey();
            return;
        }
        DeleteBackup(backup);
        removed.push_back(backup);
    }
    SayRemoved(console, removed);
    ShowComplete(console, "Packing Complete . . .");
}

}  // namespace maintenance
