#pragma once
// The SQLite connection of zipdb: the engine's (the files on it, the main one and the
// attached ones, and the transaction it keeps open between calls), the coordinate table's
// and the repair tools'. SQLite's failures become EngineErrors that name the file, or the
// repair tools' SqlErrors (OpenOptions).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "zipdb/Engine.h"

struct sqlite3;
struct sqlite3_stmt;

namespace zipdb {

// "the database file is damaged (<detail>); repair it with isamrepr": the message of
// every kind of damage, found by the structural check or by SQLite reading a page.
std::string DamagedMessage(std::string_view detail);

// A file as SQLite is told it (in ATTACH, VACUUM INTO or on opening): whatever its name,
// the file itself, with mode=rw where it must already exist, rwc where it may be created
// and ro where it is only read.
std::string SqliteName(const std::filesystem::path& file, bool create, bool readOnly = false);

// An SQLite failure in SQLite's own words, as the repair tools show it; Kind() is Damaged
// when SQLite found the file damaged or no database (or could not read it).
class SqlError : public EngineError {
public:
    SqlError(sqlite3* db, int code);
    int Code() const { return code_; }

private:
    int code_;
};

// How a connection opens its main file.
struct OpenOptions {
    bool create = false;  // a missing file is created (empty); otherwise it must exist
    // The engine's settings: waiting for a busy file, the journal, syncing, page cache and
    // the check of every cell's size. Without them opening reads nothing of the file, so a
    // hot journal beside it is left as it is until a statement reads the file.
    bool engineSettings = true;
    bool refuseLink = false;  // a symbolic link in the file's place is refused
    // Failures are SqlErrors rather than EngineErrors that name the file and the work.
    bool sqliteMessages = false;
    // The settings are read inside a read transaction (BeginRead) that stays open for the
    // caller's first reads, so that the file is locked and its journal looked for once
    // rather than again for each of them. Only with the engine's settings.
    bool keepReading = false;
};

// A file as it is found, for the tools that check, repair and compact it: never through a
// link, nothing read on opening (a hot journal stays as it is), failures as SqlErrors.
// The connection's own flag (Connection(true)) makes it read-only.
constexpr OpenOptions AsFound() {
    return {.engineSettings = false, .refuseLink = true, .sqliteMessages = true};
}

struct FinalizeStatement {
    void operator()(sqlite3_stmt* s) const;
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// A column of the current row: its text (empty for NULL) or its integer.
std::string ColumnText(sqlite3_stmt* s, int column);
std::int64_t ColumnInt(sqlite3_stmt* s, int column);
// Binds a copy of `text`.
void BindText(sqlite3_stmt* s, int position, std::string_view text);

// Resets a statement when the scope ends: no statement stays active between calls, so
// schema changes, commits and DETACH never find one running.
class ResetOnExit {
public:
    explicit ResetOnExit(sqlite3_stmt* s) : s_(s) {}
    ~ResetOnExit();
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

private:
    sqlite3_stmt* s_;
};

class Connection {
public:
    // The transaction the connection keeps open from one call to the next. Exactly one at
    // a time, since SQLite has one transaction per connection, spanning every file on it.
    enum class Mode {
        Idle,         // none: every write commits on its own
        Reading,      // a read transaction (see BeginRead); ended before any write
        Bulk,         // the bulk load's transaction (BEGIN IMMEDIATE)
        Transaction,  // Engine::BeginTransaction until its commit or rollback
    };

