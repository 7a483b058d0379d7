/*
 * Turns failing SQLite calls into SqlError exceptions whose kind is derived from the result code.
 * OpenDb gives the handle that Prepare, Step and Exec work on, and the Column functions read the
 * row on which the last Step returned true.
 */
#include "zipdb/repair/Sqlite.h"

#include <sqlite3.h>

#include "zipdb/FileFormat.h"

namespace zipdb::repair {

namespace {

// Extended codes keep the primary code in their low byte: SQLITE_IOERR_READ is 266, and 266 & 0xFF
// is 10, SQLITE_IOERR. Input/output errors count as damage here.
ErrorKind KindOf(int code) {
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

// The message is the handle's latest error, so build this before making another call on the same
// handle.
SqlError::SqlError(sqlite3* db, int code)
    : EngineError(db ? sqlite3_errmsg(db) : sqlite3_errstr(code), KindOf(code)), code_(code) {}

void CloseDb::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

std::string SqlitePath(const std::filesystem::path& file) {
    return file.is_absolute() ? file.string() : (std::filesystem::path(".") / file).string();
}

Db OpenDb(const std::filesystem::path& file, bool readOnly) {
    sqlite3* raw = nullptr;
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                      SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOFOLLOW;
    const int rc = sqlite3_open_v2(SqlitePath(file).c_str(), &raw, flags, nullptr);
    // SQLite usually hands back a handle even when opening fails; owning it before the check
    // closes it when the exception leaves.
    Db db(raw);
    if (rc != SQLITE_OK) throw SqlError(db.get(), rc);
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    const int collation = fileformat::RegisterTextCollation(db.get());
    if (collation != SQLITE_OK) throw SqlError(db.get(), collation);
    return db;
}

Statement Prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr);
    Statement stmt(raw);
    if (rc != SQLITE_OK) throw SqlError(db, rc);
    return stmt;
}

bool Step(sqlite3* db, sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw SqlError(db, rc);
}

void Exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // The message is not needed: SqlError reads it from the handle.
    sqlite3_free(error);
    if (rc != SQLITE_OK) throw SqlError(db, rc);
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
    // Fetched before the length, since this call may convert the value and sqlite3_column_bytes
    // then counts the converted bytes. NULL gives an empty string.
    const auto* text = sqlite3_column_text(stmt, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              std::size_t(sqlite3_column_bytes(stmt, column)))
                : std::string();
}

std::int64_t ColumnInt(sqlite3_stmt* stmt, int column) {
    return sqlite3_column_int64(stmt, column);
}

}  // namespace zipdb::repair
