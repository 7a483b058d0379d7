#pragma once
// Rebuilding a damaged database file from every row that can still be read, for the
// program isamrepr. The damaged file is kept as the backup; the rebuilt one is written
// beside it as a hidden temporary file and renamed over it only when it is complete and
// checked sound, so the file is never changed halfway.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace zipdb::repair {

class WriterLock;

// What became of the coordinate tables beside QRXInfo (zipdb/Coordinates.h).
enum class CoordinateOutcome {
    None,     // the file had none
    Rebuilt,  // rebuilt from every point that could be read
    Dropped,  // no point could be read: the file is rebuilt without them
};

struct RepairReport {
    std::string tableName;                 // safe to show
    std::int64_t rowsSaved = 0;            // counted on the table's own pages
    std::optional<std::int64_t> rowsLost;  // known when the table's b-tree was read whole
    // Otherwise a bound from the row numbers around the lost pages (exact when no row
    // between them was ever deleted), unless a lost page had none above it.
    std::optional<std::int64_t> rowsLostAtMost;
    std::size_t pagesUnreadable = 0;  // pages of the table that could not be read
    std::size_t indexesRebuilt = 0;
    CoordinateOutcome coordinates = CoordinateOutcome::None;
    std::int64_t coordinatesSaved = 0;  // the points the rebuilt tables hold
};

// Reads the file's rows from a working copy (its journal rolled back there, its header
// made readable, so a file with a damaged header or cut off at its end is repaired too),
// rebuilds the table and its indexes (and QRXInfo's coordinate tables), keeps the file as it was as
// `backup` (with its journal) and puts the rebuilt file in its place. Hidden work files a killed
// run left beside the file or the backup are removed first. Throws NotEngineDatabase, or
// EngineError when no repair is possible; the file is left alone then.
// The file stays locked against other writers throughout (WriterLock), from the check
// that found it damaged on.
RepairReport RepairDatabase(WriterLock& lock, const std::filesystem::path& backup);
// The same for a file locked for the repair alone.
RepairReport RepairDatabase(const std::filesystem::path& file, const std::filesystem::path& backup);

}  // namespace zipdb::repair
