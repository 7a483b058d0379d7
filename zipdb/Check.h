#pragma once
// The structural check of a database file: everything about a file that can be checked
// without reading its rows, cheap enough for every start (a few small reads of the first
// pages, whatever the size of the file). OpenTable runs it on every file it opens, and the
// repair program runs it for its verdict, so both judge the same file the same way.
//
// It checks, against the file format of FileFormat.h:
//   - the header: application id and format version;
//   - the schema: exactly the layout table (with SQLite's index of its key), the data
//     table and the engine's indexes, each with the SQL text the engine itself writes;
//     nothing extra (no other table, index, view or trigger) but, beside QRXInfo, the
//     coordinate tables of Coordinates.h, all of them exactly as written or none;
//   - the layout record: exactly one, it parses, names the data table, and the data
//     table's columns are those it describes;
//   - the indexes: for the three system tables (SystemTables() in Layout.h) exactly the
//     system's indexes, under their names as created, with their key columns, the
//     QRXTEXT collation and the trailing qrx_row; for any other table, each index is a
//     well-formed engine index (1 to 4 text columns of the layout in QRXTEXT order, then
//     qrx_row).
// Damage inside the rows and index pages is not looked for: SQLite reports a damaged page
// when it reads one.
//
// A file whose schema rows (type, name, table, SQL) are exactly those the programs write for
// a system table, and whose layout record names that table with its layout, is sound with
// nothing more to compare: the header and the layout record are read for every file, the
// rest of the check only for the others (an older spelling of the SQL, anything unexpected).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zipdb/Layout.h"

struct sqlite3;

namespace zipdb {

enum class FileKind {
    Empty,    // an SQLite database holding nothing: a new file
    Foreign,  // an SQLite database of another program, or of a newer format of the engine
    Engine,   // a database file of this engine: sound when no problem was found
};

struct StructureReport {
    FileKind kind = FileKind::Engine;
    // SQLite's result code when the file could not be read (SQLITE_NOTADB for a file that
    // is not an SQLite database, SQLITE_CORRUPT for a damaged schema page, SQLITE_BUSY...);
    // 0 when it could. The problems then say what could not be read.
    int readError = 0;
    std::string tableName;         // Engine: the table the layout record names (as stored)
    std::optional<Layout> layout;  // Engine: the layout the record holds, when it parses
    // Short texts, safe to show (names from the file pass through base::SafeText), without
    // the file's name. Foreign: why the file is not one of the engine's. Engine: the damage.
    std::vector<std::string> problems;
    // The system table's indexes that are not in the file (their problems are among the
    // problems too): a file being built has not created them yet.
    std::vector<std::string> missingIndexes;
    // Sound, and the schema rows are exactly those written for the system table of that
    // name: its indexes are the system table's, key columns as defined, under their names.
    bool canonical = false;

    bool Sound() const { return readError == 0 && kind == FileKind::Engine && problems.empty(); }
};

// The problem text of a system index missing from the file.
std::string MissingIndexProblem(std::string_view indexName);

// Checks the database `schema` of `db` ("main", or the name a file is attached under).
// The connection needs no collation registered. Never throws for what it finds in the
// file; changes nothing.
StructureReport CheckStructure(sqlite3* db, std::string_view schema = "main");

}  // namespace zipdb
