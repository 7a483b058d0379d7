/*
 * Salvages the rows, indexes and coordinates of a damaged table into a new file and swaps that in
 * for the old one. Reading goes through a working copy and writing to a temporary file, and the
 * replacement comes only after the new file has passed a check of every page. The writer lock is
 * held across all of it, so no other writer's change can fall between the copy and the swap. A
 * failure before the swap is thrown and leaves the old content in place.
 */
#include "zipdb/repair/Repair.h"

#include "base/AtomicFile.h"
#include "base/FileError.h"
#include "base/SafeText.h"
#include "base/Utf8.h"
#include "zipdb/Connection.h"
#include "zipdb/Coordinates.h"
#include "zipdb/Engine.h"
#include "zipdb/Record.h"
#include "zipdb/repair/CoordinateSalvage.h"
#include "zipdb/repair/FileHeader.h"
#include "zipdb/repair/PageReader.h"
#include "zipdb/repair/Replacement.h"
#include "zipdb/repair/Salvage.h"
#include "zipdb/repair/TableDescription.h"
#include "zipdb/repair/Verdict.h"
#include "zipdb/repair/WorkingCopy.h"
#include "zipdb/repair/WriterLock.h"

namespace zipdb::repair {

namespace fs = std::filesystem;

namespace {

// A row of the table: qrx_row, then one text per column that fits its width.
AcceptRow RowsOf(const Layout& layout) {
    // The lambda keeps a reference to the layout, so the TableDescription it comes from must
    // outlive the salvage.
    return [&layout](const RecordValues& record, std::int64_t& key) {
        if (record.size() != layout.ColumnCount() + 1 || record[0].kind != ValueKind::Integer) {
            return false;
        }
        for (std::size_t i = 0; i < layout.ColumnCount(); ++i) {
            // Rebuild copies these values into fields without a test of its own, so a row of the
            // wrong shape has to be refused here.
            if (record[i + 1].kind != ValueKind::Text ||
                base::utf8::Length(record[i + 1].bytes) > layout.Columns()[i].width) {
                return false;
            }
        }
        key = record[0].integer;
        return true;
    };
}

// The table anew in `path`: the rows in their old order, then every index.
void Rebuild(const fs::path& path, const TableDescription& table,
             const std::map<std::int64_t, RecordValues>& rows) {
    Engine engine;
    engine.OpenTable(path, table.name, 1, table.layout);
    engine.BeginBulk(1);
    Record record(table.layout);
    // The map yields the keys in ascending order. The old key serves for that order alone and is
    // not passed to Insert.
    for (const auto& [key, row] : rows) {
        for (std::size_t i = 0; i < table.layout.ColumnCount(); ++i) {
            record.SetField(i, row[i + 1].bytes);
        }
        engine.Insert(1, record);
    }
    engine.CommitBulk(1);
    for (const IndexDef& index : table.indexes) {
        engine.CreateIndex(1, index.name, false, index.columns);
    }
    // Closed before the caller hands the same path to WriteCoordinates and then to CheckDatabase.
    engine.CloseAll();
}

}  // namespace

RepairReport RepairDatabase(const fs::path& file, const fs::path& backup) {
    // The lock lives until the other overload returns, so it covers the replacement too.
    WriterLock lock(file);
    return RepairDatabase(lock, backup);
}

RepairReport RepairDatabase(WriterLock& lock, const fs::path& backup) {
    const fs::path& file = lock.File();
    // Comes before any work file is removed or written, so a backup path that names the file
    // itself stops the repair at once.
    RequireDistinct(file, backup);
    try {
        RemoveStaleWorkFiles(file);
        RemoveStaleWorkFiles(backup);
        const WorkingCopy copy(lock, true);
        try {
            Connection db(true);
            db.Open(copy.Path(), "", AsFound());
            // Only SqlError is swallowed below; a file that opens but is found not to be the
            // engine's ends the repair here.
            RequireEngineDatabase(db, file);
        } catch (const SqlError&) {
            // SQLite cannot read the copy's schema: damage, which the page reader reads past.
        }
        const PageReader pages(copy.Path());
        const TableDescription table = DescribeTable(pages, copy.Path(), file);
        // Runs after DescribeTable, which supplies the root to start from, the roots of other
        // trees and the layout that decides which records count as rows.
        const SalvageResult salvage =
            SalvageRows(pages, table.root, table.otherRoots, RowsOf(table.layout));
        const SalvagedCoordinates coordinates = SalvageCoordinates(pages, table);

        base::AtomicFile rebuilt(file);
        Rebuild(rebuilt.TemporaryPath(), table, salvage.rows);
        // The coordinate tables anew from the points that could be read; without any, the
        // file is rebuilt without them (as a database built from data files without
        // coordinates), never without a row of the table.
        WriteCoordinates(rebuilt.TemporaryPath(), coordinates.points);
        const CheckReport check = CheckDatabase(rebuilt.TemporaryPath(), CheckDepth::EveryPage);
        if (!check.Sound()) {
            throw EngineError(file.string() + ": the rebuilt file failed its check (" +
                              check.problems.front() + "); nothing was changed");
        }
        // Until this call the rebuilt rows, indexes and coordinates exist only in the temporary
        // file.
        ReplaceKeepingBackup(lock, backup, rebuilt);

        RepairReport report;
        report.tableName = base::SafeText(table.name);
        report.rowsSaved = std::int64_t(salvage.rows.size());
        report.rowsLost = salvage.rowsLost;
        report.rowsLostAtMost = salvage.rowsLostAtMost;
        report.pagesUnreadable = salvage.pagesUnreadable;
        report.indexesRebuilt = table.indexes.size();
        // Without coordinates in the file the outcome keeps its default, None; Dropped means there
        // were tables but no point could be read.
        if (coordinates.inFile) {
            report.coordinates = coordinates.points.empty() ? CoordinateOutcome::Dropped
                                                            : CoordinateOutcome::Rebuilt;
        }
        report.coordinatesSaved = std::int64_t(coordinates.points.size());
        return report;
    } catch (const base::FileError& e) {
        // Turned into EngineError so that a caller has one kind of error to catch for file and
        // engine failures.
        throw EngineError(e.what());
    }
}

}  // namespace zipdb::repair
