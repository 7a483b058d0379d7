#pragma once
// The Data menu's edits: Add stores what the window holds as a new record, Update rewrites
// the record the window shows, Confirm Deletion removes it. Each edit is one transaction
// over QRXInfo, TAXinfo and MEMO: it is stored whole or not at all, and a failure leaves
// the files, the table positions, the buffers, the shown row and the window as they were.
//
// The additional data (TAXinfo) and the memo (MEMO) belong to a zip code, not to a row:
//   - a zip code has one TAXinfo row; Add inserts one only for a zip code without it, and
//     a blank box never erases what is stored;
//   - the memo stays with the zip code it was loaded for, also when Update changes the
//     record's zip code; Update writes no memo over a stored one (the memo window stores
//     its own changes) and gives a zip code without one an empty MEMO row;
//   - Update to a zip code that has its own user field and notes keeps them, and says so.
//
// Update and Delete act on the row the window shows only while it holds what the window
// showed: when another program changed or deleted it meanwhile, nothing is written and a
// message box says so (a changed row is then shown as stored).
//   - Delete removes a zip code's TAXinfo and MEMO rows (all of them) only with the last
//     QRXInfo row that carries it.

#include "lookup/LookupProgram.h"

namespace lookup {

// Inserts the window's record, stands on it and shows it again with its zip code's data. A
// record identical in every column to a stored row (of its zip code) is not added again: a
// message box says so and nothing changes.
void AddRecord(LookupProgram& p);
// Rewrites the row the window shows from the window, and shows what was stored. Without a
// row shown it changes nothing and says so.
void UpdateRecord(LookupProgram& p);
// Add and Update that tell whether they stored the window: false when they refused (a
// message box said why). A failure goes on to the command wrapper as in Add and Update.
bool AddWindowRecord(LookupProgram& p);
bool UpdateShownRecord(LookupProgram& p);
// Deletes the row the window shows and shows the row after it in the current index (the
// first row when it was the last; an empty window with "EOF" when none is left). Without a
// row shown it changes nothing and says so.
void DeleteRecord(LookupProgram& p);

// Before a command replaces what the window shows: when the user typed into the window
// (WindowEdited), asks "Store the changes to <record>?" for the row shown, or, with none
// shown, whether to add the typed record. Yes stores (Update, or Add) and goes on only when
// that stored; No goes on and the edits are dropped; Cancel stays. True to go on.
bool AskToStoreEdits(LookupProgram& p);

}  // namespace lookup
