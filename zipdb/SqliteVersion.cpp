/*
 * Reports the SQLite version while keeping sqlite3.h out of callers' includes.
 */
#include "zipdb/SqliteVersion.h"

#include <sqlite3.h>

namespace zipdb {

// Copies SQLite's static text, so the caller owns the result.
std::string SqliteVersion() { return sqlite3_libversion(); }

}  // namespace zipdb
