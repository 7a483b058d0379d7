#pragma once
// The repair tools' own use of SQLite: handles that close themselves, and failures that
// tell damage from other errors. Only zipdb's sources include this header.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "zipdb/Connection.h"
#include "zipdb/Engine.h"

struct sqlite3;

namespace zipdb::repair {

// An SQLite failure; Kind() is Damaged when SQLite found the file damaged or no database.
class SqlError : public EngineError {
public:
    SqlError(sqlite3* db, int code);
    int Code() const { return code_; }

private:
    int code_;
};

struct CloseDb {
    void operator()(sqlite3* db) const;
};
using Db = std::unique_ptr<sqlite3, CloseDb>;

// The name to give SQLite for a file: SQLite reads names that start with "file:" as URIs,
// so a relative one gets "./" in front and always names the file itself.
std::string SqlitePath(const std::filesystem::path& file);

// Opens a database file, read-only or for reading and writing (never creating it, never
// through a symbolic link), with the text comparison registered. A tampered file runs none of its
// own SQL (defensive mode, untrusted schema). Throws SqlError.
Db OpenDb(const std::filesystem::path& file, bool readOnly);

Statement Prepare(sqlite3* db, const std::string& sql);  // throws SqlError
bool Step(sqlite3* db, sqlite3_stmt* stmt);              // true on a row; throws SqlError
void Exec(sqlite3* db, const std::string& sql);          // every statement of `sql`
std::string ColumnText(sqlite3_stmt* stmt, int column);
std::int64_t ColumnInt(sqlite3_stmt* stmt, int column);

}  // namespace zipdb::repair
