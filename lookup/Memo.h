#pragma once
// The memo window: the memo of the record last shown, opened with cmdMemo, edited in
// txtMemo and stored by cmdReturn. frmMemo is modal, so while it is open no command of
// frmMain runs and the memo of one record is never stored over another's.

#include "lookup/LookupProgram.h"

namespace lookup {

// cmdMemo: opens the memo of the record the window last showed (shown now or emptied by
// Clear Form, "EOF" or "BOF"), read afresh from MEMO, with its leading and trailing spaces
// removed, under the caption "Memo - " and the record's name (RecordName), and gives txtMemo
// the focus (selecting nothing). Without a record last shown
// there is no memo to open: a message box says so.
void OpenMemoWindow(LookupProgram& p);
// cmdReturn: stores the memo when MemoChanged is set and the text is not what it was when
// opened (inserted, or the zip code's row updated; an emptied memo deletes the zip code's
// stored memo), then hides frmMemo and shows frmMain. When storing fails the window stays
// open with its text.
void CloseMemoWindow(LookupProgram& p);

// The handlers of frmMemo: Load empties txtMemo, GotFocus removes its leading and trailing
// spaces, a Change of txtMemo sets MemoChanged.
void MemoLoad(LookupProgram& p);
void MemoGotFocus(LookupProgram& p);
void MemoChange(LookupProgram& p);

}  // namespace lookup
