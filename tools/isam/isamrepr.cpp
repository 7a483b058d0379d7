// isamrepr DATABASE [BACKUP]: checks a database file of the table engine and, when it is
// damaged, keeps it as BACKUP and rebuilds its table and indexes from every readable row.

#include <exception>
#include <iostream>

#include "base/SafeText.h"
#include "tools/isam/CommandLine.h"
#include "zipdb/repair/Repair.h"
#include "zipdb/repair/Verdict.h"
#include "zipdb/repair/WriterLock.h"

int main(int argc, char** argv) {
    int exitStatus = 0;
    const auto files = isam::ParseCommandLine(
        argc, argv, "isamrepr",
        "Checks a database file of the table engine (QRX.DBZ, Tax.Dbz, MEMO.Dbz). A sound\n"
        "file is left as it is. A damaged file is kept as BACKUP, and its table and indexes\n"
        "(and the coordinates of QRX.DBZ) are rebuilt from every row that can still be read.",
        exitStatus);
    if (!files) return exitStatus;
    // Names and texts from the command line and from a damaged file reach the terminal
    // only through SafeText.
    const std::string name = base::SafeText(files->database.string());
    try {
        // Locked against other writers from the check to the rename.
        zipdb::repair::WriterLock lock(files->database);
        const zipdb::repair::CheckReport check = zipdb::repair::CheckDatabase(lock);
        if (check.Sound()) {
            std::cout << name << " is sound (table " << check.tableName
                      << "); nothing to repair.\n";
            return 0;
        }
        std::cout << name << " is damaged:\n";
        for (const std::string& problem : check.problems) std::cout << "  " << problem << '\n';
        std::cout.flush();
        const zipdb::repair::RepairReport repair =
            zipdb::repair::RepairDatabase(lock, files->backup);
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
        std::cout << "; " << repair.indexesRebuilt << " indexes rebuilt.\n";
        if (repair.coordinates == zipdb::repair::CoordinateOutcome::Rebuilt) {
            std::cout << repair.coordinatesSaved
                      << " coordinate rows saved; the coordinate tables rebuilt.\n";
        } else if (repair.coordinates == zipdb::repair::CoordinateOutcome::Dropped) {
            std::cout << "The coordinates could not be read and were dropped; run qrxprep, then "
                         "qrxgen to add them.\n";
        }
        std::cout << "The damaged file is kept as " << base::SafeText(files->backup.string())
                  << ".\n";
        return 0;
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "isamrepr: " << base::SafeText(e.what()) << '\n';
        return 1;
    }
}
