// The table engine on SQLite.
//
// File format (format version 1). A database file is one SQLite database holding one
// table; any SQLite tool can read it (sorting or using its indexes needs the collation).
//
//   PRAGMA application_id = 0x51525844 ("QRXD"), PRAGMA user_version = 1
//       mark the file as a zip database file; a file with another application id, or an
//       SQLite database that already holds other things, is refused as foreign.
//
//   CREATE TABLE qrx_layout(table_name TEXT PRIMARY KEY, layout BLOB NOT NULL)
//       one row per table of the file (always exactly one): the table's name as created
//       and its layout in the serialized form of Layout::Serialize (16-bit column count,
//       then per column kind byte, 16-bit width low byte first, name ending in a zero
//       byte). OpenTable compares it with the layout the program hands over.
//
//   CREATE TABLE "<table>"(
//       qrx_row INTEGER PRIMARY KEY,                    -- insertion order, see below
//       "<column>" TEXT NOT NULL COLLATE QRXTEXT, ...   -- text columns (kind 12)
//       "<column>" TEXT NOT NULL, ...                   -- long text columns (kind 8)
//   ) WITHOUT ROWID
//       columns in layout order, named as in the layout. A value is stored without its
//       trailing spaces (a blank field is ''), long text included; Retrieve fills every
//       field up to its column width again. qrx_row numbers the rows in the order they
//       were inserted: a new row gets max(qrx_row) + 1, Update keeps the number.
//
//   CREATE INDEX "<index>" ON "<table>"("<key>" COLLATE QRXTEXT, ..., qrx_row)
//       one SQLite index per engine index, under the name exactly as created, with its
//       1 to 4 key columns followed by qrx_row. The trailing qrx_row makes the index order
//       total (equal keys in insertion order) and lets every move be a single seek on
//       (keys..., qrx_row): SQLite does not use an implicit rowid inside a row-value
//       comparison, which is why the table is WITHOUT ROWID with a real qrx_row column.
//       Indexes of the table in any other form are not engine indexes and are ignored.
//
//   QRXTEXT is the collation zipdb::CompareText (TextCompare.cpp), registered on every
//   connection by RegisterTextCollation. Names of SQLite's own objects (sqlite_*) and
//   the names qrx_layout and qrx_row are reserved.
//
// Durability: rollback journal (journal_mode=DELETE) with synchronous=FULL. Outside bulk
// mode every Insert, Update and Delete is its own transaction, so when the call returns
// the change is in the database file itself: a killed process loses nothing, and a power
// loss can neither corrupt the file nor lose a reported write. The journal (rather than
// WAL) keeps the database one self-contained file between writes, with no -wal/-shm files
// that a copy, the repair tool or the compaction tool could miss. Bulk mode holds one
// transaction open, committed by CommitBulk, CloseTable and the destructor.
//
// Locking: between writes an open table keeps a read transaction (a shared lock) from one
// call to the next, for speed (see BeginRead). Other programs can read the file while it
// is open, but not write it; the programs never run at the same time, so nothing waits.

#include "zipdb/Engine.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/NoCase.h"
#include "zipdb/FileFormat.h"

// The cursor's invariants are checked after every operation in debug and sanitizer builds.
#if !defined(NDEBUG) || defined(ZIPDB_CHECK_INVARIANTS)
#define ZIPDB_INVARIANTS 1
#endif

