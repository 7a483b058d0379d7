// A loadable extension for the sqlite3 shell (and any other SQLite program): registers the
// engine's text comparison under the name the database files use, so that their tables
// can be counted, sorted and searched through their indexes outside the programs:
//
//   sqlite3 -cmd '.load /path/to/libqrxtext' QRX.DBZ "SELECT * FROM QRXInfo WHERE City = 'boston'"
//
// Writing to a file with the shell is possible too, but bypasses the layout checks of the
// engine; use the programs for that.

#include <sqlite3ext.h>

#include "zipdb/FileFormat.h"
#include "zipdb/TextCompare.h"

SQLITE_EXTENSION_INIT1

namespace {

int Compare(void*, int lengthA, const void* a, int lengthB, const void* b) {
    return zipdb::CompareText({static_cast<const char*>(a), std::size_t(lengthA)},
                              {static_cast<const char*>(b), std::size_t(lengthB)});
}

}  // namespace

extern "C" int sqlite3_qrxtext_init(sqlite3* db, char** /*error*/,
                                    const sqlite3_api_routines* api) {
    SQLITE_EXTENSION_INIT2(api);
    return sqlite3_create_collation_v2(db, zipdb::fileformat::kCollation, SQLITE_UTF8, nullptr,
                                       Compare, nullptr);
}
