#pragma once
// Start-up and the current record: opening the three tables, reading the caption file, and
// the four operations that move data between the tables, the record buffers and frmMain.

#include "lookup/LookupProgram.h"

namespace lookup {

// Load event of frmMain: opens everything and shows the first record in City order.
void StartUp(LookupProgram& p);
// Opens QRXInfo (QRX\QRX.DBZ under the DEVELOP rule), opens or creates TAXinfo and MEMO with
// their indexes, reads or creates QRX.LBL. A missing zip code database prints its path into
// frmMain and ends the program with exit status 1, before any file is opened or created; one
// that is not a zip code database is refused (EngineError) before anything is written or
// created, and so is any file that is damaged or lacks one of its indexes.
void OpenDatabases(LookupProgram& p);
// For the zip code in ZipRecord: reads its TAXinfo row into ExtraRecord, shows the record,
// then reads its MEMO row into MemoRecord.
void LoadCompanions(LookupProgram& p);
// Puts the buffers, the user field's caption and the current index name into frmMain.
void ShowRecord(LookupProgram& p);
// Empties the eight data boxes; buffers, captions and txtStatus stay.
void ClearForm(LookupProgram& p);
// Copies the eight data boxes into ZipRecord and ExtraRecord (each cut or filled to width).
void FormToBuffers(LookupProgram& p);

}  // namespace lookup