namespace zipdb {

namespace {

namespace ff = fileformat;

struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DatabaseHandle = std::unique_ptr<sqlite3, CloseDatabase>;

}  // namespace

std::optional<Engine::FileStamp> Engine::StampOf(const std::filesystem::path& file) {
    struct stat st;
    if (stat(file.c_str(), &st) != 0) return std::nullopt;
    return FileStamp{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::int64_t(st.st_size),
                     std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

namespace {

struct FinalizeStatement {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// Resets a statement when the scope ends: no statement stays active between calls, so
// schema changes and commits never find one running.
class ResetOnExit {
public:
    explicit ResetOnExit(sqlite3_stmt* s) : s_(s) {}
    ~ResetOnExit() { sqlite3_reset(s_); }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

private:
    sqlite3_stmt* s_;
};

constexpr int kMaxTableNumber = 255;
constexpr std::size_t kMaxKeyColumns = 4;

using base::EqualNoCase;
using base::StartsWithNoCase;

// An SQL identifier: only ever made from names checked against the layout or the index
// list, and quoted so that no name can change what a statement does.
std::string Quote(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + '"';
}

std::string_view StripTrailingSpaces(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    return s.substr(0, n);
}

// The statements of one index (or of insertion order), prepared on first use.
enum Op : std::size_t {
    kMoveFirst,
    kMoveLast,
    kMoveNext,
    kMovePrevious,
    kSeekEqual,                                         // + key count - 1
    kSeekGreaterOrEqual = kSeekEqual + kMaxKeyColumns,  // + key count - 1
    kOpCount = kSeekGreaterOrEqual + kMaxKeyColumns,
};

struct Index {
    std::string name;       // as created; empty for insertion order
    std::vector<int> keys;  // key columns, positions in the layout
    std::array<Statement, kOpCount> statements{};
};

}  // namespace

// Cursor states; see the table in Engine.h.
enum class CursorState { Nowhere, OnRow, Deleted, OffEnd };

class Table {
public:
    Table(std::string displayPath, const Layout& layout)
        : where_(std::move(displayPath)), callerLayout_(&layout), layout_(layout) {}
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // `check`: run the integrity check (not needed for a file this engine just closed).
    void Open(const std::filesystem::path& file, std::string_view tableName, bool check);
    void Close();  // commits bulk work; the connection closes with the object
    const std::filesystem::path& File() const { return file_; }
    std::string Description() const { return name_ + " in " + where_; }

    void BeginBulk();
    std::int64_t NextRowNumber();
    void CommitBulk();

    void CreateIndex(std::string_view indexName, const std::vector<std::string>& columns);
    void DeleteIndex(std::string_view indexName);
    void SetIndex(std::string_view indexName);
    std::string CurrentIndex() const { return current_ ? current_->name : std::string(); }
    bool HasIndex(std::string_view indexName) const {
        return std::ranges::any_of(indexes_,
                                   [&](const auto& i) { return EqualNoCase(i->name, indexName); });
    }

    void MoveFirst() { MoveToEnd(kMoveFirst); }
    void MoveLast() { MoveToEnd(kMoveLast); }
    void MoveNext() { MoveOn(kMoveNext); }
    void MovePrevious() { MoveOn(kMovePrevious); }
    bool AtStart() const { return atStart_; }
    bool AtEnd() const { return atEnd_; }
    void Seek(bool equal, const std::vector<std::string>& keys);

    void Retrieve(Record& buffer);
    void Insert(const Record& buffer);
    void Update(const Record& buffer);
    void Delete();
    std::int32_t RecordCount();

    std::int64_t Bookmark() const;
    void MoveToBookmark(std::int64_t bookmark);
    void Idle() { EndRead(); }

    void BeginTransaction();
    void CommitTransaction();
    void RollbackTransaction() noexcept;

private:
    // --- SQLite access ---
    [[noreturn]] void Fail(int rc, std::string_view doing);
    void Exec(const char* sql, std::string_view doing);
    Statement Prepare(const std::string& sql, std::string_view doing);
    sqlite3_stmt* Cached(Statement& slot, const std::string& sql);
    // Steps a query returning at most one row; true when it returned one.
    bool StepRow(sqlite3_stmt* s, std::string_view doing);
    void StepDone(sqlite3_stmt* s, std::string_view doing);
    void BindText(sqlite3_stmt* s, int position, std::string_view text);

    // --- opening ---
    void Configure();
    void CheckIntact();
    void InitializeOrCheckForeign(std::string_view tableName);
    void LoadTable(std::string_view tableName);
    void LoadIndexes();

    // --- statements ---
    std::string SelectList() const;
    std::string OrderBy(const Index& index, bool descending) const;
    std::string From(const Index& index) const;
    std::string KeyList(const Index& index, std::size_t count, bool withRow) const;
    sqlite3_stmt* MoveStatement(Index& index, Op op);
    sqlite3_stmt* SeekStatement(Index& index, bool equal, std::size_t keyCount);
    sqlite3_stmt* WriteStatement(Statement& slot, int kind);

    // --- cursor ---
    Index& Order() { return current_ ? *current_ : insertionOrder_; }
    void MoveToEnd(Op op);
    void MoveOn(Op op);
    bool Fetch(sqlite3_stmt* s, std::string_view doing);
    void LandOn();
    void RunOff(bool start, bool end);
    void Forget();  // -> Nowhere
    bool IsEmpty();
    void CheckBuffer(const Record& buffer) const;
    void RequireRow(std::string_view operation) const;
    Index* FindIndex(std::string_view indexName);
    void CheckInvariants() const;
    void AfterWriteError();
    void BeginRead();
    void EndRead();

    std::string where_;           // the path as the caller gave it, for messages
    std::filesystem::path file_;  // the file opened
    const Layout* callerLayout_;  // usually the static layout the buffers point to
    Layout layout_;
    std::string name_;  // table name as stored
    std::string quotedName_;
    DatabaseHandle db_;
    std::vector<std::unique_ptr<Index>> indexes_;
    Index insertionOrder_;  // moves with no index set
    Index* current_ = nullptr;
    bool bulk_ = false;
    bool reading_ = false;      // a read transaction is held between calls (see BeginRead)
    bool transaction_ = false;  // inside Engine::BeginTransaction ... Commit/Rollback
    // The position at BeginTransaction, put back by a rollback.
    struct Saved {
        CursorState state;
        bool atStart, atEnd;
        std::int64_t rowId;
        std::vector<std::string> row;
        std::string currentIndex;
    };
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

    Statement insert_, update_, delete_, count_, any_, maxRow_, byRow_;
    std::int64_t nextBulkRow_ = 0;  // in bulk mode: the next row number, 0 until known
};

#ifdef ZIPDB_INVARIANTS
#define CHECK_INVARIANTS() CheckInvariants()
#else
#define CHECK_INVARIANTS() ((void)0)
#endif

// ---------------------------------------------------------------------------------------
// SQLite access

void Table::Fail(int rc, std::string_view doing) {
    std::string what;
    ErrorKind kind = ErrorKind::Other;
    switch (rc & 0xFF) {
        case SQLITE_CORRUPT:
            what = "the database file is damaged";
            kind = ErrorKind::Damaged;
            break;
        case SQLITE_NOTADB:
            what = "not a database file";
            kind = ErrorKind::Damaged;
            break;
        case SQLITE_FULL:
            what = "the disk is full";
            kind = ErrorKind::CannotWrite;
            break;
        case SQLITE_READONLY:
            what = "the file cannot be written (read-only)";
            kind = ErrorKind::CannotWrite;
            break;
        case SQLITE_CANTOPEN:
            what = "cannot open the file";
            break;
        case SQLITE_PERM:
            what = "access to the file denied";
            kind = ErrorKind::CannotWrite;
            break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            what = "the file is in use by another program";
            kind = ErrorKind::Busy;
            break;
        case SQLITE_NOMEM:
            what = "out of memory";
            break;
        case SQLITE_IOERR: {
            what = "read or write error";
            const int err = db_ ? sqlite3_system_errno(db_.get()) : 0;
            if (err != 0) what += std::string(" (") + std::strerror(err) + ")";
            break;
        }
        default:
            what = db_ ? sqlite3_errmsg(db_.get()) : sqlite3_errstr(rc);
            break;
    }
    std::string message = where_ + ": " + what;
    if (!doing.empty() && (rc & 0xFF) != SQLITE_NOTADB && (rc & 0xFF) != SQLITE_CORRUPT) {
        message += " (" + std::string(doing) + ")";
    }
    // Some errors (disk full, I/O) make SQLite roll a transaction back on its own.
    if (bulk_ && db_ && sqlite3_get_autocommit(db_.get())) {
        message += "; the rows written since the last commit are lost";
        bulk_ = false;
    }
    if (reading_ && db_ && sqlite3_get_autocommit(db_.get())) reading_ = false;
    throw EngineError(message, kind);
}

void Table::Exec(const char* sql, std::string_view doing) {
    const int rc = sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) Fail(rc, doing);
}

Statement Table::Prepare(const std::string& sql, std::string_view doing) {
    sqlite3_stmt* s = nullptr;
    const int rc = sqlite3_prepare_v3(db_.get(), sql.c_str(), int(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    Statement owned(s);
    if (rc != SQLITE_OK) Fail(rc, doing);
    return owned;
}

sqlite3_stmt* Table::Cached(Statement& slot, const std::string& sql) {
    if (!slot) slot = Prepare(sql, "preparing a query");
    return slot.get();
}

bool Table::StepRow(sqlite3_stmt* s, std::string_view doing) {
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    sqlite3_reset(s);
    Fail(rc, doing);
}

void Table::StepDone(sqlite3_stmt* s, std::string_view doing) {
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) return;
    sqlite3_reset(s);
    Fail(rc, doing);
}

void Table::BindText(sqlite3_stmt* s, int position, std::string_view text) {
    if (text.size() > std::size_t(INT_MAX)) throw EngineError("text too long for table " + name_);
    // The texts outlive the step that reads them: no copy.
    const int rc = sqlite3_bind_text(s, position, text.data(), int(text.size()), SQLITE_STATIC);
    if (rc != SQLITE_OK) Fail(rc, "binding a value");
}

// ---------------------------------------------------------------------------------------
// Opening

void Table::Open(const std::filesystem::path& file, std::string_view tableName, bool check) {
    file_ = file;
    if (tableName.empty()) throw EngineError(where_ + ": no table name given");
    for (const Column& c : layout_.Columns()) {
        if (EqualNoCase(c.name, ff::kRowColumn)) {
            throw EngineError("the column name " + c.name + " is reserved by the table engine");
        }
    }
    if (EqualNoCase(tableName, ff::kLayoutTable) || StartsWithNoCase(tableName, "sqlite_")) {
        throw EngineError("the table name " + std::string(tableName) +
                          " is reserved by the table engine");
    }
    if (std::filesystem::is_directory(file)) {
        throw EngineError(where_ + ": is a folder, not a database file");
    }

    sqlite3* raw = nullptr;
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
    db_.reset(raw);
    if (rc != SQLITE_OK) Fail(rc, "opening");

    Configure();
    InitializeOrCheckForeign(tableName);
    if (check) CheckIntact();
    LoadTable(tableName);
    LoadIndexes();
    CHECK_INVARIANTS();
}

void Table::Configure() {
    if (ff::RegisterTextCollation(db_.get()) != SQLITE_OK) {
        Fail(sqlite3_errcode(db_.get()), "registering the text comparison");
    }
    sqlite3_extended_result_codes(db_.get(), 1);
    sqlite3_busy_timeout(db_.get(), 2000);
    // A foreign or tampered file must not run its own SQL: no triggers or views with side
    // effects, no writes to the schema behind SQLite's back.
    sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // Reading the journal mode reads the file header: a file that is not an SQLite
    // database fails here. See the top of this file for the choice of journal.
    Exec("PRAGMA journal_mode=DELETE", "");
    Exec("PRAGMA synchronous=FULL", "");
    Exec("PRAGMA cell_size_check=ON", "");
    Exec("PRAGMA cache_size=-4096", "");  // 4 MiB: the upper levels of every index and more
}

void Table::InitializeOrCheckForeign(std::string_view tableName) {
    auto intValue = [&](const char* sql) {
        Statement s = Prepare(sql, "reading the file header");
        if (!StepRow(s.get(), "reading the file header")) return std::int64_t(0);
        return std::int64_t(sqlite3_column_int64(s.get(), 0));
    };
    const std::int64_t appId = intValue("PRAGMA application_id");
    const std::int64_t objects = intValue("SELECT count(*) FROM sqlite_schema");
    if (appId == ff::kApplicationId) {
        if (intValue("PRAGMA user_version") > ff::kVersion) {
            throw EngineError(where_ + ": the database file was made by a newer version");
        }
        return;
    }
    if (appId != 0 || objects != 0) {
        throw EngineError(where_ +
                          ": not a zip database file (an SQLite database of "
                          "another program)");
    }

    // A new (or empty) file: the empty table, in one transaction.
    Exec("BEGIN IMMEDIATE", "creating the table");
    try {
        std::string create =
            "CREATE TABLE " + Quote(tableName) + "(" + ff::kRowColumn + " INTEGER PRIMARY KEY";
        for (const Column& c : layout_.Columns()) {
            create += ", " + Quote(c.name) + " TEXT NOT NULL";
            if (c.kind == ColumnKind::Text) create += std::string(" COLLATE ") + ff::kCollation;
        }
        create += ") WITHOUT ROWID";
        const std::string meta = std::string("CREATE TABLE ") + ff::kLayoutTable +
                                 "(table_name TEXT PRIMARY KEY, layout BLOB NOT NULL)";
        const std::string header = "PRAGMA application_id=" + std::to_string(ff::kApplicationId) +
                                   "; PRAGMA user_version=" + std::to_string(ff::kVersion);
        Exec(header.c_str(), "creating the table");
        Exec(meta.c_str(), "creating the table");
        Exec(create.c_str(), "creating the table");
        Statement insert = Prepare(
            std::string("INSERT INTO ") + ff::kLayoutTable + "(table_name, layout) VALUES(?1, ?2)",
            "creating the table");
        const std::string serialized = layout_.Serialize();
        BindText(insert.get(), 1, tableName);
        if (sqlite3_bind_blob(insert.get(), 2, serialized.data(), int(serialized.size()),
                              SQLITE_STATIC) != SQLITE_OK) {
            Fail(sqlite3_errcode(db_.get()), "creating the table");
        }
        StepDone(insert.get(), "creating the table");
        Exec("COMMIT", "creating the table");
    } catch (...) {
        sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void Table::CheckIntact() {
    // quick_check reads every page of the file once: damage shows now, with a clear
    // message, rather than in the middle of some later move.
    Statement s = Prepare("PRAGMA quick_check(1)", "checking the file");
    if (!StepRow(s.get(), "checking the file")) return;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
    if (text == nullptr || std::strcmp(text, "ok") != 0) Fail(SQLITE_CORRUPT, "");
}

void Table::LoadTable(std::string_view tableName) {
    const std::string damaged = where_ + ": the database file is damaged";
    sqlite3_stmt* s = nullptr;
    Statement meta;
    {
        const std::string sql = std::string("SELECT table_name, layout FROM ") + ff::kLayoutTable +
                                " WHERE table_name = ?1 COLLATE NOCASE";
        const int rc = sqlite3_prepare_v2(db_.get(), sql.c_str(), -1, &s, nullptr);
        meta.reset(s);
        if (rc != SQLITE_OK) {
            throw EngineError(damaged + " (its table list is missing)", ErrorKind::Damaged);
        }
    }
    BindText(s, 1, tableName);
    if (!StepRow(s, "reading the table list")) {
        throw EngineError(where_ + ": the file holds no table " + std::string(tableName));
    }
    name_ = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    quotedName_ = Quote(name_);
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(s, 1));
    const std::string_view stored(bytes ? bytes : "", std::size_t(sqlite3_column_bytes(s, 1)));
    Layout storedLayout;
    try {
        storedLayout = Layout::Parse(stored);
    } catch (const EngineError& e) {
        throw EngineError(damaged + " (" + e.what() + ")", ErrorKind::Damaged);
    }
    if (storedLayout != layout_) {
        auto describe = [](const Layout& l) {
            std::string out;
            for (const Column& c : l.Columns()) {
                if (!out.empty()) out += ", ";
                out += c.name + " " + std::to_string(c.width);
                if (c.kind == ColumnKind::LongText) out += " long";
            }
            return out;
        };
        throw EngineError(where_ + ": table " + name_ + " has another layout (" +
                          describe(storedLayout) + ") than the program expects (" +
                          describe(layout_) + ")");
    }

    // The table itself must have the columns its layout promises.
    Statement info = Prepare("SELECT name, pk FROM pragma_table_info(?1)", "reading the table");
    BindText(info.get(), 1, name_);
    std::size_t n = 0;
    while (StepRow(info.get(), "reading the table")) {
        const auto* col = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0));
        const std::string_view expected = n == 0 ? std::string_view(ff::kRowColumn)
                                          : n <= layout_.ColumnCount()
                                              ? std::string_view(layout_.Columns()[n - 1].name)
                                              : std::string_view();
        if (col == nullptr || expected.empty() || !EqualNoCase(col, expected) ||
            (n == 0) != (sqlite3_column_int(info.get(), 1) == 1)) {
            throw EngineError(
                damaged + " (the columns of table " + name_ + " do not match its layout)",
                ErrorKind::Damaged);
        }
        ++n;
    }
    if (n != layout_.ColumnCount() + 1) {
        throw EngineError(damaged + " (the columns of table " + name_ + " do not match its layout)",
                          ErrorKind::Damaged);
    }
}

void Table::LoadIndexes() {
    Statement list = Prepare(
        "SELECT name FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL "
        "AND tbl_name = ?1 ORDER BY name",
        "reading the indexes");
    Statement xinfo = Prepare(
        "SELECT cid, coll FROM pragma_index_xinfo(?1) WHERE key "
        "ORDER BY seqno",
        "reading the indexes");
    BindText(list.get(), 1, name_);
    while (StepRow(list.get(), "reading the indexes")) {
        auto index = std::make_unique<Index>();
        index->name = reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 0));
        BindText(xinfo.get(), 1, index->name);
        ResetOnExit reset(xinfo.get());
        std::vector<std::pair<int, std::string>> parts;
        while (StepRow(xinfo.get(), "reading the indexes")) {
            const auto* coll = reinterpret_cast<const char*>(sqlite3_column_text(xinfo.get(), 1));
            parts.emplace_back(sqlite3_column_int(xinfo.get(), 0), coll ? coll : "");
        }
        // An engine index: 1 to 4 text columns in QRXTEXT order, then qrx_row (column 0).
        bool ours =
            parts.size() >= 2 && parts.size() <= kMaxKeyColumns + 1 && parts.back().first == 0;
        for (std::size_t i = 0; ours && i + 1 < parts.size(); ++i) {
            const int column = parts[i].first - 1;
            ours = column >= 0 && std::size_t(column) < layout_.ColumnCount() &&
                   layout_.Columns()[std::size_t(column)].kind == ColumnKind::Text &&
                   EqualNoCase(parts[i].second, ff::kCollation);
            if (ours) index->keys.push_back(column);
        }
        if (ours) indexes_.push_back(std::move(index));
    }
}

Table::~Table() {
    try {
        Close();
    } catch (...) {
        // Nothing to tell from a destructor; the connection closing rolls back the rest.
    }
}

void Table::Close() {
    if (!db_) return;
    if (transaction_) RollbackTransaction();  // an unfinished change is never kept
    EndRead();
    if (bulk_) {
        bulk_ = false;
        Exec("COMMIT", "writing the loaded rows");
    }
}

// ---------------------------------------------------------------------------------------
// Bulk mode

void Table::BeginBulk() {
    if (bulk_) return;
    if (transaction_) throw EngineError("table " + name_ + " is in a transaction; no bulk load");
    EndRead();
    Exec("BEGIN IMMEDIATE", "starting the bulk load");
    bulk_ = true;
    nextBulkRow_ = 0;
    CHECK_INVARIANTS();
}

void Table::CommitBulk() {
    if (!bulk_) return;
    Exec("COMMIT", "writing the loaded rows");
    bulk_ = false;
    Exec("BEGIN IMMEDIATE", "continuing the bulk load");
    bulk_ = true;
    CHECK_INVARIANTS();
}

// ---------------------------------------------------------------------------------------
// Transactions over several tables (Engine::BeginTransaction)

void Table::BeginTransaction() {
    if (bulk_) throw EngineError("table " + name_ + " is in bulk mode; no transaction possible");
    EndRead();
    Exec("BEGIN IMMEDIATE", "starting a change");
    transaction_ = true;
    schemaChanged_ = false;
    saved_ = Saved{state_, atStart_, atEnd_, rowId_, row_, CurrentIndex()};
    CHECK_INVARIANTS();
}

void Table::CommitTransaction() {
    Exec("COMMIT", "writing the change");
    transaction_ = false;
    CHECK_INVARIANTS();
}

void Table::RollbackTransaction() noexcept {
    if (!sqlite3_get_autocommit(db_.get())) {
        sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    transaction_ = false;
    if (schemaChanged_) {
        // The rollback brought the old indexes back: read them again.
        current_ = nullptr;
        indexes_.clear();
        try {
            LoadIndexes();
        } catch (...) {
            indexes_.clear();  // a table without indexes still works in insertion order
        }
        schemaChanged_ = false;
    }
    current_ = saved_.currentIndex.empty() ? nullptr : FindIndex(saved_.currentIndex);
    state_ = saved_.state;
    atStart_ = saved_.atStart;
    atEnd_ = saved_.atEnd;
    rowId_ = saved_.rowId;
    row_ = std::move(saved_.row);
    if (state_ == CursorState::OnRow || state_ == CursorState::Deleted) {
        if (row_.size() != layout_.ColumnCount()) Forget();
    }
    CHECK_INVARIANTS();
}

// ---------------------------------------------------------------------------------------
// Indexes

Index* Table::FindIndex(std::string_view indexName) {
    for (auto& index : indexes_) {
        if (EqualNoCase(index->name, indexName)) return index.get();
    }
    return nullptr;
}

void Table::CreateIndex(std::string_view indexName, const std::vector<std::string>& columns) {
    const std::string name(indexName);
    if (name.empty()) throw EngineError("an index needs a name (table " + name_ + ")");
    if (StartsWithNoCase(name, "sqlite_") || name.find('\0') != std::string::npos) {
        throw EngineError("the index name " + name + " is not allowed");
    }
    if (FindIndex(name)) throw EngineError("table " + name_ + " already has an index " + name);
    if (columns.empty() || columns.size() > kMaxKeyColumns) {
        throw EngineError("index " + name + " needs 1 to 4 key columns, not " +
                          std::to_string(columns.size()));
    }
    auto index = std::make_unique<Index>();
    index->name = name;
    std::string sql = "CREATE INDEX " + Quote(name) + " ON " + quotedName_ + "(";
    for (const std::string& column : columns) {
        const int c = layout_.FindColumn(column);
        if (c < 0) throw EngineError("table " + name_ + " has no column " + column);
        const Column& col = layout_.Columns()[std::size_t(c)];
        if (col.kind != ColumnKind::Text) {
            throw EngineError("column " + col.name + " is long text and cannot be a key");
        }
        if (std::ranges::find(index->keys, c) != index->keys.end()) {
            throw EngineError("index " + name + " names column " + col.name + " twice");
        }
        index->keys.push_back(c);
        sql += Quote(col.name) + " COLLATE " + ff::kCollation + ", ";
    }
    sql += std::string(ff::kRowColumn) + ")";
    EndRead();
    const int rc = sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, nullptr);
    if (rc == SQLITE_ERROR) {  // the name is taken by the table or a foreign index
        throw EngineError("cannot create index " + name + " on table " + name_ + ": " +
                          sqlite3_errmsg(db_.get()));
    }
    if (rc != SQLITE_OK) Fail(rc, "creating index " + name);
    indexes_.push_back(std::move(index));
    if (transaction_) schemaChanged_ = true;
    CHECK_INVARIANTS();
}

void Table::DeleteIndex(std::string_view indexName) {
    Index* index = FindIndex(indexName);
    if (!index) throw EngineError("table " + name_ + " has no index " + std::string(indexName));
    index->statements = {};  // finalized before the index goes
    EndRead();
    const std::string sql = "DROP INDEX " + Quote(index->name);
    Exec(sql.c_str(), "deleting index " + index->name);
    if (transaction_) schemaChanged_ = true;
    if (current_ == index) {
        current_ = nullptr;
        Forget();
    }
    std::erase_if(indexes_, [&](const auto& p) { return p.get() == index; });
    CHECK_INVARIANTS();
}

void Table::SetIndex(std::string_view indexName) {
    Index* index = nullptr;
    if (!indexName.empty()) {
        index = FindIndex(indexName);
        if (!index) throw EngineError("table " + name_ + " has no index " + std::string(indexName));
    }
    // The position (the row's values and number) is kept and read in the new order, so
    // the next move goes on from the row that was current.
    current_ = index;
    CHECK_INVARIANTS();
}

// ---------------------------------------------------------------------------------------
// Statements. Every move and seek is one query on the order's B-tree: a row-value
// comparison on (keys..., qrx_row), ORDER BY the same, LIMIT 1.

std::string Table::SelectList() const {
    std::string out = std::string("SELECT ") + ff::kRowColumn;
    for (const Column& c : layout_.Columns()) out += ", " + Quote(c.name);
    return out;
}

std::string Table::From(const Index& index) const {
    std::string out = " FROM " + quotedName_;
    if (!index.name.empty()) out += " INDEXED BY " + Quote(index.name);
    return out;
}

std::string Table::KeyList(const Index& index, std::size_t count, bool withRow) const {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i) out += ", ";
        out += Quote(layout_.Columns()[std::size_t(index.keys[i])].name);
    }
    if (withRow) out += std::string(count ? ", " : "") + ff::kRowColumn;
    return out;
}

