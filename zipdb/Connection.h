#pragma once
// The one SQLite connection of an Engine, inside zipdb: the files on it (the main one and
// the attached ones), the transaction it keeps open between calls, and SQLite's failures
// turned into EngineErrors that name the file.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace zipdb {

// "the database file is damaged (<detail>); repair it with isamrepr": the message of
// every kind of damage, found by the structural check or by SQLite reading a page.
std::string DamagedMessage(std::string_view detail);

struct FinalizeStatement {
    void operator()(sqlite3_stmt* s) const;
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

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
    // `where` names the file in messages.
    void Open(const std::filesystem::path& file, bool create, std::string_view where);
    void Attach(const std::filesystem::path& file, const std::string& schema, bool create,
                std::string_view where);
    void Detach(const std::string& schema, std::string_view where);
    // The settings of one file: journal, syncing and page cache. Reading the journal mode
    // reads the file header, so a file that is not an SQLite database fails here.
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

    // Throws the EngineError for SQLite's result code `rc`, naming `where` (a file).
    [[noreturn]] void Fail(int rc, std::string_view where, std::string_view doing);
    void Exec(const std::string& sql, std::string_view where, std::string_view doing);
    Statement Prepare(const std::string& sql, std::string_view where, std::string_view doing);

    // The mode agrees with SQLite's own transaction state (debug builds).
    void CheckInvariants(std::string_view where) const;

private:
    sqlite3* db_ = nullptr;
    bool readOnly_ = false;
    Mode mode_ = Mode::Idle;
    std::uint64_t serial_ = 0;
};

}  // namespace zipdb
