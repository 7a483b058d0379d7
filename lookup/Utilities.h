#pragma once
// The small commands of the menus: Record Count, Program Version, Edit User Field Name,
// Reindex and Quit.

#include <cstdint>
#include <string>

#include "lookup/LookupProgram.h"

namespace lookup {

// The pattern "###,##0": the decimal digits with a comma between each group of three, at
// least one digit ("0", "71,234", "-1,000").
std::string FormatCount(std::int64_t count);

// The number of rows of the three tables, one line each, under "Database Record Count".
void RecordCount(LookupProgram& p);
// A message box naming the program, its version, the SQLite version it runs on and where
// the database files are.
void ProgramVersion(LookupProgram& p);
// Asks for the user field's caption (the current one in QRX.LBL as the default); an answer
// is written to QRX.LBL (one line, through a temporary file) and becomes the caption. An
// empty answer, or a QRX.LBL that cannot be written, leaves the file and the caption as
// they were.
void EditUserFieldName(LookupProgram& p);
// Asks, then deletes and creates again the six indexes of QRXInfo in one transaction (all
// or nothing), showing its progress in txtCity, and opens the zip code table afresh with no
// index selected. The window is left empty.
void Reindex(LookupProgram& p);
// Asks "Quit?"; Yes closes every table and ends the program (exit status 0).
void Quit(LookupProgram& p);

}  // namespace lookup