std::string Table::OrderBy(const Index& index, bool descending) const {
    std::string out = " ORDER BY ";
    const char* dir = descending ? " DESC" : "";
    for (int key : index.keys) out += Quote(layout_.Columns()[std::size_t(key)].name) + dir + ", ";
    return out + ff::kRowColumn + dir + " LIMIT 1";
}

namespace {
std::string Parameters(std::size_t count) {
    std::string out;
    for (std::size_t i = 1; i <= count; ++i) out += (i > 1 ? ", ?" : "?") + std::to_string(i);
    return out;
}
}  // namespace

sqlite3_stmt* Table::MoveStatement(Index& index, Op op) {
    Statement& slot = index.statements[op];
    if (slot) return slot.get();
    std::string sql = SelectList() + From(index);
    const std::size_t n = index.keys.size();
    switch (op) {
        case kMoveFirst:
            sql += OrderBy(index, false);
            break;
        case kMoveLast:
            sql += OrderBy(index, true);
            break;
        case kMoveNext:
            sql += " WHERE (" + KeyList(index, n, true) + ") > (" + Parameters(n + 1) + ")" +
                   OrderBy(index, false);
            break;
        case kMovePrevious:
            sql += " WHERE (" + KeyList(index, n, true) + ") < (" + Parameters(n + 1) + ")" +
                   OrderBy(index, true);
            break;
        default:
            break;
    }
    return Cached(slot, sql);
}

