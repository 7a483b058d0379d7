#include "zipdb/Table.h"

#include <sched.h>
#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "base/NoCase.h"
#include "base/SafeText.h"
#include "base/Trim.h"
#include "zipdb/Check.h"

// The cursor's invariants are checked after every operation in debug and sanitizer builds.
#if !defined(NDEBUG) || defined(ZIPDB_CHECK_INVARIANTS)
#define CHECK_INVARIANTS() CheckInvariants()
#else
#define CHECK_INVARIANTS() ((void)0)
#endif

namespace zipdb {

namespace {

namespace ff = fileformat;
using base::EqualNoCase;
using base::SafeText;
using base::StartsWithNoCase;
using base::TrimTrailingBlanks;
using ff::Quote;

std::string Parameters(std::size_t count) {
    std::string out;
    for (std::size_t i = 1; i <= count; ++i) out += (i > 1 ? ", ?" : "?") + std::to_string(i);
    return out;
}

// SQLite's sorter while an index is created, and as it was afterwards. The size of its
// lists follows the main database's page cache. An index of up to SmallKeyBytes of keys is
// sorted in one list on this thread: its keys fit in a few MiB, and threads or a merge of
// lists would cost more processor time than they save. A larger one is sorted on worker
// threads, one per processor this process may run on and at most MaxThreads, in lists of
// ListKiB each. Every thread's merge writes its keys once more through a temporary file:
// threads buy wall time with processor time, and past three the wall time they save is
// small. Larger lists cost more memory per thread and miss the processor's cache more often
// while they are sorted; smaller ones cost more merging (past 16 lists a thread, a merge
// level more).
class IndexSorter {
public:
    static constexpr std::int64_t SmallKeyBytes = 4 << 20;
    static constexpr int MaxThreads = 3;
    static constexpr int ListKiB = 1024;

    // `keyBytes`: about the bytes of the index's keys, an upper bound.
    IndexSorter(sqlite3* db, std::int64_t keyBytes) : db_(db) {
        int threads = 0;
        // The keys and the list's own 16 bytes a key, which are fewer than the keys' bytes.
        int listKiB = int(keyBytes / 1024) * 2 + 256;
        if (keyBytes > SmallKeyBytes) {
            cpu_set_t allowed;
            const int processors =
                sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
            threads = std::min(processors, MaxThreads);
            listKiB = ListKiB;
        }
        threadsBefore_ = sqlite3_limit(db_, SQLITE_LIMIT_WORKER_THREADS, threads);
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, "PRAGMA main.cache_size", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            cacheBefore_ = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        if (cacheBefore_) CacheSize(-listKiB);
    }
    ~IndexSorter() {
        if (cacheBefore_) CacheSize(*cacheBefore_);
        sqlite3_limit(db_, SQLITE_LIMIT_WORKER_THREADS, threadsBefore_);
    }
    IndexSorter(const IndexSorter&) = delete;
    IndexSorter& operator=(const IndexSorter&) = delete;

private:
    void CacheSize(int size) {
        const std::string sql = "PRAGMA main.cache_size=" + std::to_string(size);
        sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    }

