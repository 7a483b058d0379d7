// isamrepr DATABASE [BACKUP]: checks a database file of the table engine and, when it is
// damaged, keeps it as BACKUP and rebuilds its table and indexes from every readable row.

#include <exception>
#include <iostream>

#include "base/SafeText.h"
#include "tools/isam/CommandLine.h"
#include "zipdb/repair/Repair.h"
#include "zipdb/repair/Verdict.h"

int main(int argc, char** argv) {
    int exitStatus = 0;
    const auto files = isam::ParseCommandLine(
        argc, argv, "isamrepr",
        "Checks a database file of the table engine (QRX.DBZ, Tax.Dbz, MEMO.Dbz). A sound\n"
        "file is left as it is. A damaged file is kept as BACKUP, and its table and indexes\n"
        "are rebuilt from every row that can still be read.",
        exitStatus);
    if (!files) return exitStatus;
    // Names and texts from the command line and from a damaged file reach the terminal
    // only through SafeText.
    const std::string name = base::SafeText(files->database.string());
    try {
        const zipdb::repair::CheckReport check = zipdb::repair::CheckDatabase(files->database);
        if (check.Sound()) {
            std::cout << name << " is sound (table " << check.tableName
                      << "); nothing to repair.\n";
            return 0;
        }
        std::cout << name << " is damaged:\n";
        for (const std::string& problem : check.problems) std::cout << "  " << problem << '\n';
        std::cout.flush();
        const zipdb::repair::RepairReport repair =
            zipdb::repair::RepairDatabase(files->database, files->backup);
        std::cout << "Repaired " << name << " (table " << repair.tableName
                  << "): " << repair.rowsSaved << " rows saved, ";
        const std::string pages = std::to_string(repair.pagesUnreadable) +
                                  (repair.pagesUnreadable == 1 ? " page" : " pages") +
                                  " of the table could not be read";
        if (repair.rowsLost) {
            std::cout << *repair.rowsLost << " rows lost";
        } else if (repair.rowsLostAtMost) {
            std::cout << "at most " << *repair.rowsLostAtMost << " rows lost (" << pages << ")";
        } else {
            std::cout << "how many rows were lost is unknown (" << pages << ")";
        }
        std::cout << "; " << repair.indexesRebuilt << " indexes rebuilt.\n"
                  << "The damaged file is kept as " << base::SafeText(files->backup.string())
                  << ".\n";
        return 0;
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "isamrepr: " << base::SafeText(e.what()) << '\n';
        return 1;
    }
}