sqlite3_stmt* Table::SeekStatement(Index& index, bool equal, std::size_t keyCount) {
    Statement& slot = index.statements[(equal ? kSeekEqual : kSeekGreaterOrEqual) + keyCount - 1];
    if (slot) return slot.get();
    std::string sql = SelectList() + From(index) + " WHERE ";
    if (equal) {
        for (std::size_t i = 0; i < keyCount; ++i) {
            if (i) sql += " AND ";
            sql += Quote(layout_.Columns()[std::size_t(index.keys[i])].name) + " = ?" +
                   std::to_string(i + 1);
        }
    } else {
        sql += "(" + KeyList(index, keyCount, false) + ") >= (" + Parameters(keyCount) + ")";
    }
    return Cached(slot, sql + OrderBy(index, false));
}

namespace {
enum WriteKind { kInsert, kUpdate, kDelete };
}

sqlite3_stmt* Table::WriteStatement(Statement& slot, int kind) {
    if (slot) return slot.get();
    const std::size_t n = layout_.ColumnCount();
    std::string sql;
    if (kind == kInsert) {
        // The row number is the last parameter: see NextRowNumber.
        sql = "INSERT INTO " + quotedName_ + "(";
        for (const Column& c : layout_.Columns()) sql += Quote(c.name) + ", ";
        sql += std::string(ff::kRowColumn) + ") VALUES(" + Parameters(n + 1) + ")";
    } else if (kind == kUpdate) {
        sql = "UPDATE " + quotedName_ + " SET ";
        for (std::size_t i = 0; i < n; ++i) {
            sql +=
                (i ? ", " : "") + Quote(layout_.Columns()[i].name) + " = ?" + std::to_string(i + 1);
        }
        sql += std::string(" WHERE ") + ff::kRowColumn + " = ?" + std::to_string(n + 1);
    } else {
        sql = "DELETE FROM " + quotedName_ + " WHERE " + ff::kRowColumn + " = ?1";
    }
    return Cached(slot, sql);
}

