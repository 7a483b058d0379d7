#pragma once
// The version of the SQLite library the table engine runs on, for the programs to show.

#include <string>

namespace zipdb {

// As SQLite gives it, "3.40.1" for example: the library linked, not the header compiled.
std::string SqliteVersion();

}  // namespace zipdb
