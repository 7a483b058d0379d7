#pragma once
// One open table of the engine, inside zipdb: its cursor, its statements, its moves,
// seeks, reads and writes. The Engine (Engine.h) addresses tables by number and owns the
// connection every table of it runs on.
//
// The cursor. Its order is the current index, rows with equal keys in insertion order
// (qrx_row, the row's insertion number, is the last key column); with no index set,
// insertion order alone. Its position is the key and row number of a row, so a move is one
// seek in that order, whatever was inserted or deleted meanwhile. MoveNext walks on: the
// statement of the first MoveNext from a position (or of the seek greater or equal that
// found it) keeps stepping for the next rows while nothing else happens on the connection
// (see WalkForward).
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
//   Rollback           the state, position and current index of BeginTransaction return
// A move that runs off an end in an empty table sets both flags; in an OffEnd state with
// both flags, MoveNext and MovePrevious start at the first / last row. After Update the
// row stays current at its new key (it keeps its row number).
//
// Invariants, checked after every operation in debug and sanitizer builds
// (CheckInvariants): a position (OnRow, Deleted) is exactly when a row is kept; AtStart or
// AtEnd is set exactly in OffEnd; the current index is one of the table's indexes; the
// connection's mode agrees with SQLite's transaction state.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/FileIdentity.h"
#include "zipdb/Connection.h"
#include "zipdb/Engine.h"
#include "zipdb/FileFormat.h"
#include "zipdb/Layout.h"
#include "zipdb/Record.h"

namespace zipdb {

enum class CursorState { Nowhere, OnRow, Deleted, OffEnd };

class Table {
public:
    // The table's file (an absolute path) is the database `schema` of `connection`;
    // `where` names it in messages (the path as the caller gave it, made safe to show).
    Table(Connection& connection, std::string schema, std::filesystem::path file, std::string where,
          const Layout& layout);
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Refuses reserved table and column names, before any file is touched.
    static void CheckNames(std::string_view tableName, const Layout& layout);
    // Checks the file's structure and reads the table's layout and indexes; a new (empty)
    // file gets the empty table when `mode` allows creating. `keepReading`: the read
    // transaction of the check goes on (Engine::OpenTable).
    void Open(std::string_view tableName, OpenMode mode, bool keepReading = false);

    const std::filesystem::path& File() const { return file_; }
    const std::string& Where() const { return where_; }
    const std::string& Schema() const { return schema_; }
    std::string Description() const { return name_ + " in " + where_; }
    // Finalizes every prepared statement (before the connection closes); they are
    // prepared again on first use.
    void ForgetStatements();
    // The connection was opened anew with other files: the table's file is now `schema`
    // on `connection`.
    void MoveTo(Connection& connection, std::string schema);

    void CreateIndex(std::string_view indexName, const std::vector<std::string>& columns);
    void DeleteIndex(std::string_view indexName);
    void SetIndex(std::string_view indexName);
    std::string CurrentIndex() const { return current_ ? current_->name : std::string(); }
    bool HasIndex(std::string_view indexName) const;

    void MoveFirst() { MoveToEnd(kMoveFirst); }
    void MoveLast() { MoveToEnd(kMoveLast); }
    void MoveNext() { MoveOn(kMoveNext); }
    void MovePrevious() { MoveOn(kMovePrevious); }
    bool AtStart() const { return atStart_; }
    bool AtEnd() const { return atEnd_; }
    void Seek(bool equal, const std::vector<std::string>& keys);

    void Retrieve(Record& buffer);
    void Insert(const Record& buffer);
    // Insert of each record in turn, in groups of Engine::InsertGroup rows (one statement
    // each): a group that fails adds none of its rows.
    void InsertMany(std::span<const Record* const> buffers);
    void Update(const Record& buffer);
    void Delete();
    std::int32_t RecordCount();

    std::int64_t Bookmark() const;
    void MoveToBookmark(std::int64_t bookmark);

    // Why the table cannot go on (its indexes could not be read again after a rollback);
    // empty while it can. The engine refuses every further operation with it.
    const std::string& Failure() const { return failure_; }

    // A transaction of the engine over this table: its position at the start, kept for a
    // rollback, and whether its indexes changed meanwhile.
    void SavePosition();
    void Committed();
    void RolledBack() noexcept;

private:
    // The statements of one index (or of insertion order), prepared on first use.
    enum Op : std::size_t {
        kMoveFirst,
        kMoveLast,
        kMoveNext,
        kMovePrevious,
        kWalkForward,  // every row after a position, in order: stepped row by row
        kSeekEqual,    // + key count - 1
        kSeekGreaterOrEqual = kSeekEqual + fileformat::kMaxKeyColumns,  // + key count - 1
        kOpCount = kSeekGreaterOrEqual + fileformat::kMaxKeyColumns,
    };
    struct Index {
        std::string name;       // as created; empty for insertion order
        std::vector<int> keys;  // key columns, positions in the layout
        std::array<Statement, kOpCount> statements{};
    };
    enum WriteKind { kInsert, kInsertGroup, kUpdate, kDelete };
    // About the bytes of the keys of `index` over the table's rows, for the sorter.
    std::int64_t KeyBytes(const Index& index);