// ---------------------------------------------------------------------------------------
// Cursor

bool Table::Fetch(sqlite3_stmt* s, std::string_view doing) {
    if (!StepRow(s, doing)) return false;
    const std::size_t n = layout_.ColumnCount();
    scratch_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, int(i) + 1));
        const auto bytes = std::size_t(sqlite3_column_bytes(s, int(i) + 1));
        if (text) {
            scratch_[i].assign(text, bytes);
        } else {
            scratch_[i].clear();
        }
    }
    rowId_ = sqlite3_column_int64(s, 0);
    // Swapped, not copied: the old row_ may still be bound to `s` until it is reset.
    row_.swap(scratch_);
    return true;
}

void Table::LandOn() {
    state_ = CursorState::OnRow;
    atStart_ = atEnd_ = false;
}

void Table::Forget() {
    state_ = CursorState::Nowhere;
    atStart_ = atEnd_ = false;
    row_.clear();
}

void Table::RunOff(bool start, bool end) {
    state_ = CursorState::OffEnd;
    atStart_ = start;
    atEnd_ = end;
    row_.clear();
}

// Reads run inside a read transaction that stays open from one call to the next: an
// autocommit query would lock and unlock the file, look for a hot journal and re-read the
// file header every time, several system calls that cost more than the query itself.
// Every write outside bulk mode first ends it, so the write commits on its own.
void Table::BeginRead() {
    if (bulk_ || reading_ || transaction_) return;
    Exec("BEGIN", "reading");
    reading_ = true;
}

