#pragma once
// Checking, repairing and compacting a database file of the engine, for the programs
// isamrepr and isampack. A file is sound when SQLite finds its pages and indexes
// consistent and its table matches the layout recorded in it. Nothing here ever writes
// a database file in place halfway: a repaired file is built beside the old one and
// renamed over it, and compaction runs inside one SQLite transaction.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "zipdb/Engine.h"

namespace zipdb {

// The file is not a database of the engine at all (as opposed to a damaged one).
class NotEngineDatabase : public EngineError {
public:
    using EngineError::EngineError;
};

struct CheckReport {
    std::string tableName;              // the table the file holds
    std::vector<std::string> problems;  // empty when the file is sound (at most a few)
    bool Sound() const { return problems.empty(); }
};

// Checks the file. Throws NotEngineDatabase for a file that is not an engine database
// and EngineError when the file cannot be read at all. Changes nothing in the file.
CheckReport CheckDatabase(const std::filesystem::path& file);

struct RepairReport {
    std::string tableName;
    std::int64_t rowsSaved = 0;
    std::optional<std::int64_t> rowsLost;  // known when an index or the table could count
    std::size_t indexesRebuilt = 0;
};

// Rebuilds a damaged file: copies it as it is to `backup`, reads every row that can still
// be read (following the table's pages, and also its pages that damage cut off), writes
// the table and its indexes anew beside the file and renames the result over it. The
// rows are read from a copy whose header fields of the file format are put back, so a
// file with a damaged header, or cut off at its end, is repaired too. Throws
// NotEngineDatabase, or EngineError when no repair is possible (the file is left alone).
RepairReport RepairDatabase(const std::filesystem::path& file, const std::filesystem::path& backup);

struct PackReport {
    std::uintmax_t sizeBefore = 0;
    std::uintmax_t sizeAfter = 0;
};

// Copies a sound file to `backup`, then compacts it in place (VACUUM). Throws
// NotEngineDatabase, or EngineError for a damaged file (which is left alone).
PackReport PackDatabase(const std::filesystem::path& file, const std::filesystem::path& backup);

}  // namespace zipdb
