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

// Makes sure `file` is a regular file that starts with the header of an engine file: the
// engine's application id, and SQLite's magic unless only the magic is destroyed. Throws
// EngineError naming the file when it is missing ("File not found"), a folder, a FIFO, a
// device or unreadable, and NotEngineDatabase when it is empty, foreign, or made by
// another version of the engine. Reads the header only; never blocks, never writes.
void RequireEngineFile(const std::filesystem::path& file);

// In a working copy of a damaged file: the magic, a page size that fits the pages, the
// format numbers, no reserved bytes and UTF-8, as in every file the engine writes. The
// database size is set to 0 so that the length of the file counts: a file cut off at its
// end opens, with its lost pages missing. The schema, the layout record and the rows stay.
// Throws EngineError when the first page is destroyed beyond that.
void RepairHeader(const std::filesystem::path& copy);

}  // namespace zipdb::repair