void Table::EndRead() {
    if (!reading_) return;
    reading_ = false;
    Exec("COMMIT", "reading");
}

bool Table::IsEmpty() {
    BeginRead();
    sqlite3_stmt* s = Cached(any_, std::string("SELECT 1 FROM ") + quotedName_ + " LIMIT 1");
    ResetOnExit reset(s);
    return !StepRow(s, "reading the table");
}

void Table::MoveToEnd(Op op) {
    BeginRead();
    sqlite3_stmt* s = MoveStatement(Order(), op);
    ResetOnExit reset(s);
    if (Fetch(s, "moving")) {
        LandOn();
    } else {
        RunOff(true, true);  // only an empty table has no first or last row
    }
    CHECK_INVARIANTS();
}

void Table::MoveOn(Op op) {
    const bool forward = op == kMoveNext;
    // Off an end (or nowhere yet): MoveNext from AtStart starts at the first row, and
    // MovePrevious from AtEnd at the last; the other direction stays. Both flags (an empty
    // table) count as the end the move starts from, so rows inserted since are found.
    if (state_ == CursorState::Nowhere || state_ == CursorState::OffEnd) {
        const bool fromStartSide = state_ == CursorState::Nowhere || (forward ? atStart_ : atEnd_);
        if (fromStartSide) {
            MoveToEnd(forward ? kMoveFirst : kMoveLast);
        }
        CHECK_INVARIANTS();
        return;
    }
    // OnRow or Deleted: the row after / before the position (key, qrx_row).
    BeginRead();
    Index& order = Order();
    sqlite3_stmt* s = MoveStatement(order, op);
    ResetOnExit reset(s);
    int p = 1;
    for (int key : order.keys) BindText(s, p++, row_[std::size_t(key)]);
    sqlite3_bind_int64(s, p, rowId_);
    if (Fetch(s, "moving")) {
        LandOn();
    } else {
        const bool empty = IsEmpty();
        RunOff(!forward || empty, forward || empty);
    }
    CHECK_INVARIANTS();
}

void Table::Seek(bool equal, const std::vector<std::string>& keys) {
    if (!current_) {
        throw EngineError("table " + name_ + " has no current index to seek in");
    }
    if (keys.empty() || keys.size() > current_->keys.size()) {
        throw EngineError("index " + current_->name + " of table " + name_ + " has " +
                          std::to_string(current_->keys.size()) + " key column(s); " +
                          std::to_string(keys.size()) + " key value(s) given");
    }
    BeginRead();
    sqlite3_stmt* s = SeekStatement(*current_, equal, keys.size());
    ResetOnExit reset(s);
    for (std::size_t i = 0; i < keys.size(); ++i) BindText(s, int(i) + 1, keys[i]);
    if (Fetch(s, "seeking")) {
        LandOn();
    } else {
        RunOff(false, true);
    }
    CHECK_INVARIANTS();
}

void Table::CheckBuffer(const Record& buffer) const {
    if (&buffer.GetLayout() == callerLayout_) return;
    if (buffer.Length() != layout_.RowLength()) {
        throw EngineError("a record of " + std::to_string(buffer.Length()) +
                          " characters does not fit table " + name_ + ", whose rows have " +
                          std::to_string(layout_.RowLength()) + " characters");
    }
    if (buffer.GetLayout() != layout_) {
        throw EngineError("the record's columns are not those of table " + name_);
    }
}

void Table::RequireRow(std::string_view operation) const {
    if (state_ != CursorState::OnRow) {
        throw EngineError(std::string(operation) + ": table " + name_ + " has no current row",
                          ErrorKind::NoCurrentRow);
    }
}

void Table::Retrieve(Record& buffer) {
    CheckBuffer(buffer);
    RequireRow("Retrieve");
    for (std::size_t i = 0; i < row_.size(); ++i) buffer.SetField(i, row_[i]);
}

