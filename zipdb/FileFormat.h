#pragma once
// For zipdb's own sources (the engine, the repair and compaction tools): the names and
// numbers of the database file format described at the top of Engine.cpp. Programs
// outside zipdb never see SQLite and must not include this header.

#include <cstdint>

struct sqlite3;

namespace zipdb::fileformat {

inline constexpr std::int32_t kApplicationId = 0x51525844;  // "QRXD"
inline constexpr int kVersion = 1;                          // PRAGMA user_version
inline constexpr const char* kLayoutTable = "qrx_layout";   // (table_name, layout)
inline constexpr const char* kRowColumn = "qrx_row";        // insertion order, primary key
inline constexpr const char* kCollation = "QRXTEXT";        // zipdb::CompareText

// Registers QRXTEXT on a connection; needed before reading an index or sorting a table.
// Returns the SQLite result code.
int RegisterTextCollation(sqlite3* db);

}  // namespace zipdb::fileformat
