// isamrepr DATABASE [BACKUP]: checks a database file of the table engine and, when it is
// damaged, keeps it as BACKUP and rebuilds its table and indexes from every readable row.

#include <exception>
#include <iostream>

#include "tools/isam/CommandLine.h"
#include "zipdb/Repair.h"

int main(int argc, char** argv) {
    int exitStatus = 0;
    const auto files = isam::ParseCommandLine(
        argc, argv, "isamrepr",
        "Checks a database file of the table engine (QRX.DBZ, TAX.DBZ, MEMO.DBZ). A sound\n"
        "file is left as it is. A damaged file is kept as BACKUP, and its table and indexes\n"
        "are rebuilt from every row that can still be read.",
        exitStatus);
    if (!files) return exitStatus;
    const std::string name = files->database.string();
    try {
        const zipdb::CheckReport check = zipdb::CheckDatabase(files->database);
        if (check.Sound()) {
            std::cout << name << " is sound (table " << check.tableName
                      << "); nothing to repair.\n";
            return 0;
        }
        std::cout << name << " is damaged:\n";
        for (const std::string& problem : check.problems) std::cout << "  " << problem << '\n';
        const zipdb::RepairReport repair = zipdb::RepairDatabase(files->database, files->backup);
        std::cout << "Repaired " << name << " (table " << repair.tableName
                  << "): " << repair.rowsSaved << " rows saved, ";
        if (repair.rowsLost) {
            std::cout << *repair.rowsLost << " rows lost";
        } else {
            std::cout << "how many rows were lost is unknown";
        }
        std::cout << "; " << repair.indexesRebuilt << " indexes rebuilt.\n"
                  << "The damaged file is kept as " << files->backup.string() << ".\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "isamrepr: " << e.what() << '\n';
        return 1;
    }
}