void Table::AfterWriteError() {
    // Keep the invariants when SQLite rolled the bulk transaction back (Fail reported it).
    if (!bulk_ && !reading_ && !transaction_ && sqlite3_get_autocommit(db_.get()) == 0) {
        sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Table::Insert(const Record& buffer) {
    CheckBuffer(buffer);
    EndRead();
    sqlite3_stmt* s = WriteStatement(insert_, kInsert);
    ResetOnExit reset(s);
    const std::size_t n = layout_.ColumnCount();
    for (std::size_t i = 0; i < n; ++i) {
        BindText(s, int(i) + 1, StripTrailingSpaces(buffer.Field(i)));
    }
    try {
        const std::int64_t row = NextRowNumber();
        sqlite3_bind_int64(s, int(n) + 1, row);
        StepDone(s, "adding a row");
        if (bulk_) nextBulkRow_ = row + 1;
    } catch (...) {
        AfterWriteError();
        throw;
    }
    CHECK_INVARIANTS();
}

std::int64_t Table::NextRowNumber() {
    // In bulk mode this table holds the write lock for the whole transaction, so the
    // number is counted on in memory instead of being looked up for every row.
    if (bulk_ && nextBulkRow_ > 0) return nextBulkRow_;
    Statement& s = maxRow_;
    if (!s)
        Cached(s, std::string("SELECT ifnull(max(") + ff::kRowColumn + "), 0) + 1 FROM " +
                      quotedName_);
    ResetOnExit reset(s.get());
    if (!StepRow(s.get(), "adding a row")) Fail(SQLITE_CORRUPT, "adding a row");
    const std::int64_t next = sqlite3_column_int64(s.get(), 0);
    // A just-deleted row is still the position; when it had the highest number, a new row
    // must not take that number again, or it would sit exactly at the position and no
    // move from there could reach it.
    return state_ == CursorState::Deleted ? std::max(next, rowId_ + 1) : next;
}

void Table::Update(const Record& buffer) {
    CheckBuffer(buffer);
    RequireRow("Update");
    EndRead();
    sqlite3_stmt* s = WriteStatement(update_, kUpdate);
    ResetOnExit reset(s);
    const std::size_t n = layout_.ColumnCount();
    scratch_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        scratch_[i] = StripTrailingSpaces(buffer.Field(i));
        BindText(s, int(i) + 1, scratch_[i]);
    }
    sqlite3_bind_int64(s, int(n) + 1, rowId_);
    try {
        StepDone(s, "changing a row");
    } catch (...) {
        AfterWriteError();
        throw;
    }
    if (sqlite3_changes(db_.get()) == 0) {
        RunOff(false, true);
        throw EngineError("Update: the current row of table " + name_ + " no longer exists");
    }
    row_.swap(scratch_);  // the row keeps its qrx_row; its key is now the new one
    CHECK_INVARIANTS();
}

void Table::Delete() {
    RequireRow("Delete");
    EndRead();
    sqlite3_stmt* s = WriteStatement(delete_, kDelete);
    ResetOnExit reset(s);
    sqlite3_bind_int64(s, 1, rowId_);
    try {
        StepDone(s, "deleting a row");
    } catch (...) {
        AfterWriteError();
        throw;
    }
    state_ = CursorState::Deleted;  // row_ and rowId_ stay: the next move starts there
    CHECK_INVARIANTS();
}

std::int32_t Table::RecordCount() {
    BeginRead();
    sqlite3_stmt* s = Cached(count_, "SELECT count(*) FROM " + quotedName_);
    ResetOnExit reset(s);
    if (!StepRow(s, "counting the rows")) return 0;
    return std::int32_t(std::min<std::int64_t>(sqlite3_column_int64(s, 0), INT32_MAX));
}

std::int64_t Table::Bookmark() const {
    RequireRow("Bookmark");
    return rowId_;
}

void Table::MoveToBookmark(std::int64_t bookmark) {
    BeginRead();
    sqlite3_stmt* s = Cached(
        byRow_, SelectList() + " FROM " + quotedName_ + " WHERE " + ff::kRowColumn + " = ?1");
    ResetOnExit reset(s);
    sqlite3_bind_int64(s, 1, bookmark);
    if (Fetch(s, "finding a row")) {
        LandOn();
    } else {
        RunOff(false, true);
    }
    CHECK_INVARIANTS();
}

void Table::CheckInvariants() const {
    auto expect = [&](bool ok, const char* what) {
        if (ok) return;
        std::fprintf(stderr, "zipdb: cursor invariant broken on table %s: %s\n", name_.c_str(),
                     what);
        std::abort();
    };
    const bool hasPosition = state_ == CursorState::OnRow || state_ == CursorState::Deleted;
    expect(hasPosition == (row_.size() == layout_.ColumnCount()),
           "a position (OnRow, Deleted) is exactly when a row is kept");
    expect((state_ == CursorState::OffEnd) == (atStart_ || atEnd_),
           "AtStart/AtEnd are set exactly when off an end");
    expect(current_ == nullptr ||
               std::ranges::any_of(indexes_, [&](const auto& p) { return p.get() == current_; }),
           "the current index is one of the table's indexes");
    expect(int(bulk_) + int(reading_) + int(transaction_) <= 1,
           "bulk mode, a read transaction and a transaction exclude each other");
    // A failed write inside a transaction may have made SQLite roll it back on its own;
    // the transaction then waits for RollbackTransaction.
    expect(!db_ || transaction_ || (bulk_ || reading_) == (sqlite3_get_autocommit(db_.get()) == 0),
           "a transaction is open exactly in bulk mode, while reading or in a transaction");
}

// ---------------------------------------------------------------------------------------
// Engine: table numbers to tables.

Engine::Engine() = default;

Engine::~Engine() {
    for (auto& table : tables_) table.reset();  // each commits its bulk work, never throws
}

Table& Engine::Get(int tableNumber) const {
    if (tableNumber < 0 || std::size_t(tableNumber) >= tables_.size() ||
        !tables_[std::size_t(tableNumber)]) {
        throw EngineError("table number " + std::to_string(tableNumber) + " is not open");
    }
    return *tables_[std::size_t(tableNumber)];
}

bool Engine::IsOpen(int tableNumber) const {
    return tableNumber >= 0 && std::size_t(tableNumber) < tables_.size() &&
           tables_[std::size_t(tableNumber)] != nullptr;
}

void Engine::OpenTable(const std::filesystem::path& file, std::string_view tableName,
                       int tableNumber, const Layout& layout) {
    if (tableNumber < 0 || tableNumber > kMaxTableNumber) {
        throw EngineError("table number " + std::to_string(tableNumber) + " is not valid (0 to " +
                          std::to_string(kMaxTableNumber) + ")");
    }
    if (IsOpen(tableNumber)) {
        throw EngineError("table number " + std::to_string(tableNumber) + " is already in use (" +
                          Get(tableNumber).Description() + ")");
    }
    if (file.empty()) throw EngineError("no database file name given");
    auto table = std::make_unique<Table>(file.string(), layout);
    const std::optional<FileStamp> stamp = StampOf(file);
    const bool unchanged = stamp && std::ranges::find(closedClean_, *stamp) != closedClean_.end();
    std::erase_if(closedClean_, [&](const FileStamp& s) { return stamp && s.SameFile(*stamp); });
    table->Open(file, tableName, !unchanged);
    if (tables_.size() <= std::size_t(tableNumber)) tables_.resize(std::size_t(tableNumber) + 1);
    tables_[std::size_t(tableNumber)] = std::move(table);
}

void Engine::CloseTable(int tableNumber) {
    Get(tableNumber);
    if (std::ranges::find(transactionTables_, tableNumber) != transactionTables_.end()) {
        throw EngineError("table number " + std::to_string(tableNumber) +
                          " cannot be closed inside a transaction");
    }
    std::unique_ptr<Table> table = std::move(tables_[std::size_t(tableNumber)]);
    table->Close();  // reports a failed commit; the table is closed either way
    RememberClosed(std::move(table));
}

void Engine::RememberClosed(std::unique_ptr<Table> table) {
    const std::filesystem::path file = table->File();
    table.reset();  // the connection closes: the file is complete on disk
    if (std::optional<FileStamp> stamp = StampOf(file)) closedClean_.push_back(*stamp);
}

void Engine::CloseAll() {
    RollbackTransaction();
    std::string firstError;
    for (auto& slot : tables_) {
        if (!slot) continue;
        std::unique_ptr<Table> table = std::move(slot);
        try {
            table->Close();
            RememberClosed(std::move(table));
        } catch (const EngineError& e) {
            if (firstError.empty()) firstError = e.what();
        }
    }
    tables_.clear();
    if (!firstError.empty()) throw EngineError(firstError);
}

void Engine::BeginBulk(int tableNumber) { Get(tableNumber).BeginBulk(); }
void Engine::CommitBulk(int tableNumber) { Get(tableNumber).CommitBulk(); }

void Engine::CreateIndex(int tableNumber, std::string_view indexName, bool /*unique*/,
                         const std::vector<std::string>& columns) {
    Get(tableNumber).CreateIndex(indexName, columns);
}
void Engine::DeleteIndex(int tableNumber, std::string_view indexName) {
    Get(tableNumber).DeleteIndex(indexName);
}
void Engine::SetIndex(int tableNumber, std::string_view indexName) {
    Get(tableNumber).SetIndex(indexName);
}
std::string Engine::CurrentIndex(int tableNumber) const { return Get(tableNumber).CurrentIndex(); }
bool Engine::HasIndex(int tableNumber, std::string_view indexName) const {
    return Get(tableNumber).HasIndex(indexName);
}

void Engine::MoveFirst(int tableNumber) { Get(tableNumber).MoveFirst(); }
void Engine::MoveLast(int tableNumber) { Get(tableNumber).MoveLast(); }
void Engine::MoveNext(int tableNumber) { Get(tableNumber).MoveNext(); }
void Engine::MovePrevious(int tableNumber) { Get(tableNumber).MovePrevious(); }
bool Engine::AtStart(int tableNumber) const { return Get(tableNumber).AtStart(); }
bool Engine::AtEnd(int tableNumber) const { return Get(tableNumber).AtEnd(); }

void Engine::SeekEqual(int tableNumber, const std::vector<std::string>& keys) {
    Get(tableNumber).Seek(true, keys);
}
void Engine::SeekGreaterOrEqual(int tableNumber, const std::vector<std::string>& keys) {
    Get(tableNumber).Seek(false, keys);
}

void Engine::Retrieve(int tableNumber, Record& buffer) { Get(tableNumber).Retrieve(buffer); }
void Engine::Insert(int tableNumber, const Record& buffer) { Get(tableNumber).Insert(buffer); }
void Engine::Update(int tableNumber, const Record& buffer) { Get(tableNumber).Update(buffer); }
void Engine::Delete(int tableNumber) { Get(tableNumber).Delete(); }
std::int32_t Engine::RecordCount(int tableNumber) const { return Get(tableNumber).RecordCount(); }
std::int64_t Engine::Bookmark(int tableNumber) const { return Get(tableNumber).Bookmark(); }
void Engine::MoveToBookmark(int tableNumber, std::int64_t bookmark) {
    Get(tableNumber).MoveToBookmark(bookmark);
}

void Engine::BeginTransaction(const std::vector<int>& tableNumbers) {
    if (InTransaction()) throw EngineError("a transaction is already open");
    if (tableNumbers.empty()) throw EngineError("a transaction needs at least one table");
    for (int n : tableNumbers) Get(n);
    std::vector<int> begun;
    try {
        for (int n : tableNumbers) {
            Get(n).BeginTransaction();
            begun.push_back(n);
        }
    } catch (...) {
        for (int n : begun) Get(n).RollbackTransaction();
        throw;
    }
    transactionTables_ = tableNumbers;
}

void Engine::CommitTransaction() {
    if (!InTransaction()) throw EngineError("no transaction is open");
    // Each file commits on its own connection: a failure after the first commit leaves the
    // earlier files committed. The tables that did not commit are rolled back.
    std::size_t committed = 0;
    try {
        for (int n : transactionTables_) {
            Get(n).CommitTransaction();
            ++committed;
        }
    } catch (...) {
        for (std::size_t i = committed; i < transactionTables_.size(); ++i) {
            Get(transactionTables_[i]).RollbackTransaction();
        }
        transactionTables_.clear();
        throw;
    }
    transactionTables_.clear();
}

void Engine::RollbackTransaction() {
    for (int n : transactionTables_) {
        if (IsOpen(n)) Get(n).RollbackTransaction();
    }
    transactionTables_.clear();
}

void Engine::Idle() {
    for (auto& table : tables_) {
        if (table) table->Idle();
    }
}

}  // namespace zipdb
