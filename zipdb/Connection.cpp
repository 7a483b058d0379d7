#include "zipdb/Connection.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/SafeText.h"
#include "zipdb/Engine.h"
#include "zipdb/FileFormat.h"
#include "zipdb/PathVfs.h"

namespace zipdb {

namespace ff = fileformat;

std::string DamagedMessage(std::string_view detail) {
    std::string out = "the database file is damaged";
    if (!detail.empty()) out += " (" + std::string(detail) + ")";
    return out + "; repair it with isamrepr";
}

namespace {

ErrorKind SqliteKind(int code) {
    switch (code & 0xFF) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_IOERR:
            return ErrorKind::Damaged;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return ErrorKind::Busy;
        case SQLITE_FULL:
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
            return ErrorKind::CannotWrite;
        default:
            return ErrorKind::Other;
    }
}

}  // namespace

SqlError::SqlError(sqlite3* db, int code)
    : EngineError(db ? sqlite3_errmsg(db) : sqlite3_errstr(code), SqliteKind(code)), code_(code) {}

void FinalizeStatement::operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }

std::string ColumnText(sqlite3_stmt* s, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return text ? std::string(text, std::size_t(sqlite3_column_bytes(s, column))) : std::string();
}

std::int64_t ColumnInt(sqlite3_stmt* s, int column) { return sqlite3_column_int64(s, column); }

void BindText(sqlite3_stmt* s, int position, std::string_view text) {
    sqlite3_bind_text(s, position, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

ResetOnExit::~ResetOnExit() { sqlite3_reset(s_); }

// The file as SQLite is told it: a "file:" URI of the absolute path, every byte but the
// plainest percent-encoded, so that no file name is taken for URI parameters, and with
// mode=rw where the file must already exist (mode=ro where it must not be written).
std::string SqliteName(const std::filesystem::path& file, bool create, bool readOnly) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : std::filesystem::absolute(file).lexically_normal().string()) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '.' || c == '-' || c == '_' ||
                           c == '~';
        if (plain) {
            uri += char(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri + (readOnly ? "?mode=ro" : create ? "?mode=rwc" : "?mode=rw");
}

void Connection::Open(const std::filesystem::path& file, std::string_view where,
                      const OpenOptions& options) {
    int flags = SQLITE_OPEN_URI;
    flags |= readOnly_ ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (options.refuseLink) flags |= SQLITE_OPEN_NOFOLLOW;
    OpenName(SqliteName(file, options.create && !readOnly_, readOnly_), flags, where, options);
}

void Connection::OpenInMemory(std::string_view where) {
    OpenName(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY, where,
             {.engineSettings = false});
}

void Connection::OpenName(const std::string& name, int flags, std::string_view where,
                          const OpenOptions& options) {
    Close();
    sqliteMessages_ = options.sqliteMessages;
    sqlite3* raw = nullptr;
    flags |= SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    // Settings of SQLite as a whole, taken only before it is initialized (later calls change
    // nothing):
    //  - no page cache takes memory for pages ahead of its first reads: by default each
    //    file's cache would allocate (and so touch) room for 20 pages as it opens, which a
    //    companion file of a few pages never uses; the pages come one by one as they are read;
    //  - no count of the memory SQLite holds, which nothing reads: keeping it takes a lock
    //    shared by every connection at each allocation.
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)configured;
    // Through PathVfs, which takes the absolute path SqliteName gives as it stands, but where
    // a link anywhere in the path is to be refused: SQLite's own walk of the path finds it.
    sqlite3_vfs* vfs = (flags & (SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_MEMORY)) ? nullptr : PathVfs();
    const int rc = sqlite3_open_v2(name.c_str(), &raw, flags, vfs ? vfs->zName : nullptr);
    db_ = raw;
    if (rc != SQLITE_OK) {
        try {
            Fail(rc, where, "opening");
        } catch (...) {
            Close();
            throw;
        }
    }
    try {
        if (ff::RegisterTextCollation(db_) != SQLITE_OK) {
            Fail(sqlite3_errcode(db_), where, "registering the text comparison");
        }
        sqlite3_extended_result_codes(db_, 1);
        // A foreign or tampered file must not run its own SQL: no triggers or views with
        // side effects, no writes to the schema behind SQLite's back.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        if (options.engineSettings) {
            sqlite3_busy_timeout(db_, 2000);
            Exec("PRAGMA cell_size_check=ON", where, "");
            if (options.keepReading) {
                // The header read first, inside the transaction: SQLite then reads the
                // schema (for the settings) under the same lock, not under one of its own.
                BeginRead();
                Exec("PRAGMA main.schema_version", where, "");
            }
            Configure("main", where);
        }
    } catch (...) {
        Close();
        throw;
    }
}