    Connection() = default;
    // `readOnly`: every file is opened read-only (SQLite's mode=ro), and never created.
    explicit Connection(bool readOnly) : readOnly_(readOnly) {}
    ~Connection() { Close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool IsOpen() const { return db_ != nullptr; }
    bool ReadOnly() const { return readOnly_; }
    sqlite3* Handle() const { return db_; }

    // Opens the connection on `file` as its main database, or attaches `file` as
    // `schema`. `create`: a missing file is created (empty); otherwise it must exist.
    // `where` names the file in messages. Whatever the options, a file runs none of its own
    // SQL (defensive mode, untrusted schema) and the text comparison is registered.
    void Open(const std::filesystem::path& file, std::string_view where,
              const OpenOptions& options = {});
    // Opens the connection on a new database of its own in memory.
    void OpenInMemory(std::string_view where);
    // `keepReading` as in OpenOptions.
    void Attach(const std::filesystem::path& file, const std::string& schema, bool create,
                std::string_view where, bool keepReading = false);
    void Detach(const std::string& schema, std::string_view where);
    // The settings of one file: journal, syncing and page cache. Reading the journal mode
    // reads the file header, so a file that is not an SQLite database fails here. In a read
    // transaction the file's lock is taken for the transaction, and its journal mode is
    // changed (outside it) only when it is not DELETE already.
    void Configure(const std::string& schema, std::string_view where);
    // Every statement must be finalized first.
    void Close() noexcept;

    Mode GetMode() const { return mode_; }
    // Whether SQLite holds a transaction open (it may end one on its own after a failure).
    bool SqliteInTransaction() const;
    // Counts the transactions begun, so that what a table knows of one (the bulk load's
    // next row number) is not taken into the next.
    std::uint64_t Serial() const { return serial_; }

    // Reads run inside a read transaction that stays open from one call to the next: an
    // autocommit query would lock and unlock the files, look for a hot journal and re-read
    // the file header every time, several system calls that cost more than the query
    // itself. Every write outside bulk mode and transactions ends it first, so that the
    // write commits on its own; Engine::Idle ends it so other programs can write.
    void BeginRead();
    void EndRead();  // never fails
    // BEGIN IMMEDIATE for Bulk, BEGIN for Transaction (a file is locked for writing when
    // it is first written, so a commit that writes one file needs no super-journal).
    void Begin(Mode mode, std::string_view where, std::string_view doing);
    void Commit(std::string_view where, std::string_view doing);  // -> Idle
    void Rollback() noexcept;                                     // -> Idle

    // The one statement that may stay active from one call to the next: a table's cursor
    // walking forward steps it for each next row instead of running a query per row. It is
    // reset (and forgotten) when the read transaction or any other transaction ends, before
    // every write and every change of the files on the connection, and when another one is
    // kept; a table drops it before finalizing it.
    void KeepStepping(sqlite3_stmt* s) noexcept;
    sqlite3_stmt* Stepping() const { return stepping_; }
    void DropStepping() noexcept;

    // Throws the EngineError for SQLite's result code `rc`, naming `where` (a file).
    [[noreturn]] void Fail(int rc, std::string_view where, std::string_view doing);
    void Exec(const std::string& sql, std::string_view where = {}, std::string_view doing = {});
    Statement Prepare(const std::string& sql, std::string_view where = {},
                      std::string_view doing = {});
    // The statement kept in `slot`, prepared the first time it is asked for (its owner
    // finalizes it before the connection closes).
    Statement& PrepareOnce(Statement& slot, const std::string& sql, std::string_view where = {},
                           std::string_view doing = {});
    // Steps `s`: true on a row, false when it is done; throws on a failure.
    bool Step(sqlite3_stmt* s, std::string_view where = {}, std::string_view doing = {});
    // The rows the last statement inserted, changed or deleted.
    int Changes() const;

    // The mode agrees with SQLite's own transaction state (debug builds).
    void CheckInvariants(std::string_view where) const;

private:
    void OpenName(const std::string& name, int flags, std::string_view where,
                  const OpenOptions& options);
    // Steps one of the statements kept for BEGIN and COMMIT (prepared when first needed: an
    // sqlite3_exec would parse them again for every read transaction, twice a key).
    int StepKept(Statement& slot, const char* sql);

    sqlite3* db_ = nullptr;
    Statement begin_, commit_;
    bool readOnly_ = false;
    bool sqliteMessages_ = false;
    // A file opened on this connection, left as it is, syncs FULL (Configure).
    bool defaultSyncFull_ = false;
    Mode mode_ = Mode::Idle;
    std::uint64_t serial_ = 0;
    sqlite3_stmt* stepping_ = nullptr;
};

// A read transaction for one question (Connection::BeginRead): one lock for all its
// statements, none after it.
class ReadScope {
public:
    explicit ReadScope(Connection& connection) : connection_(connection) {
        connection_.BeginRead();
    }
    ~ReadScope() { connection_.EndRead(); }
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

private:
    Connection& connection_;
};

// A write transaction (Connection::Begin) that is rolled back unless it was committed.
class WriteScope {
public:
    WriteScope(Connection& connection, Connection::Mode mode, std::string_view where,
               std::string_view doing)
        : connection_(connection) {
        connection_.Begin(mode, where, doing);
    }
    ~WriteScope() {
        if (open_) connection_.Rollback();
    }
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;
    void Commit(std::string_view where, std::string_view doing) {
        connection_.Commit(where, doing);
        open_ = false;
    }

private:
    Connection& connection_;
    bool open_ = true;
};

}  // namespace zipdb
