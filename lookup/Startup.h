#pragma once
// Start-up: opening the three tables, reading the caption file, and showing the first
// record in City order.

#include <string_view>

#include "lookup/LookupProgram.h"

namespace lookup {

// The DEVELOP rule: whether `text` holds the word DEVELOP anywhere, in any case.
bool HoldsDevelop(std::string_view text);

// Load event of frmMain: opens everything and shows the first record in City order.
void StartUp(LookupProgram& p);
// Opens QRXInfo (QRX\QRX.DBZ under the DEVELOP rule), opens or creates TAXinfo and MEMO with
// their indexes, reads or creates QRX.LBL. A missing zip code database prints its path into
// frmMain and ends the program with exit status 1, before any file is opened or created; one
// that is not a zip code database is refused (EngineError) before anything is written or
// created, and so is any file that is damaged or lacks one of its indexes.
void OpenDatabases(LookupProgram& p);

}  // namespace lookup
