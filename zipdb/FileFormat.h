#pragma once
// The database file format, for zipdb's own sources (the engine, the structural check, the
// repair and compaction tools). Programs outside zipdb never see SQLite and must not
// include this header.
//
// File format (format version 1). A database file is one SQLite database holding one
// table; any SQLite tool can read it (sorting or using its indexes needs the collation).
//
//   PRAGMA application_id = 0x51525844 ("QRXD"), PRAGMA user_version = 1
//       mark the file as a zip database file; a file with another application id and
//       without the layout table, or an SQLite database that already holds other things,
//       is foreign and refused.
//
//   CREATE TABLE qrx_layout(table_name TEXT PRIMARY KEY, layout BLOB NOT NULL)
//       exactly one row: the table's name as created and its layout in the serialized
//       form of Layout::Serialize (16-bit column count, then per column kind byte, 16-bit
//       width low byte first, name ending in a zero byte). OpenTable compares it with the
//       layout the program hands over.
//
//   CREATE TABLE "<table>"(
//       qrx_row INTEGER PRIMARY KEY,                    -- insertion order, see below
//       "<column>" TEXT NOT NULL COLLATE QRXTEXT, ...   -- text columns (kind 12)
//       "<column>" TEXT NOT NULL, ...                   -- long text columns (kind 8)
//   ) WITHOUT ROWID
//       columns in layout order, named as in the layout. A value is stored without its
//       trailing spaces (a blank field is ''), long text included; Retrieve fills every
//       field up to its column width again. qrx_row numbers the rows in the order they
//       were inserted: a new row gets max(qrx_row) + 1, but never less than the rowid of
//       the layout record (below); Update keeps the number.
//
//   The rowid of the layout record is the lowest row number a new row may take: Delete
//   raises it past the number of the row it deletes, so that no number is ever given to a
//   second row (a program showing a row finds it again by its number). A new file's
//   record has rowid 1, so files written before it counted simply number on from
//   max(qrx_row) + 1; the structural check does not look at it.
//
//   CREATE INDEX "<index>" ON "<table>"("<key>" COLLATE QRXTEXT, ..., qrx_row)
//       one SQLite index per engine index, under the name exactly as created, with its
//       1 to 4 key columns followed by qrx_row. The trailing qrx_row makes the index order
//       total (equal keys in insertion order) and lets every move be a single seek on
//       (keys..., qrx_row): SQLite does not use an implicit rowid inside a row-value
//       comparison, which is why the table is WITHOUT ROWID with a real qrx_row column.
//
//   The schema holds exactly these entries (and SQLite's own index of qrx_layout's key),
//   each with the SQL text above, byte for byte: TableSql, LayoutTableSql and IndexSql
//   write it, and CheckStructure (Check.h) compares it. A file of one of the system's
//   three tables (SystemTables() in Layout.h) holds exactly that table's layout and
//   indexes. Anything else is damage: a missing, extra or altered entry.
//
//   QRXTEXT is the collation zipdb::CompareText (TextCompare.cpp), registered on every
//   connection by RegisterTextCollation. Names of SQLite's own objects (sqlite_*) and
//   the names qrx_layout and qrx_row are reserved.
//
// Durability: rollback journal (journal_mode=DELETE) with synchronous=FULL. Outside bulk
// mode and transactions every Insert, Update and Delete is its own transaction, so when
// the call returns the change is in the database file itself: a killed process loses
// nothing, and a power loss can neither corrupt the file nor lose a reported write. The
// journal (rather than WAL) keeps the database one self-contained file between writes,
// with no -wal/-shm files that a copy, the repair tool or the compaction tool could miss.
//
// Several files, one commit. An Engine keeps every table it opens on one SQLite
// connection: the first file opened is the connection's main database and every other one
// is ATTACHed under the schema name "t<table number>". A transaction that writes several
// files is then committed by SQLite through a super-journal beside the main file: each
// file's journal names it, and deleting it is the one moment the whole change becomes
// committed. A kill or power loss before that moment rolls back every file the next time
// it is opened (by the engine or by any SQLite program); after it, no file is rolled
// back. This needs a main database that is a real file (SQLite gives no cross-file
// atomicity for an in-memory or temporary main database) and the rollback journal (not
// WAL) in every file. When the table of the main file is closed while others stay open,
// the engine opens the connection again with one of them as main (see Engine.cpp).
//
// Locking: between calls the engine keeps a read transaction (shared locks on the files it
// read) for speed (Connection::BeginRead); Engine::Idle ends it, and qrx calls Idle before it
// waits for a key, so other programs (the sqlite3 shell) can read and write the files while
// it waits.
//
// Files are named to SQLite as "file:" URIs with every unusual byte percent-encoded and
// mode=rw (or rwc where a missing file is to be created), so no file name can add URI
// parameters or turn into something else, and a file that must exist is never created.
//
// A new companion file (CreateTableFile) is written whole into a hidden temporary file
// beside its place (".<name>.tmp-XXXXXX", base/AtomicFile.h), with its table and indexes,
// synced, and renamed into place: a killed creation leaves no file or a complete one.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zipdb/Layout.h"

struct sqlite3;

namespace zipdb::fileformat {

inline constexpr std::int32_t kApplicationId = 0x51525844;  // "QRXD"
inline constexpr int kVersion = 1;                          // PRAGMA user_version
inline constexpr const char* kLayoutTable = "qrx_layout";   // (table_name, layout)
inline constexpr const char* kRowColumn = "qrx_row";        // insertion order, primary key
inline constexpr const char* kCollation = "QRXTEXT";        // zipdb::CompareText
inline constexpr std::size_t kMaxKeyColumns = 4;

// An SQL identifier in double quotes. Only ever made from names checked against a layout
// or an index list, and quoted so that no name can change what a statement does.
std::string Quote(std::string_view name);

// The statements that create a file's entries. Without `schema` the text is exactly what
// SQLite keeps in sqlite_schema; with it, the same statement for an attached file (SQLite
// keeps it without the schema name). `keyColumns` are spelled as in the layout.
std::string LayoutTableSql(std::string_view schema = {});
std::string TableSql(std::string_view tableName, const Layout& layout,
                     std::string_view schema = {});
std::string IndexSql(std::string_view indexName, std::string_view tableName,
                     const std::vector<std::string>& keyColumns, std::string_view schema = {});
// Creates the index of IndexSql inside the caller's transaction, with the same entries and
// the same text in the schema, but sorted while it is built by the key columns alone:
// SQLite's sorter then reads and compares one field less of every entry (the row number),
// and as it keeps entries of equal keys in the order of the table, that is row number
// order. Returns the SQLite result code of the first failure, or SQLITE_OK; the caller
// rolls its transaction back on a failure.
int CreateIndexSortedByKeys(sqlite3* db, std::string_view indexName, std::string_view tableName,
                            const std::vector<std::string>& keyColumns,
                            std::string_view schema = {});
// The two header fields of a new file, as one statement list.
std::string HeaderSql(std::string_view schema);

// Writes the whole structure of a new file into the empty database `schema` of `db`:
// header, layout table and record, the table and `indexes`. Runs inside the caller's
// transaction. Returns the SQLite result code of the first failure, or SQLITE_OK.
int WriteNewTable(sqlite3* db, std::string_view schema, std::string_view tableName,
                  const Layout& layout, const std::vector<IndexDef>& indexes);

// Registers QRXTEXT on a connection; needed before reading an index or sorting a table.
// Returns the SQLite result code.
int RegisterTextCollation(sqlite3* db);

}  // namespace zipdb::fileformat
