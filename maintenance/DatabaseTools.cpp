#include "maintenance/DatabaseTools.h"

#include <filesystem>
#include <string>

#include "base/DosName.h"
#include "console/Console.h"
#include "maintenance/ToolRunner.h"
#include "maintenance/UtilityError.h"

namespace maintenance {

namespace {

constexpr std::string_view RepairProgram = "ISAMREPR.EXE";
constexpr std::string_view PackProgram = "ISAMPACK.EXE";

void Run(console::Console& console, const std::filesystem::path& program,
         std::string_view toolArgument) {
    // What the program writes must come below what the menu wrote, in order.
    console.Flush();
    RunTool(program, toolArgument);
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
    const auto program = FindTool(RepairProgram);
    if (!program) {
        console.WriteLine(std::string(RepairProgram) +
                          " can not be located - repairs not possible.");
        console.WaitForKey();
        return;
    }
    Run(console, *program, ToolArgument1);
    Run(console, *program, ToolArgument2);
    ShowComplete(console, "Repair Complete . . .");
}

void PackDatabases(console::Console& console) {
    const auto program = FindTool(PackProgram);
    if (!program) {
        console.WriteLine(std::string(PackProgram) + " can not be located - packing not possible.");
        console.WaitForKey();
        return;
    }
    Run(console, *program, ToolArgument1);
    DeleteBackup("stt.bak");
    Run(console, *program, ToolArgument2);
    DeleteBackup("tax.bak");
    ShowComplete(console, "Packing Complete . . .");
}

}  // namespace maintenance
