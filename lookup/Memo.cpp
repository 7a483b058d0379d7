#include "lookup/Memo.h"

#include <string>

#include "base/Trim.h"
#include "lookup/CurrentRecord.h"

namespace lookup {

namespace {

using base::TrimBlanks;

// Step 3 of CloseMemoWindow: MemoRecord into MEMO, as the zip code's one memo. A memo
// holding text is inserted or overwrites the row the seek finds; an emptied one deletes
// every row of the zip code so that it stays empty. One transaction: the row is found and
// written with no other program's change in between.
void StoreMemo(LookupProgram& p) {
    const std::string& zipCode = p.MemoRecord.ZipCode();
    zipdb::Transaction transaction(p.engine, {MEMO});
    p.engine.MoveFirst(MEMO);
    p.engine.SeekEqual(MEMO, {zipCode});
    if (TrimBlanks(p.MemoRecord.MemoText()).empty()) {
        DeleteEveryRow(p, MEMO, zipCode);
    } else if (p.engine.AtEnd(MEMO)) {
        p.engine.Insert(MEMO, p.MemoRecord);
    } else {
        p.engine.Update(MEMO, p.MemoRecord);
    }
    transaction.Commit();
}

}  // namespace

void OpenMemoWindow(LookupProgram& p) {
    const ShownRow::Row* row = p.shownRow.LastShown();
    if (row == nullptr) {
        p.app.MessageBox("No record is shown, so there is no memo to open.", screen::MbOk, "Memo");
        return;
    }
    // The buffers may hold other data than the record last shown (after a search that
    // found nothing, a listing, an Add): its memo is read again.
    p.memoZipCode = row->zipCode;
    LoadMemoRow(p, p.memoZipCode);

    auto& txtMemo = p.frmMemo.txtMemo;
    p.MemoChanged = false;
    // The record may not be on the screen (after Clear Form, "EOF", "BOF"): the caption says
    // whose memo it is.
    p.frmMemo.form.caption = "Memo - " + RecordName(row->record);
    p.frmMemo.form.Show();
    txtMemo.SetText("");
    txtMemo.SetText(TrimBlanks(p.MemoRecord.MemoText()));
    txtMemo.SetText(TrimBlanks(txtMemo.Text()));
    p.memoOpened = txtMemo.Text();
    p.MemoRecord.SetZipCode(p.memoZipCode);
    txtMemo.SetFocus();
}

void CloseMemoWindow(LookupProgram& p) {
    p.memoDue.reset();  // both fields are set here
    p.MemoRecord.SetMemoText(TrimBlanks(p.frmMemo.txtMemo.Text()));
    p.MemoRecord.SetZipCode(p.memoZipCode);
    // A memo that is what it was when opened is not written back.
    if (p.MemoChanged && TrimBlanks(p.MemoRecord.MemoText()) != p.memoOpened) StoreMemo(p);
    p.frmMemo.form.Hide();
    p.frmMain.form.Show();
}

void MemoLoad(LookupProgram& p) { p.frmMemo.txtMemo.SetText(""); }

void MemoGotFocus(LookupProgram& p) {
    auto& txtMemo = p.frmMemo.txtMemo;
    txtMemo.SetText(TrimBlanks(txtMemo.Text()));
}

void MemoChange(LookupProgram& p) { p.MemoChanged = true; }

}  // namespace lookup