    sqlite3* db_;
    int threadsBefore_ = 0;
    std::optional<int> cacheBefore_;  // none when it could not be read: left as it is
};

std::string Describe(const Layout& l) {
    std::string out;
    for (const Column& c : l.Columns()) {
        if (!out.empty()) out += ", ";
        out += SafeText(c.name) + " " + std::to_string(c.width);
        if (c.kind == ColumnKind::LongText) out += " long";
    }
    return out;
}

}  // namespace

Table::Table(Connection& connection, std::string schema, std::filesystem::path file,
             std::string where, const Layout& layout)
    : connection_(&connection),
      schema_(std::move(schema)),
      file_(std::move(file)),
      where_(std::move(where)),
      callerLayout_(&layout),
      layout_(layout) {}

Table::~Table() { StopWalking(); }

// ---------------------------------------------------------------------------------------
// SQLite access

void Table::Fail(int rc, std::string_view doing) { connection_->Fail(rc, where_, doing); }

sqlite3_stmt* Table::Cached(Statement& slot, const std::string& sql) {
    return connection_->PrepareOnce(slot, sql, where_, "preparing a query").get();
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
    if (text.size() > std::size_t(INT_MAX)) {
        throw EngineError("text too long for table " + SafeText(name_));
    }
    // The texts outlive the step that reads them: no copy.
    const int rc = sqlite3_bind_text(s, position, text.data(), int(text.size()), SQLITE_STATIC);
    if (rc != SQLITE_OK) Fail(rc, "binding a value");
}

void Table::ForgetStatements() {
    StopWalking();
    for (auto& index : indexes_) index->statements = {};
    insertionOrder_.statements = {};
    for (Statement* s : {&insert_, &insertGroup_, &update_, &delete_, &count_, &any_, &maxRow_,
                         &byRow_, &lowest_, &schemaVersion_}) {
        s->reset();
    }
}

void Table::MoveTo(Connection& connection, std::string schema) {
    ForgetStatements();
    emptinessSerial_ = 0;
    connection_ = &connection;
    schema_ = std::move(schema);
    qualified_ = Quote(schema_) + "." + Quote(name_);
}

// ---------------------------------------------------------------------------------------
// Opening

void Table::CheckNames(std::string_view tableName, const Layout& layout) {
    if (tableName.empty()) throw EngineError("no table name given");
    for (const Column& c : layout.Columns()) {
        if (EqualNoCase(c.name, ff::kRowColumn)) {
            throw EngineError("the column name " + SafeText(c.name) +
                              " is reserved by the table engine");
        }
    }
    if (EqualNoCase(tableName, ff::kLayoutTable) || StartsWithNoCase(tableName, "sqlite_")) {
        throw EngineError("the table name " + SafeText(tableName) +
                          " is reserved by the table engine");
    }
}

void Table::Open(std::string_view tableName, OpenMode mode, bool keepReading) {
    mode_ = mode;
    identity_ = base::IdentityOf(file_);
    // The check and the reading of the indexes in one read transaction: each query on its
    // own would lock and unlock the file and look for a hot journal.
    connection_->BeginRead();
    const bool canonical = CheckFile(tableName, mode);
    if (name_.empty()) {
        Initialize(tableName);
        connection_->BeginRead();
    }
    qualified_ = Quote(schema_) + "." + Quote(name_);
    LoadIndexes(canonical);
    schemaCookie_ = SchemaVersion();
    if (!keepReading) connection_->EndRead();
    CHECK_INVARIANTS();
}

// The structural check: the table's name as stored in name_, or nothing for a new file.
// A file that holds another table than the one asked for is refused as such, whatever
// else is wrong with it. True when the file's schema is exactly the one written for its
// system table (StructureReport::canonical).
bool Table::CheckFile(std::string_view tableName, OpenMode mode) {
    const StructureReport report = CheckStructure(connection_->Handle(), schema_);
    if (report.readError != 0) {
        if ((report.readError & 0xFF) == SQLITE_CORRUPT) {
            throw EngineError(where_ + ": " + DamagedMessage(report.problems.front()),
                              ErrorKind::Damaged);
        }
        Fail(report.readError, "reading the file");
    }
    switch (report.kind) {
        case FileKind::Empty:
            if (mode == OpenMode::MustExist) {
                throw EngineError(where_ + ": not a zip database file (the file is empty)",
                                  ErrorKind::Foreign);
            }
            return false;
        case FileKind::Foreign:
            throw EngineError(
                where_ + ": not a zip database file (" + report.problems.front() + ")",
                ErrorKind::Foreign);
        case FileKind::Engine:
            break;
    }
    if (!report.tableName.empty() && !EqualNoCase(report.tableName, tableName)) {
        throw EngineError(where_ + ": the file holds no table " + SafeText(tableName) +
                              " (it holds " + SafeText(report.tableName) + ")",
                          ErrorKind::Foreign);
    }
    if (report.layout && *report.layout != layout_) {
        throw EngineError(where_ + ": table " + SafeText(report.tableName) +
                              " has another layout (" + Describe(*report.layout) +
                              ") than the program expects (" + Describe(layout_) + ")",
                          ErrorKind::Foreign);
    }
    // A file being built (the generator's, before it creates the indexes) lacks some of
    // its system indexes; only a file that must exist must be complete.
    std::string damage;
    for (const std::string& p : report.problems) {
        const bool missingIndex = std::ranges::any_of(
            report.missingIndexes,
            [&](const std::string& name) { return p == MissingIndexProblem(name); });
        if (missingIndex && mode == OpenMode::CreateIfMissing) continue;
        damage += (damage.empty() ? "" : "; ") + p;
    }
    if (!damage.empty()) {
        throw EngineError(where_ + ": " + DamagedMessage(damage), ErrorKind::Damaged);
    }
    name_ = report.tableName;
    return report.canonical;
}

void Table::Initialize(std::string_view tableName) {
    // A new (or empty) file: the empty table, in one transaction.
    WriteScope write(*connection_, Connection::Mode::Transaction, where_, "creating the table");
    const int rc = ff::WriteNewTable(connection_->Handle(), schema_, tableName, layout_, {});
    if (rc != SQLITE_OK) Fail(rc, "creating the table");
    write.Commit(where_, "creating the table");
    name_ = tableName;
}

void Table::LoadIndexes(bool canonical) {
    if (canonical) {
        // The schema text fixes them: the system table's indexes, in the order of their
        // names as read from the file.
        for (const IndexDef& def : FindSystemTable(name_)->indexes) {
            auto index = std::make_unique<Index>();
            index->name = def.name;
            for (const std::string& column : def.columns)
                index->keys.push_back(layout_.FindColumn(column));
            indexes_.push_back(std::move(index));
        }
        std::ranges::sort(indexes_, {}, [](const auto& index) { return index->name; });
        return;
    }
    Statement list = connection_->Prepare(
        "SELECT name FROM " + Quote(schema_) +
            ".sqlite_schema WHERE type = 'index' AND sql IS NOT NULL AND tbl_name = ?1 "
            "ORDER BY name",
        where_, "reading the indexes");
    Statement xinfo =
        connection_->Prepare("SELECT cid FROM pragma_index_xinfo(?1, ?2) WHERE key ORDER BY seqno",
                             where_, "reading the indexes");
    BindText(list.get(), 1, name_);
    BindText(xinfo.get(), 2, schema_);
    while (StepRow(list.get(), "reading the indexes")) {
        auto index = std::make_unique<Index>();
        index->name = ColumnText(list.get(), 0);
        BindText(xinfo.get(), 1, index->name);
        ResetOnExit reset(xinfo.get());
        std::vector<int> columns;
        while (StepRow(xinfo.get(), "reading the indexes")) {
            columns.push_back(sqlite3_column_int(xinfo.get(), 0));
        }
        // The check made sure that every index has the engine's form: 1 to 4 text columns
        // in QRXTEXT order, then qrx_row (column 0).
        if (columns.size() < 2 || columns.back() != 0) Fail(SQLITE_CORRUPT, "");
        columns.pop_back();
        for (int column : columns) index->keys.push_back(column - 1);
        indexes_.push_back(std::move(index));
    }
}

// ---------------------------------------------------------------------------------------
// Transactions of the engine (Engine::BeginTransaction)

void Table::SavePosition() {
    inTransaction_ = true;
    schemaChanged_ = false;
    saved_ = Saved{state_, atStart_, atEnd_, rowId_, row_, CurrentIndex()};
}

void Table::Committed() {
    inTransaction_ = false;
    schemaChanged_ = false;
    saved_ = {};
}

void Table::RolledBack() noexcept {
    inTransaction_ = false;
    emptinessSerial_ = 0;
    if (schemaChanged_) {
        // The rollback brought the old indexes back: read them again. Without them the
        // table would page in insertion order without a word, so it fails instead.
        current_ = nullptr;
        indexes_.clear();
        try {
            LoadIndexes();
        } catch (const std::exception& e) {
            indexes_.clear();
            failure_ = where_ +
                       ": the indexes could not be read again after a change was undone (" +
                       e.what() + "); quit and start the program again";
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
// The file under the table

void Table::StartRead() {
    connection_->BeginRead();
    if (readCheckedSerial_ == connection_->Serial()) return;
    CheckIdentity();
    readCheckedSerial_ = connection_->Serial();
}

void Table::BeforeWrite() {
    connection_->DropStepping();  // a walk never steps over rows that change meanwhile
    emptinessSerial_ = 0;
    // Inside a transaction or a bulk load the checks hold until it ends: the first one took
    // a lock on the file that keeps every other program from committing to it.
    const bool held = connection_->GetMode() != Connection::Mode::Idle;
    if (held && writeCheckedSerial_ == connection_->Serial()) return;
    CheckIdentity();
    const std::int64_t cookie = SchemaVersion();
    if (cookie != schemaCookie_) {
        // Another program changed the schema (a trigger, a view, an index): the file must
        // pass the opening's check again before anything is written into it, and the
        // indexes are read again.
        const bool canonical = CheckFile(name_, mode_);
        const std::string index = CurrentIndex();
        current_ = nullptr;
        indexes_.clear();
        LoadIndexes(canonical);
        current_ = index.empty() ? nullptr : FindIndex(index);
        if (!index.empty() && !current_) Forget();
        schemaCookie_ = cookie;
    }
    if (held) writeCheckedSerial_ = connection_->Serial();
}

void Table::CheckIdentity() {
    if (const auto now = base::IdentityOf(file_); now && now == identity_) return;
    throw EngineError(where_ +
                          ": another program replaced or removed this file after it was opened "
                          "(a new database, a repair or a pack), so what is shown may be out of "
                          "date and nothing can be written into it; quit the program and start "
                          "it again",
                      ErrorKind::Replaced);
}

std::int64_t Table::SchemaVersion() {
    sqlite3_stmt* s = Cached(schemaVersion_, "PRAGMA " + Quote(schema_) + ".schema_version");
    ResetOnExit reset(s);
    if (!StepRow(s, "reading the file")) Fail(SQLITE_CORRUPT, "reading the file");
    return sqlite3_column_int64(s, 0);
}

// ---------------------------------------------------------------------------------------
// Indexes

Table::Index* Table::FindIndex(std::string_view indexName) {
    for (auto& index : indexes_) {
        if (EqualNoCase(index->name, indexName)) return index.get();
    }
    return nullptr;
}

bool Table::HasIndex(std::string_view indexName) const {
    return std::ranges::any_of(indexes_,
                               [&](const auto& i) { return EqualNoCase(i->name, indexName); });
}

std::int64_t Table::KeyBytes(const Index& index) {
    // A key is the key columns' texts and the row number, each with its type byte, after the
    // key's length; a text is at most its width in bytes, as the data are mostly ASCII. The
    // rows are numbered from 1 in a table filled by a bulk load, so the highest number
    // counts them without a walk over the table.
    std::int64_t perKey = 2 + 1 + 8;
    for (int key : index.keys) perKey += 1 + layout_.Columns()[std::size_t(key)].width;
    const std::string sql = std::string("SELECT max(") + ff::kRowColumn + ") FROM " + qualified_;
    sqlite3_stmt* s = nullptr;
    std::int64_t rows = 0;
    if (sqlite3_prepare_v2(connection_->Handle(), sql.c_str(), -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        rows = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return rows * perKey;
}

void Table::CreateIndex(std::string_view indexName, const std::vector<std::string>& columns) {
    const std::string name(indexName);
    const std::string shown = SafeText(name);
    if (name.empty()) throw EngineError("an index needs a name (table " + SafeText(name_) + ")");
    if (StartsWithNoCase(name, "sqlite_") || name.find('\0') != std::string::npos) {
        throw EngineError("the index name " + shown + " is not allowed");
    }
    if (FindIndex(name)) {
        throw EngineError("table " + SafeText(name_) + " already has an index " + shown);
    }
    if (columns.empty() || columns.size() > ff::kMaxKeyColumns) {
        throw EngineError("index " + shown + " needs 1 to 4 key columns, not " +
                          std::to_string(columns.size()));
    }
    auto index = std::make_unique<Index>();
    index->name = name;
    std::vector<std::string> keyNames;
    for (const std::string& column : columns) {
        const int c = layout_.FindColumn(column);
        if (c < 0) {
            throw EngineError("table " + SafeText(name_) + " has no column " + SafeText(column));
        }
        const Column& col = layout_.Columns()[std::size_t(c)];
        if (col.kind != ColumnKind::Text) {
            throw EngineError("column " + SafeText(col.name) + " is long text and cannot be a key");
        }
        if (std::ranges::find(index->keys, c) != index->keys.end()) {
            throw EngineError("index " + shown + " names column " + SafeText(col.name) + " twice");
        }
        index->keys.push_back(c);
        keyNames.push_back(col.name);
    }
    connection_->EndRead();
    BeforeWrite();
    const int rc = [&] {
        IndexSorter sorter(connection_->Handle(), KeyBytes(*index));
        // Inside a transaction the index is built sorted by its keys alone, then given its
        // text, which commit together; on its own each write would commit apart.
        if (connection_->GetMode() != Connection::Mode::Idle)
            return ff::CreateIndexSortedByKeys(connection_->Handle(), name, name_, keyNames,
                                               schema_);
        const std::string sql = ff::IndexSql(name, name_, keyNames, schema_);
        return sqlite3_exec(connection_->Handle(), sql.c_str(), nullptr, nullptr, nullptr);
    }();
    if (rc == SQLITE_ERROR) {  // the name is taken by the table or a foreign index
        throw EngineError("cannot create index " + shown + " on table " + SafeText(name_) + ": " +
                          SafeText(sqlite3_errmsg(connection_->Handle())));
    }
    if (rc != SQLITE_OK) Fail(rc, "creating index " + shown);
    indexes_.push_back(std::move(index));
    schemaCookie_ = SchemaVersion();  // the engine's own change
    if (inTransaction_) schemaChanged_ = true;
    CHECK_INVARIANTS();
}

void Table::DeleteIndex(std::string_view indexName) {
    Index* index = FindIndex(indexName);
    if (!index) {
        throw EngineError("table " + SafeText(name_) + " has no index " + SafeText(indexName));
    }
    connection_->DropStepping();
    index->statements = {};  // finalized before the index goes
    connection_->EndRead();
    BeforeWrite();
    connection_->Exec("DROP INDEX " + Quote(schema_) + "." + Quote(index->name), where_,
                      "deleting index " + SafeText(index->name));
    schemaCookie_ = SchemaVersion();
    if (inTransaction_) schemaChanged_ = true;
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
        if (!index) {
            throw EngineError("table " + SafeText(name_) + " has no index " + SafeText(indexName));
        }
    }
    // The position (the row's values and number) is kept and read in the new order, so
    // the next move goes on from the row that was current.
    StopWalking();
    current_ = index;
    CHECK_INVARIANTS();
}

// ---------------------------------------------------------------------------------------
// Statements. Every move and seek is one query on the order's B-tree: a row-value
// comparison on (keys..., qrx_row), ORDER BY the same, LIMIT 1; a walk forward is the same
// comparison without the limit, stepped once per next row.

// Each column through unary plus, which leaves its value as it is and spares SQLite working
// out where each result column comes from when it prepares the statement.
std::string Table::SelectList() const {
    std::string out = std::string("SELECT +") + ff::kRowColumn;
    for (const Column& c : layout_.Columns()) out += ", +" + Quote(c.name);
    return out;
}

std::string Table::From(const Index& index) const {
    std::string out = " FROM " + qualified_;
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

std::string Table::OrderBy(const Index& index, bool descending, bool oneRow) const {
    std::string out = " ORDER BY ";
    const char* dir = descending ? " DESC" : "";
    for (int key : index.keys) out += Quote(layout_.Columns()[std::size_t(key)].name) + dir + ", ";
    return out + ff::kRowColumn + dir + (oneRow ? " LIMIT 1" : "");
}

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
        case kWalkForward:
            sql += " WHERE (" + KeyList(index, n, true) + ") > (" + Parameters(n + 1) + ")" +
                   OrderBy(index, false, false);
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
    // Greater or equal: every row from the first one on, so that MoveNext steps on (see
    // WalkForward); equal: the first row only.
    return Cached(slot, sql + OrderBy(index, false, equal));
}

sqlite3_stmt* Table::WriteStatement(Statement& slot, WriteKind kind) {
    if (slot) return slot.get();
    const std::size_t n = layout_.ColumnCount();
    std::string sql;
    if (kind == kInsert || kind == kInsertGroup) {
        // The row number is the last parameter of a row: see NextRowNumber. No row of a
        // group can break a constraint (its texts are never NULL, its numbers are new), so
        // the group needs no way to undo its first rows when a later one would: OR FAIL
        // spares SQLite the copy of every page the statement changes into a statement
        // journal. An error of the file or of memory still undoes the whole statement, as
        // SQLite then rolls the transaction back.
        sql = std::string(kind == kInsertGroup ? "INSERT OR FAIL INTO " : "INSERT INTO ") +
              qualified_ + "(";
        for (const Column& c : layout_.Columns()) sql += Quote(c.name) + ", ";
        sql += std::string(ff::kRowColumn) + ") VALUES(" + Parameters(n + 1) + ")";
        if (kind == kInsertGroup) {
            for (std::size_t r = 1; r < Engine::InsertGroup; ++r) {
                sql += ", (";
                for (std::size_t i = 1; i <= n + 1; ++i)
                    sql += (i > 1 ? ", ?" : "?") + std::to_string(r * (n + 1) + i);
                sql += ")";
            }
        }
    } else if (kind == kUpdate) {
        sql = "UPDATE " + qualified_ + " SET ";
        for (std::size_t i = 0; i < n; ++i) {
            sql +=
                (i ? ", " : "") + Quote(layout_.Columns()[i].name) + " = ?" + std::to_string(i + 1);
        }
        sql += std::string(" WHERE ") + ff::kRowColumn + " = ?" + std::to_string(n + 1);
    } else {
        sql = "DELETE FROM " + qualified_ + " WHERE " + ff::kRowColumn + " = ?1";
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

bool Table::IsEmpty() {
    StartRead();
    sqlite3_stmt* s = Cached(any_, "SELECT 1 FROM " + qualified_ + " LIMIT 1");
    ResetOnExit reset(s);
    return !StepRow(s, "reading the table");
}

void Table::MoveToEnd(Op op) {
    StopWalking();
    StartRead();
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
    StartRead();
    Index& order = Order();
    if (forward) {
        WalkForward(order);
        CHECK_INVARIANTS();
        return;
    }
    StopWalking();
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

// MoveNext from a position. Within one read transaction nothing but this connection can
// change the file, and every write, every end of a transaction and every other move stops
// the walk: so while the walk's statement still steps, its next row is exactly the row the
// query from the position would find, and each next row costs one step instead of a new
// seek from the top of the index. Otherwise the walk begins anew from the position.
void Table::WalkForward(Index& order) {
    sqlite3_stmt* s = walking_;
    if (s == nullptr || connection_->Stepping() != s) {
        StopWalking();
        s = MoveStatement(order, kWalkForward);
        sqlite3_reset(s);
        // Copies: the position changes with every row while the statement steps on.
        int p = 1;
        for (int key : order.keys) zipdb::BindText(s, p++, row_[std::size_t(key)]);
        sqlite3_bind_int64(s, p, rowId_);
        Walk(s);
    }
    bool found = false;
    try {
        found = Fetch(s, "moving");
    } catch (...) {
        StopWalking();
        throw;
    }
    if (found) {
        LandOn();
        return;
    }
    StopWalking();
    RunOff(IsEmpty(), true);
}

void Table::Walk(sqlite3_stmt* s) noexcept {
    connection_->KeepStepping(s);
    walking_ = s;
}

void Table::StopWalking() noexcept {
    if (walking_ != nullptr && connection_->Stepping() == walking_) connection_->DropStepping();
    walking_ = nullptr;
}

void Table::Seek(bool equal, const std::vector<std::string>& keys) {
    StopWalking();
    if (!current_) {
        throw EngineError("table " + SafeText(name_) + " has no current index to seek in");
    }
    if (keys.empty() || keys.size() > current_->keys.size()) {
        throw EngineError("index " + SafeText(current_->name) + " of table " + SafeText(name_) +
                          " has " + std::to_string(current_->keys.size()) + " key column(s); " +
                          std::to_string(keys.size()) + " key value(s) given");
    }
    StartRead();
    if (equal && emptinessSerial_ == connection_->Serial() && empty_) {
        RunOff(false, true);
        CHECK_INVARIANTS();
        return;
    }
    sqlite3_stmt* s = SeekStatement(*current_, equal, keys.size());
    bool found = false;
    try {
        if (equal) {
            for (std::size_t i = 0; i < keys.size(); ++i) BindText(s, int(i) + 1, keys[i]);
        } else {
            // Copies: the statement may step on after the caller's keys are gone.
            for (std::size_t i = 0; i < keys.size(); ++i) zipdb::BindText(s, int(i) + 1, keys[i]);
        }
        found = Fetch(s, "seeking");
    } catch (...) {
        sqlite3_reset(s);
        throw;
    }
    if (found && !equal) {
        LandOn();
        Walk(s);  // the next MoveNext steps on from where the seek stopped
    } else {
        sqlite3_reset(s);
        if (found) {
            LandOn();
        } else {
            RunOff(false, true);
            const std::uint64_t serial = connection_->Serial();
            if (equal && emptinessSerial_ != serial) {
                if (missSerial_ == serial) {
                    empty_ = IsEmpty();
                    emptinessSerial_ = serial;
                }
                missSerial_ = serial;
            }
        }
    }
    CHECK_INVARIANTS();
}

void Table::CheckBuffer(const Record& buffer) const {
    if (&buffer.GetLayout() == callerLayout_) return;
    if (buffer.Length() != layout_.RowLength()) {
        throw EngineError("a record of " + std::to_string(buffer.Length()) +
                          " characters does not fit table " + SafeText(name_) +
                          ", whose rows have " + std::to_string(layout_.RowLength()) +
                          " characters");
    }
    if (buffer.GetLayout() != layout_) {
        throw EngineError("the record's columns are not those of table " + SafeText(name_));
    }
}

void Table::RequireRow(std::string_view operation) const {
    if (state_ != CursorState::OnRow) {
        throw EngineError(
            std::string(operation) + ": table " + SafeText(name_) + " has no current row",
            ErrorKind::NoCurrentRow);
    }
}

void Table::Retrieve(Record& buffer) {
    CheckBuffer(buffer);
    RequireRow("Retrieve");
    for (std::size_t i = 0; i < row_.size(); ++i) buffer.SetField(i, row_[i]);
}

void Table::AfterWriteError() {
    // A write outside bulk mode and transactions commits on its own: SQLite never leaves
    // its transaction open, but make sure the connection is as its mode says.
    if (connection_->GetMode() == Connection::Mode::Idle) connection_->Rollback();
}

void Table::Insert(const Record& buffer) {
    const Record* const one[] = {&buffer};
    InsertRows(one, "adding a row");
}

void Table::InsertMany(std::span<const Record* const> buffers) {
    InsertRows(buffers, "adding rows");
}

void Table::InsertRows(std::span<const Record* const> buffers, std::string_view doing) {
    for (const Record* buffer : buffers) CheckBuffer(*buffer);
    if (buffers.empty()) return;
    connection_->EndRead();
    BeforeWrite();
    const std::size_t n = layout_.ColumnCount();
    try {
        for (std::size_t done = 0; done < buffers.size();) {
            // Outside bulk mode another program may add rows between two statements.
            const std::int64_t row = NextRowNumber();
            const std::size_t count =
                buffers.size() - done >= Engine::InsertGroup ? Engine::InsertGroup : 1;
            sqlite3_stmt* s = count == 1 ? WriteStatement(insert_, kInsert)
                                         : WriteStatement(insertGroup_, kInsertGroup);
            ResetOnExit reset(s);
            int parameter = 1;
            for (std::size_t r = 0; r < count; ++r) {
                const Record& buffer = *buffers[done + r];
                for (std::size_t i = 0; i < n; ++i)
                    BindText(s, parameter++, TrimTrailingBlanks(buffer.Field(i)));
                sqlite3_bind_int64(s, parameter++, row + std::int64_t(r));
            }
            StepDone(s, doing);
            done += count;
            if (connection_->GetMode() == Connection::Mode::Bulk) {
                nextBulkRow_ = row + std::int64_t(count);
                bulkSerial_ = connection_->Serial();
            }
        }
    } catch (...) {
        AfterWriteError();
        throw;
    }
    CHECK_INVARIANTS();
}

std::int64_t Table::NextRowNumber() {
    // In bulk mode the engine holds the write lock for the whole transaction, so the
    // number is counted on in memory instead of being looked up for every row.
    if (connection_->GetMode() == Connection::Mode::Bulk && nextBulkRow_ > 0 &&
        bulkSerial_ == connection_->Serial()) {
        return nextBulkRow_;
    }
    // Past every row there is and past every row deleted (the layout record's rowid).
    sqlite3_stmt* s =
        Cached(maxRow_, std::string("SELECT max(ifnull(max(") + ff::kRowColumn +
                            "), 0) + 1, (SELECT ifnull(max(rowid), 1) FROM " + Quote(schema_) +
                            "." + ff::kLayoutTable + ")) FROM " + qualified_);
    ResetOnExit reset(s);
    if (!StepRow(s, "adding a row")) Fail(SQLITE_CORRUPT, "adding a row");
    const std::int64_t next = sqlite3_column_int64(s, 0);
    // A just-deleted row is still the position; when it had the highest number, a new row
    // must not take that number again, or it would sit exactly at the position and no
    // move from there could reach it.
    return state_ == CursorState::Deleted ? std::max(next, rowId_ + 1) : next;
}

void Table::Update(const Record& buffer) {
    CheckBuffer(buffer);
    RequireRow("Update");
    connection_->EndRead();
    BeforeWrite();
    sqlite3_stmt* s = WriteStatement(update_, kUpdate);
    ResetOnExit reset(s);
    const std::size_t n = layout_.ColumnCount();
    scratch_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        scratch_[i] = TrimTrailingBlanks(buffer.Field(i));
        BindText(s, int(i) + 1, scratch_[i]);
    }
    sqlite3_bind_int64(s, int(n) + 1, rowId_);
    try {
        StepDone(s, "changing a row");
    } catch (...) {
        AfterWriteError();
        throw;
    }
    if (connection_->Changes() == 0) {
        RunOff(false, true);
        throw EngineError("Update: the current row of table " + SafeText(name_) +
                          " no longer exists");
    }
    row_.swap(scratch_);  // the row keeps its qrx_row; its key is now the new one
    CHECK_INVARIANTS();
}

void Table::Delete() {
    RequireRow("Delete");
    connection_->EndRead();
    BeforeWrite();
    try {
        // First the lowest number a new row may take, past this row's: should the delete
        // then fail (or the program be killed), a number was skipped, never given twice.
        sqlite3_stmt* lowest = Cached(lowest_, "UPDATE " + Quote(schema_) + "." + ff::kLayoutTable +
                                                   " SET rowid = ?1 WHERE rowid < ?1");
        ResetOnExit resetLowest(lowest);
        sqlite3_bind_int64(lowest, 1, rowId_ + 1);
        StepDone(lowest, "deleting a row");
        sqlite3_stmt* s = WriteStatement(delete_, kDelete);
        ResetOnExit reset(s);
        sqlite3_bind_int64(s, 1, rowId_);
        StepDone(s, "deleting a row");
    } catch (...) {
        AfterWriteError();
        throw;
    }
    state_ = CursorState::Deleted;  // row_ and rowId_ stay: the next move starts there
    CHECK_INVARIANTS();
}

std::int32_t Table::RecordCount() {
    StartRead();
    sqlite3_stmt* s = Cached(count_, "SELECT count(*) FROM " + qualified_);
    ResetOnExit reset(s);
    if (!StepRow(s, "counting the rows")) return 0;
    return std::int32_t(std::min<std::int64_t>(sqlite3_column_int64(s, 0), INT32_MAX));
}

std::int64_t Table::Bookmark() const {
    RequireRow("Bookmark");
    return rowId_;
}

void Table::MoveToBookmark(std::int64_t bookmark) {
    StopWalking();
    StartRead();
    sqlite3_stmt* s =
        Cached(byRow_, SelectList() + " FROM " + qualified_ + " WHERE " + ff::kRowColumn + " = ?1");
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
        std::fprintf(stderr, "zipdb: cursor invariant broken on table %s: %s\n",
                     SafeText(name_).c_str(), what);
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
    expect(
        walking_ == nullptr || connection_->Stepping() != walking_ || state_ == CursorState::OnRow,
        "a walk goes on only from a current row");
    connection_->CheckInvariants(where_);
}

}  // namespace zipdb
