#pragma once
// The database files as another program sees them: a plain SQLite connection with the
// text comparison registered, as the sqlite3 shell has it once the extension is loaded.

#include <sqlite3.h>

#include <string>

#include "zipdb/FileFormat.h"

namespace zipdb::test {

// Runs `sql` on the file without waiting for a lock; SQLite's result code, and its message
// in `error`.
inline int Execute(const std::string& path, const std::string& sql, std::string* error = nullptr) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    fileformat::RegisterTextCollation(db);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    if (error) *error = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    return rc;
}

// The first column of every row the query returns, joined with "|" ("error: ..." when it
// fails).
inline std::string Query(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    fileformat::RegisterTextCollation(db);
    sqlite3_stmt* s = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            out += (out.empty() ? "" : "|") + std::string(text ? text : "NULL");
        }
    } else {
        out = std::string("error: ") + sqlite3_errmsg(db);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

}  // namespace zipdb::test
