#pragma once
// The current record: the four operations that move data between the tables, the record
// buffers and frmMain (LoadCompanions, ShowRecord, ClearForm, FormToBuffers), and the row
// the window shows. Navigation, editing, searches, reports and utilities use them.

#include <string>

#include "lookup/LookupProgram.h"

namespace lookup {

// For the zip code in ZipRecord: reads its TAXinfo row into ExtraRecord, shows the record,
// then makes its MEMO row the memo due (MemoDue).
void LoadCompanions(LookupProgram& p);
// LoadCompanions without showing: the TAXinfo row (or a blank user field and notes) and the
// MEMO row due (or an empty memo under ZipRecord's zip code).
void LoadCompanionRows(LookupProgram& p);
// The TAXinfo row of ZipRecord's zip code into ExtraRecord, or a blank user field and notes.
void LoadExtraRow(LookupProgram& p);
// The MEMO row of `zipCode` into MemoRecord, or an empty memo under that zip code.
void LoadMemoRow(LookupProgram& p, const std::string& zipCode);
// MemoRecord stands for the MEMO row of `zipCode` (as LoadMemoRow would read it), read when
// CurrentMemo is asked for it.
void MemoDue(LookupProgram& p, const std::string& zipCode);
// MemoRecord, the memo due read first.
zipdb::MemoRecord& CurrentMemo(LookupProgram& p);
// Deletes every row of `zipCode` in TAXinfo or MEMO (`table`): older files may hold more
// than one.
void DeleteEveryRow(LookupProgram& p, int table, const std::string& zipCode);
// Puts the buffers, the user field's caption and the current index name into frmMain; each
// box shows its field without the blanks that fill it to the column's width.
void ShowRecord(LookupProgram& p);
// Empties the eight data boxes; buffers, captions and txtStatus stay. The row last shown
// stays too, no longer shown.
void ClearForm(LookupProgram& p);
// Copies the eight data boxes into ZipRecord and ExtraRecord (each cut or filled to width).
void FormToBuffers(LookupProgram& p);
// Whether a data box holds other text than ShowRecord or ClearForm last put into it (blanks
// at the end of a text do not count): the user typed into the window since.
bool WindowEdited(const LookupProgram& p);
// How messages and captions name a record: zip code, city and state ("49085 Saint Joseph, MI").
std::string RecordName(const zipdb::ZipRecord& record);

// The QRXInfo row the table is on has been read into ZipRecord and shown: it becomes the
// row the window shows (shownRow).
void RowShown(LookupProgram& p);
// Reads the QRXInfo row the table is on into ZipRecord, shows it with its companion rows
// (LoadCompanions) and makes it the row the window shows.
void ShowTableRow(LookupProgram& p);

}  // namespace lookup