    // --- SQLite access ---
    [[noreturn]] void Fail(int rc, std::string_view doing);
    sqlite3_stmt* Cached(Statement& slot, const std::string& sql);
    bool StepRow(sqlite3_stmt* s, std::string_view doing);  // true: a row
    void StepDone(sqlite3_stmt* s, std::string_view doing);
    void BindText(sqlite3_stmt* s, int position, std::string_view text);

    // --- opening ---
    bool CheckFile(std::string_view tableName, OpenMode mode);
    void Initialize(std::string_view tableName);
    // `canonical` (CheckFile): the indexes are the system table's, with nothing to read.
    void LoadIndexes(bool canonical = false);

    // --- the file under the table, as other programs may change it ---
    // Every read transaction starts here: the file must still be the one opened.
    void StartRead();
    // Before every write: the file is the one opened, and a schema another program changed
    // is checked again as on opening (with the write lock or a read lock held from then on
    // in a transaction, so that nothing changes it before the write).
    void BeforeWrite();
    void CheckIdentity();
    std::int64_t SchemaVersion();

    // --- statements ---
    std::string SelectList() const;
    std::string OrderBy(const Index& index, bool descending, bool oneRow = true) const;
    std::string From(const Index& index) const;
    std::string KeyList(const Index& index, std::size_t count, bool withRow) const;
    sqlite3_stmt* MoveStatement(Index& index, Op op);
    sqlite3_stmt* SeekStatement(Index& index, bool equal, std::size_t keyCount);
    sqlite3_stmt* WriteStatement(Statement& slot, WriteKind kind);

    // --- cursor ---
    Index& Order() { return current_ ? *current_ : insertionOrder_; }
    void MoveToEnd(Op op);
    void MoveOn(Op op);
    void WalkForward(Index& order);
    void Walk(sqlite3_stmt* s) noexcept;  // `s` steps on for the next MoveNext
    void StopWalking() noexcept;
    bool Fetch(sqlite3_stmt* s, std::string_view doing);
    void LandOn();
    void RunOff(bool start, bool end);
    void Forget();  // -> Nowhere
    bool IsEmpty();
    std::int64_t NextRowNumber();
    // Insert and InsertMany: `doing` names the write in messages.
    void InsertRows(std::span<const Record* const> buffers, std::string_view doing);
    void CheckBuffer(const Record& buffer) const;
    void RequireRow(std::string_view operation) const;
    Index* FindIndex(std::string_view indexName);
    void AfterWriteError();
    void CheckInvariants() const;

    Connection* connection_;
    std::string schema_;          // the file's database on the connection: main, t<number>
    std::filesystem::path file_;  // absolute, so that it names the file whatever the folder
    std::string where_;           // the path as the caller gave it, for messages
    const Layout* callerLayout_;  // usually the static layout the buffers point to
    Layout layout_;
    std::string name_;       // table name as stored (safe to show: checked on opening)
    std::string qualified_;  // "schema"."table", for every statement
    std::vector<std::unique_ptr<Index>> indexes_;
    Index insertionOrder_;  // moves with no index set
    Index* current_ = nullptr;

    // The position at BeginTransaction, put back by a rollback.
    struct Saved {
        CursorState state;
        bool atStart, atEnd;
        std::int64_t rowId;
        std::vector<std::string> row;
        std::string currentIndex;
    };
    bool inTransaction_ = false;
    Saved saved_{};
    bool schemaChanged_ = false;  // CreateIndex or DeleteIndex inside the transaction

    CursorState state_ = CursorState::Nowhere;
    bool atStart_ = false;
    bool atEnd_ = false;
    // OnRow and Deleted: the row (stored values, without trailing spaces) and its qrx_row;
    // its key under the current index is the position the next move starts from.
    std::int64_t rowId_ = 0;
    std::vector<std::string> row_;
    std::vector<std::string> scratch_;  // the row being read, swapped into row_
    // The statement of the walk this cursor last began (kWalkForward, or the seek greater
    // or equal that found the position): it goes on from the position exactly while it is
    // the connection's stepping statement.
    sqlite3_stmt* walking_ = nullptr;

    Statement insert_, insertGroup_, update_, delete_, count_, any_, maxRow_, byRow_, lowest_,
        schemaVersion_;
    // In bulk mode: the next row number, counted in memory while the bulk transaction of
    // that serial number lasts (0: not known yet).
    std::int64_t nextBulkRow_ = 0;
    std::uint64_t bulkSerial_ = 0;

    // The file as opened: its device and inode (a file renamed over the path is another
    // one), the mode it was opened with and its schema cookie as last checked. The serial
    // numbers are the connection transactions in which the file was last found unchanged.
    OpenMode mode_ = OpenMode::CreateIfMissing;
    std::optional<base::FileIdentity> identity_;
    std::int64_t schemaCookie_ = 0;
    std::uint64_t readCheckedSerial_ = 0, writeCheckedSerial_ = 0;
    // The connection transaction in which the table was last found empty or not (0: none
    // since the last write): within one transaction only this connection can change it, and
    // every write of it forgets what was found. An equal seek in a table known empty finds
    // nothing without asking SQLite, which is what a lookup in an unused companion file costs
    // for every record of a listing. It is asked at the second miss of a transaction, not at
    // the first: a single lookup (the start, a key) would pay a statement for nothing.
    std::uint64_t emptinessSerial_ = 0;
    std::uint64_t missSerial_ = 0;  // the transaction of the last equal seek that missed
    bool empty_ = false;
    std::string failure_;
};

}  // namespace zipdb
