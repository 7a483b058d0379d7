#pragma once
// The repair and compaction steps of the menu: each runs its outside program twice, on
// the zip code database and on the additional-data database.

#include <string_view>

namespace console {
class Console;
}

namespace maintenance {

// What ends the command line of the first and of the second run. Each names the database
// and the backup file that compaction leaves and that PackDatabases then deletes.
// MEMO.DBZ is not among them; the README tells how to treat it from the command line.
inline constexpr std::string_view ToolArgument1 = "QRX.DBZ stt.bak";
inline constexpr std::string_view ToolArgument2 = "TAX.DBZ tax.bak";

// Runs ISAMREPR.EXE with ToolArgument1 and ToolArgument2, then waits for a key. A database
// file that is not there (qrx has not yet made TAX.DBZ) is nothing to repair: one line says
// so, and the step goes on. A run that fails (a non-zero exit status or a signal) is
// reported with the program and its database; the step stops there, without
// "Repair Complete . . .", after a key.
void RepairDatabases(console::Console& console);

// Runs ISAMPACK.EXE with ToolArgument1, deletes "stt.bak", runs it with ToolArgument2,
// deletes "tax.bak", says which backups it removed, then waits for a key. A missing backup
// ends the utility with "File not found" (UtilityError). A run that fails is reported like
// a failed repair, and the step stops before it deletes anything more (it names the backup
// as kept only when there is one). A database file that is not there is nothing to pack,
// as for the repair.
void PackDatabases(console::Console& console);

}  // namespace maintenance
