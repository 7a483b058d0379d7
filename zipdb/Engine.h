#pragma once
// The table engine: database files each holding one table of fixed-width text rows with
// named indexes, kept in SQLite. Open tables are addressed by a number the caller chooses.
//
// Cursor of an open table (one per table):
//   OnRow    - positioned on a row (its key and row id under the current index are kept).
//   AtStart  - ran off the first row (MovePrevious, or MoveFirst/MoveLast on an empty table).
//   AtEnd    - ran off the last row, or a seek found nothing (or the table is empty).
//   Nowhere  - just opened, or after SetIndex before any move; no current row.
// With no index set, moves follow insertion order (row id).
//   MoveFirst/MoveLast: first/last row; empty table -> AtStart and AtEnd both set.
//   MoveNext: OnRow -> next row or AtEnd; AtStart -> first row; AtEnd -> stays AtEnd.
//   MovePrevious: OnRow -> previous row or AtStart; AtEnd -> last row; AtStart -> stays.
//   Delete: removes the current row; MoveNext then reaches the row that followed it.
//   Retrieve, Update, Delete with no current row throw EngineError.
// Rows with equal keys keep insertion order (row id is the last key column).

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "zipdb/Layout.h"
#include "zipdb/Record.h"

namespace zipdb {

// Every failure of the engine; what() is the message the programs show.
class EngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Table;  // one open table; defined in Engine.cpp

class Engine {
public:
    Engine();
    ~Engine();  // closes every table (committing pending bulk work)
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Opens `tableName` in the file at `path` (matched ignoring case, see DosPath.h) as table
    // number `tableNumber`. A missing file is created with the empty table. Throws when the
    // number is in use, the file is not a database, is damaged, or holds another layout.
    void OpenTable(std::string_view path, std::string_view tableName, int tableNumber,
                   const Layout& layout);
    // Writes pending changes and closes one table / every open table.
    void CloseTable(int tableNumber);
    void CloseAll();
    bool IsOpen(int tableNumber) const;

    // Bulk load (the generator): until CloseTable or CommitBulk, writes go into one
    // transaction; CommitBulk commits what was written so far and starts a new one.
    void BeginBulk(int tableNumber);
    void CommitBulk(int tableNumber);

    // 1 to 4 key columns, names matched ignoring case; `unique` is accepted but always off
    // in this system (duplicates allowed).
    void CreateIndex(int tableNumber, std::string_view indexName, bool unique,
                     const std::vector<std::string>& columns);
    void DeleteIndex(int tableNumber, std::string_view indexName);
    // Name matched ignoring case; leaves no current row.
    void SetIndex(int tableNumber, std::string_view indexName);
    // The name as created; empty when no index is set.
    std::string CurrentIndex(int tableNumber) const;

    void MoveFirst(int tableNumber);
    void MoveLast(int tableNumber);
    void MoveNext(int tableNumber);
    void MovePrevious(int tableNumber);
    bool AtStart(int tableNumber) const;
    bool AtEnd(int tableNumber) const;

    // One text per key column of the current index, by the text comparison; none: AtEnd.
    void SeekEqual(int tableNumber, const std::vector<std::string>& keys);
    // Texts for the first one or more key columns; first row at or after them; none: AtEnd.
    void SeekGreaterOrEqual(int tableNumber, const std::vector<std::string>& keys);

    // Buffers must have exactly the table's row length, or EngineError is thrown.
    void Retrieve(int tableNumber, Record& buffer);
    void Insert(int tableNumber, const Record& buffer);
    void Update(int tableNumber, const Record& buffer);
    void Delete(int tableNumber);
    std::int32_t RecordCount(int tableNumber) const;

private:
    Table& Get(int tableNumber) const;
    std::vector<std::unique_ptr<Table>> tables_;  // indexed by table number
};

}  // namespace zipdb
