#pragma once
// The table engine: database files each holding one table of fixed-width text rows with
// named indexes, kept in SQLite. Open tables are addressed by a number the caller chooses.
//
// The cursor of an open table. Its order is the current index, rows with equal keys in
// insertion order (qrx_row, the row's insertion number, is the last key column); with no
// index set, insertion order alone. Its position is the key and row number of a row, so a
// move is one seek in that order, whatever was inserted or deleted meanwhile.
//
// States (AtStart/AtEnd are set only in OffEnd, and a current row exists only in OnRow):
//   Nowhere  no position yet: after OpenTable, or DeleteIndex of the current index.
//   OnRow    on a row: its values and row number are kept.
//   Deleted  the current row was just deleted: no current row, but its key and row number
//            are kept as the position, so the next move continues from where it was.
//   OffEnd   ran off an end: AtStart, AtEnd, or both (an empty table); no current row.
//
// What each operation does from each state:
//                      Nowhere       OnRow / Deleted         OffEnd
//   MoveFirst/Last     first/last row; none (empty table): OffEnd with AtStart and AtEnd
//   MoveNext           first row     next row; none: AtEnd   AtStart set: first row;
//                                                            only AtEnd: stays
//   MovePrevious       last row      previous row;           AtEnd set: last row;
//                                    none: AtStart           only AtStart: stays
//   SeekEqual/Seek-    first row with equal keys / at or after the keys; none: AtEnd only
//     GreaterOrEqual   (any state; needs a current index)
//   Retrieve/Update    EngineError   OnRow: read / overwrite EngineError
//                      "no current row" (Deleted: error)     "no current row"
//   Delete             EngineError   OnRow -> Deleted        EngineError
//   Insert             adds a row; the state and position stay as they were (a row added
//                      after a Delete numbers after the deleted one, so moves reach it)
//   SetIndex           the state and position stay; the next move follows the new order
//                      from the same row (empty name: insertion order)
// A move that runs off an end in an empty table sets both flags; in an OffEnd state with
// both flags, MoveNext and MovePrevious start at the first / last row. After Update the
// row stays current at its new key (it keeps its row number).
//
// Every call is finished when it returns: outside bulk mode each Insert, Update and Delete
// is committed. Every failure is an EngineError with a message for the user.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "zipdb/Layout.h"
#include "zipdb/Record.h"

namespace zipdb {

// What kind of failure an EngineError is, so that a program can go on after the ones that
// leave the files sound (a busy or unwritable file, a command without a row to act on)
// and stop on damage.
enum class ErrorKind {
    Busy,          // another program holds the file
    CannotWrite,   // the disk is full, or the file or its folder is read-only
    Damaged,       // the file is damaged (or not a database file at all)
    NoCurrentRow,  // Retrieve, Update or Delete without a current row
    Other,         // anything else (a misuse, an I/O error, out of memory)
};

// Every failure of the engine; what() is the message the programs show.
class EngineError : public std::runtime_error {
public:
    explicit EngineError(const std::string& message, ErrorKind kind = ErrorKind::Other)
        : std::runtime_error(message), kind_(kind) {}
    ErrorKind Kind() const { return kind_; }

private:
    ErrorKind kind_;
};

class Table;  // one open table; defined in Engine.cpp

class Engine {
public:
    Engine();
    ~Engine();  // closes every table (committing pending bulk work)
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Opens `tableName` in the file at `file` (the path exactly as given; callers find DOS
    // names with base/DosName.h) as table number `tableNumber`. A missing file is created with the
    // empty table. Throws when the number is in use, the file is not a database, is damaged, or
    // holds another layout.
    void OpenTable(const std::filesystem::path& file, std::string_view tableName, int tableNumber,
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
    // Name matched ignoring case; the current row (or end flag) stays, and the next move
    // goes on from it in the new order. An empty name sets no index (insertion order).
    void SetIndex(int tableNumber, std::string_view indexName);
    // The name as created; empty when no index is set.
    std::string CurrentIndex(int tableNumber) const;
    // Whether the table has an index of that name (matched ignoring case).
    bool HasIndex(int tableNumber, std::string_view indexName) const;

    void MoveFirst(int tableNumber);
    void MoveLast(int tableNumber);
    void MoveNext(int tableNumber);
    void MovePrevious(int tableNumber);
    bool AtStart(int tableNumber) const;
    bool AtEnd(int tableNumber) const;

    // One text per key column of the current index, by the text comparison; none: AtEnd.
    // Fewer texts match the leading key columns only.
    void SeekEqual(int tableNumber, const std::vector<std::string>& keys);
    // Texts for the first one or more key columns; first row at or after them; none: AtEnd.
    void SeekGreaterOrEqual(int tableNumber, const std::vector<std::string>& keys);

    // Buffers must have exactly the table's row length, or EngineError is thrown.
    void Retrieve(int tableNumber, Record& buffer);
    void Insert(int tableNumber, const Record& buffer);
    void Update(int tableNumber, const Record& buffer);
    void Delete(int tableNumber);
    std::int32_t RecordCount(int tableNumber) const;

    // The current row's identity (its insertion number), which stays the same while the row
    // exists, whatever moves, updates or other rows' changes happen. Needs a current row.
    std::int64_t Bookmark(int tableNumber) const;
    // Makes the row with that identity current again, in the current index; when it no
    // longer exists the table is AtEnd (no current row).
    void MoveToBookmark(int tableNumber, std::int64_t bookmark);

    // One transaction over several open tables: their Inserts, Updates, Deletes,
    // CreateIndex and DeleteIndex until CommitTransaction are committed together, and
    // RollbackTransaction undoes them all and puts every table's position (row, end flags,
    // current index) back to what it was at BeginTransaction. One transaction at a time,
    // not in bulk mode. A failed write inside it leaves the transaction to be rolled back.
    void BeginTransaction(const std::vector<int>& tableNumbers);
    void CommitTransaction();
    void RollbackTransaction();  // never throws
    bool InTransaction() const { return !transactionTables_.empty(); }

    // The program is about to wait for the user: every open table ends its read
    // transaction, so that other programs can read and write the files meanwhile. The next
    // call on a table starts a new one.
    void Idle();

private:
    // A file as it was when this engine closed it cleanly (device, inode, size, time of
    // last change). Reopening it unchanged skips the integrity check: the generator closes
    // its table and opens it again before it builds the indexes.
    struct FileStamp {
        std::uint64_t device, inode;
        std::int64_t size, modifiedNs;
        bool operator==(const FileStamp&) const = default;
        bool SameFile(const FileStamp& o) const { return device == o.device && inode == o.inode; }
    };
    static std::optional<FileStamp> StampOf(const std::filesystem::path& file);
    void RememberClosed(std::unique_ptr<Table> table);

    Table& Get(int tableNumber) const;
    std::vector<std::unique_ptr<Table>> tables_;  // indexed by table number
    std::vector<int> transactionTables_;          // the tables of the open transaction
    std::vector<FileStamp> closedClean_;
};

// A transaction of the engine for the lifetime of the object: begun by the constructor,
// rolled back by the destructor unless committed.
class Transaction {
public:
    Transaction(Engine& engine, const std::vector<int>& tableNumbers) : engine_(engine) {
        engine_.BeginTransaction(tableNumbers);
    }
    ~Transaction() {
        if (!done_) engine_.RollbackTransaction();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit() {
        engine_.CommitTransaction();
        done_ = true;
    }

private:
    Engine& engine_;
    bool done_ = false;
};

}  // namespace zipdb
