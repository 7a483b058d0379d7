// isampack DATABASE [BACKUP]: copies a database file of the table engine to BACKUP, then
// compacts it, giving back the room of deleted rows.

#include <exception>
#include <iostream>

#include "base/SafeText.h"
#include "tools/isam/CommandLine.h"
#include "zipdb/repair/Pack.h"

int main(int argc, char** argv) {
    int exitStatus = 0;
    const auto files = isam::ParseCommandLine(
        argc, argv, "isampack",
        "Copies a database file of the table engine (QRX.DBZ, Tax.Dbz, MEMO.Dbz) to BACKUP,\n"
        "then compacts it. A damaged file is refused: repair it first.",
        exitStatus);
    if (!files) return exitStatus;
    try {
        const zipdb::repair::PackReport pack =
            zipdb::repair::PackDatabase(files->database, files->backup);
        std::cout << "Packed " << base::SafeText(files->database.string()) << ": "
                  << pack.sizeBefore << " bytes before, " << pack.sizeAfter << " bytes after.\n"
                  << "The file as it was is kept as " << base::SafeText(files->backup.string())
                  << ".\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "isampack: " << base::SafeText(e.what()) << '\n';
        return 1;
    }
}