void Connection::Attach(const std::filesystem::path& file, const std::string& schema, bool create,
                        std::string_view where, bool keepReading) {
    if (keepReading) BeginRead();
    Statement s = Prepare("ATTACH DATABASE ?1 AS ?2", where, "opening");
    const std::string uri = SqliteName(file, create, readOnly_);
    sqlite3_bind_text(s.get(), 1, uri.c_str(), int(uri.size()), SQLITE_STATIC);
    sqlite3_bind_text(s.get(), 2, schema.c_str(), int(schema.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(s.get());
    if (rc != SQLITE_DONE) Fail(sqlite3_extended_errcode(db_), where, "opening");
    s.reset();
    try {
        Configure(schema, where);
    } catch (...) {
        EndRead();  // a file read in the transaction cannot be detached
        try {
            Detach(schema, where);
        } catch (...) {
        }
        throw;
    }
}

void Connection::Detach(const std::string& schema, std::string_view where) {
    DropStepping();
    Statement s = Prepare("DETACH DATABASE ?1", where, "closing");
    sqlite3_bind_text(s.get(), 1, schema.c_str(), int(schema.size()), SQLITE_STATIC);
    if (sqlite3_step(s.get()) != SQLITE_DONE) Fail(sqlite3_extended_errcode(db_), where, "closing");
}

void Connection::Configure(const std::string& schema, std::string_view where) {
    const std::string q = ff::Quote(schema) + ".";
    auto read = [&](const std::string& pragma) {
        Statement s = Prepare("PRAGMA " + q + pragma, where, "");
        return Step(s.get(), where, "") ? ColumnText(s.get(), 0) : std::string();
    };
    // See FileFormat.h for the choice of journal; syncing is FULL; 4 MiB of page cache hold
    // the upper levels of every index and more. A read-only file keeps its journal mode:
    // only reading it checks the header. Neither setting can change inside a transaction:
    // in a read transaction they are read, and set outside it only where they differ (the
    // files the programs wrote are in DELETE mode, and SQLite's default syncing is FULL).
    // Syncing is a setting of the connection, not of the file: a file opened or attached
    // has the library's default until it is set, so once the default is found to be FULL it
    // is not read again for the next file.
    const bool reading = mode_ == Mode::Reading;
    bool set = !readOnly_ && !reading;
    if (readOnly_ || reading) {
        const bool deleteMode = read("journal_mode") == "delete";
        if (!readOnly_ && deleteMode && !defaultSyncFull_) {
            defaultSyncFull_ = read("synchronous") == "2";
        }
        if (!readOnly_ && (!deleteMode || !defaultSyncFull_)) set = true;
    }
    if (set) {
        if (reading) EndRead();
        Exec("PRAGMA " + q + "journal_mode=DELETE", where, "");
        Exec("PRAGMA " + q + "synchronous=FULL", where, "");
        if (reading) BeginRead();
    }
    Exec("PRAGMA " + q + "cache_size=-4096", where, "");
}

void Connection::Close() noexcept {
    DropStepping();
    if (!db_) return;
    begin_.reset();
    commit_.reset();
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    mode_ = Mode::Idle;
}

bool Connection::SqliteInTransaction() const { return db_ && !sqlite3_get_autocommit(db_); }

int Connection::StepKept(Statement& slot, const char* sql) {
    if (!slot) {
        sqlite3_stmt* s = nullptr;
        const int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        if (rc != SQLITE_OK) return rc;
        slot.reset(s);
    }
    const int rc = sqlite3_step(slot.get());
    sqlite3_reset(slot.get());
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

void Connection::BeginRead() {
    if (mode_ != Mode::Idle) return;
    if (const int rc = StepKept(begin_, "BEGIN")) Fail(rc, "", "reading");
    mode_ = Mode::Reading;
    ++serial_;
}

void Connection::KeepStepping(sqlite3_stmt* s) noexcept {
    if (stepping_ != s) DropStepping();
    stepping_ = s;
}

void Connection::DropStepping() noexcept {
    if (stepping_) sqlite3_reset(stepping_);
    stepping_ = nullptr;
}

void Connection::EndRead() {
    DropStepping();
    if (mode_ != Mode::Reading) return;
    mode_ = Mode::Idle;
    // A read transaction has nothing to commit: should COMMIT fail, ROLLBACK ends it.
    if (SqliteInTransaction() && StepKept(commit_, "COMMIT") != SQLITE_OK) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Connection::Begin(Mode mode, std::string_view where, std::string_view doing) {
    EndRead();
    Exec(mode == Mode::Bulk ? "BEGIN IMMEDIATE" : "BEGIN", where, doing);
    mode_ = mode;
    ++serial_;
}

void Connection::Commit(std::string_view where, std::string_view doing) {
    DropStepping();
    Exec("COMMIT", where, doing);
    mode_ = Mode::Idle;
}

void Connection::Rollback() noexcept {
    DropStepping();
    if (SqliteInTransaction()) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    mode_ = Mode::Idle;
}

void Connection::Fail(int rc, std::string_view where, std::string_view doing) {
    if (sqliteMessages_) throw SqlError(db_, rc);
    std::string what;
    ErrorKind kind = ErrorKind::Other;
    bool damaged = false;
    switch (rc & 0xFF) {
        case SQLITE_CORRUPT:
            damaged = true;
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
            // The journal cannot be created beside a file that could be written.
            what = rc == SQLITE_READONLY_DIRECTORY
                       ? "the folder of the file cannot be written (read-only folder)"
                       : "the file cannot be written (read-only)";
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
            const int err = db_ ? sqlite3_system_errno(db_) : 0;
            if (err != 0) what += std::string(" (") + std::strerror(err) + ")";
            break;
        }
        default:
            what = base::SafeText(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
            break;
    }
    std::string message = where.empty() ? std::string() : std::string(where) + ": ";
    if (damaged) {
        message += DamagedMessage("");
    } else {
        message += what;
        if (!doing.empty() && (rc & 0xFF) != SQLITE_NOTADB)
            message += " (" + std::string(doing) + ")";
    }
    // Some errors (disk full, I/O) make SQLite roll a transaction back on its own.
    if (!SqliteInTransaction()) {
        if (mode_ == Mode::Bulk) message += "; the rows written since the last commit are lost";
        if (mode_ != Mode::Transaction) mode_ = Mode::Idle;
    }
    throw EngineError(message, kind);
}

void Connection::Exec(const std::string& sql, std::string_view where, std::string_view doing) {
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) Fail(rc, where, doing);
}

Statement Connection::Prepare(const std::string& sql, std::string_view where,
                              std::string_view doing) {
    sqlite3_stmt* s = nullptr;
    const int rc = sqlite3_prepare_v3(db_, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                      &s, nullptr);
    Statement owned(s);
    if (rc != SQLITE_OK) Fail(rc, where, doing);
    return owned;
}

Statement& Connection::PrepareOnce(Statement& slot, const std::string& sql, std::string_view where,
                                   std::string_view doing) {
    if (!slot) slot = Prepare(sql, where, doing);
    return slot;
}

bool Connection::Step(sqlite3_stmt* s, std::string_view where, std::string_view doing) {
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail(sqlite3_extended_errcode(db_), where, doing);
}

int Connection::Changes() const { return sqlite3_changes(db_); }

void Connection::CheckInvariants(std::string_view where) const {
    // A failed write inside a transaction may have made SQLite roll it back on its own;
    // the transaction then waits for its rollback.
    const bool ok =
        !db_ || mode_ == Mode::Transaction || (mode_ != Mode::Idle) == SqliteInTransaction();
    if (ok) return;
    std::fprintf(stderr,
                 "zipdb: connection invariant broken (%.*s): a transaction is open exactly in "
                 "bulk mode, while reading or in a transaction\n",
                 int(where.size()), where.data());
    std::abort();
}

}  // namespace zipdb
