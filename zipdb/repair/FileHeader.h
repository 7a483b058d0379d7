#pragma once
// The 100-byte header that starts every database file: telling a file of the engine from
// any other file before SQLite reads it, and putting back, in a working copy of a damaged
// file, the fields SQLite needs before it reads anything.

#include <filesystem>

#include "zipdb/Engine.h"

namespace zipdb::repair {

// The file is not a database file of the engine at all (as opposed to a damaged one).
class NotEngineDatabase : public EngineError {
public:
    explicit NotEngineDatabase(const std::string& message)
        : EngineError(message, ErrorKind::Damaged) {}
};

// Makes sure `file` is a regular file that can be a file of the engine: an SQLite file,
// or one whose magic is destroyed but whose header holds the engine's application id.
// Throws EngineError naming the file when it is missing ("File not found"), a folder, a
// FIFO, a device or unreadable, and NotEngineDatabase when it is empty or no SQLite file
// of the engine. Which SQLite files are the engine's the structural check tells
// (RequireEngineDatabase). Reads the header only; never blocks, never writes.
void RequireEngineFile(const std::filesystem::path& file);

// In a working copy of a damaged file: the magic, a page size that fits the pages, the
// format numbers, no reserved bytes and UTF-8, as in every file the engine writes. The
// database size is set to 0 so that the length of the file counts: a file cut off at its
// end opens, with its lost pages missing. The schema, the layout record and the rows stay.
// Throws EngineError when the first page is destroyed beyond that.
void RepairHeader(const std::filesystem::path& copy);

}  // namespace zipdb::repair
