#pragma once
// The table engine: database files each holding one table of fixed-width text rows with
// named indexes, kept in SQLite. Open tables are addressed by a number the caller chooses.
//
// Each open table has a cursor: an order (the current index, or insertion order), at most
// one current row, and the flags AtStart and AtEnd. Its states and what every operation
// does from each are the table in zipdb/Table.h. In short: moves and seeks follow the
// current index, rows with equal keys in insertion order; a move off an end sets AtStart
// or AtEnd (both in an empty table); Retrieve, Update and Delete need a current row;
// after Delete the next move goes on from where the deleted row was.
//
// Every call is finished when it returns: outside bulk mode and transactions each Insert,
// Update and Delete is committed. A row number (Bookmark) is never given to a second row,
// also after the row that had it was deleted.
//
// Files that change under an open table: a file another program replaced (a new database,
// a repair, a pack) is noticed at the next read transaction and the next write, which
// fail with ErrorKind::Replaced; a file whose schema another program changed (a trigger,
// an index) is checked again before the next write, which fails as the opening would. Every failure
// is an EngineError with a message for the user. The file format, and how one transaction spans
// several files, are described in zipdb/FileFormat.h.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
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
    Foreign,       // not the file asked for: empty, another program's database, or
                   // holding another table or another layout
    NoCurrentRow,  // Retrieve, Update or Delete without a current row
    Replaced,      // another program replaced or removed the file while it was open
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

// How OpenTable treats the file.
enum class OpenMode {
    // A missing or empty file is created with the empty table. A file of one of the
    // system's tables may still lack some of its indexes (a file being built).
    CreateIfMissing,
    // The file must exist and hold the table, complete with its indexes. Nothing is
    // created or written: a missing, empty or foreign file is refused as it is.
    MustExist,
};

// Creates a new database file holding the system table `table` with all its indexes and
// no rows: written whole into a hidden temporary file beside `file` and renamed into
// place, so that a failure or a kill never leaves a file without its indexes. Throws
// EngineError; an existing file at `file` is replaced.
void CreateTableFile(const std::filesystem::path& file, const SystemTable& table);

class Connection;  // the SQLite connection; defined in Connection.h, inside zipdb
class Table;       // one open table; defined in Table.h, inside zipdb

// Whether an engine may write. A read-only engine opens every file read-only (SQLite's
// mode=ro): it never creates, changes or rolls back a file, and every write is refused by
// SQLite as "the file cannot be written". Its tables open as with OpenMode::MustExist.
enum class Access { ReadWrite, ReadOnly };

class Engine {
public:
    Engine();
    explicit Engine(Access access);
    ~Engine();  // closes every table (committing pending bulk work)
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Opens `tableName` in the file at `file` (the path exactly as given; callers find DOS
    // names with base/DosName.h) as table number `tableNumber` (0 to 255). Checks the
    // file's structure first (zipdb/Check.h); damage in the rows shows when they are read.
    // Throws when the number is in use, the file is not a database, is damaged, or holds
    // another table or layout; at most 11 tables are open at a time; not inside a
    // transaction. `keepReading`: the read transaction the opening checks the file in goes
    // on, as after a read, for the caller's first reads and the next files it opens the same
    // way (each file is then locked and its journal looked for once), until Idle ends it;
    // otherwise the opening leaves no lock on the file.
    void OpenTable(const std::filesystem::path& file, std::string_view tableName, int tableNumber,
                   const Layout& layout, OpenMode mode = OpenMode::CreateIfMissing,
                   bool keepReading = false);
    // Writes pending changes and closes one table / every open table. Not inside a
    // transaction (CloseAll rolls an open one back).
    void CloseTable(int tableNumber);
    void CloseAll();
    bool IsOpen(int tableNumber) const;

    // Bulk load (the generator): until CloseTable or CommitBulk, writes go into one
    // transaction; CommitBulk commits what was written so far and starts a new one. The
    // transaction is the engine's: writes to other open tables meanwhile join it, and
    // opening or closing another table commits it and starts a new one.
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
    // Insert of each buffer in turn, in one statement for each InsertGroup rows (for a bulk
    // load: SQLite then does about 40% less work per row); a group that fails adds none of
    // its rows.
    void InsertMany(int tableNumber, std::span<const Record* const> buffers);
    static constexpr std::size_t InsertGroup = 32;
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
    // CreateIndex and DeleteIndex until CommitTransaction are committed together, all or
    // nothing, also against a kill or a power loss at any moment; RollbackTransaction
    // undoes them all and puts every table's position (row, end flags, current index) back
    // to what it was at BeginTransaction. One transaction at a time, not in bulk mode; the
    // other open tables can be read but not written meanwhile, and no table is opened or
    // closed. A failed write inside it leaves the transaction to be rolled back; a failed
    // commit rolls it back.
    void BeginTransaction(const std::vector<int>& tableNumbers);
    void CommitTransaction();
    void RollbackTransaction();  // never throws
    bool InTransaction() const { return !transactionTables_.empty(); }

    // The program is about to wait for the user: the engine ends its read transaction,
    // so that other programs can read and write the files meanwhile (a bulk load or a
    // transaction stays open). The next call on a table starts a new one.
    void Idle();

    // The connection the tables run on, for zipdb's own reads beside them (the coordinate
    // tables of the main file, Coordinates.h); its main database is the first table's file.
    Connection& Shared() { return *connection_; }

private:
    Table& Get(int tableNumber) const;
    // The table for one of its operations, refused when it failed (Table::Failure).
    Table& Use(int tableNumber) const;
    // The table, refused when a transaction is open that it is not part of.
    Table& ForWriting(int tableNumber);
    std::string Files(const std::vector<int>& tableNumbers) const;  // for messages
    void CommitBulkWork();
    void ResumeBulk();
    void CloseOne(int tableNumber);
    void Rehome();

    std::unique_ptr<Connection> connection_;      // every table's; open while one is
    std::vector<std::unique_ptr<Table>> tables_;  // indexed by table number
    int mainTable_ = -1;                          // the table of the main database
    std::vector<int> transactionTables_;          // the tables of the open transaction
    std::vector<int> bulkTables_;                 // the tables in bulk mode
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
