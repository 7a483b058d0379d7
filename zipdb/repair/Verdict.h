#pragma once
// The verdict of the repair program on a database file: sound or damaged, and why. Its
// structural part (header, schema, layout record, indexes) is one call, the same check
// qrx makes at every start, so both programs give the same verdict on the same file;
// besides, SQLite reads every page and every index entry of the file.

#include <filesystem>
#include <string>
#include <vector>

#include "zipdb/Check.h"

namespace zipdb {
class Connection;
}

namespace zipdb::repair {

class WriterLock;

struct CheckReport {
    std::string tableName;              // safe to show; empty when it cannot be read
    std::vector<std::string> problems;  // safe to show; empty when the file is sound
    bool Sound() const { return problems.empty(); }
};

// How much of the file SQLite reads besides its structure: every page, or also every
// index entry compared with its row (what isamrepr's verdict needs: an index can miss rows
// with all its pages intact). A file these tools have just written needs only the pages.
enum class CheckDepth { EveryIndexEntry, EveryPage };

// The structural check of an open file (zipdb/Check.h). Throws NotEngineDatabase, naming
// `file`, when the file is no database of the engine (an empty or foreign SQLite file).
StructureReport RequireEngineDatabase(Connection& db, const std::filesystem::path& file);

// Checks the locked file, and removes the hidden work files a killed run of the tools left
// beside it. A hot journal beside the file is rolled back on a copy, and the copy is
// checked: the file and its journal are never changed. A file that is busy is never taken
// for damaged: EngineError (Busy). Throws NotEngineDatabase for a file that is not an
// engine database and EngineError when the file cannot be read at all.
CheckReport CheckDatabase(const WriterLock& lock, CheckDepth depth = CheckDepth::EveryIndexEntry);
// The same for a file that is locked for the check alone.
CheckReport CheckDatabase(const std::filesystem::path& file,
                          CheckDepth depth = CheckDepth::EveryIndexEntry);

}  // namespace zipdb::repair
