#include "zipdb/FileFormat.h"

#include <sqlite3.h>

#include "zipdb/TextCompare.h"

namespace zipdb::fileformat {

namespace {

int CompareForSqlite(void*, int lengthA, const void* a, int lengthB, const void* b) {
    return CompareText({static_cast<const char*>(a), std::size_t(lengthA)},
                       {static_cast<const char*>(b), std::size_t(lengthB)});
}

}  // namespace

int RegisterTextCollation(sqlite3* db) {
    return sqlite3_create_collation_v2(db, kCollation, SQLITE_UTF8, nullptr, CompareForSqlite,
                                       nullptr);
}

}  // namespace zipdb::fileformat
