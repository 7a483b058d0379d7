#include "lookup/Editing.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/Trim.h"
#include "lookup/CurrentRecord.h"
#include "lookup/Navigation.h"
#include "lookup/screen/View.h"

namespace lookup {

namespace {

// What a failed edit puts back besides the files and the table positions (the rollback
// restores those): the three buffers, the shown row and txtStatus. The data boxes are
// written only after the commit, so they need nothing.
struct Before {
    explicit Before(const LookupProgram& p)
        : zip(p.ZipRecord),
          extra(p.ExtraRecord),
          memo(p.MemoRecord),
          memoDue(p.memoDue),
          shown(p.shownRow),
          status(p.frmMain.txtStatus.Text()) {}

    void Restore(LookupProgram& p) const {
        p.ZipRecord = zip;
        p.ExtraRecord = extra;
        p.MemoRecord = memo;
        p.memoDue = memoDue;
        p.shownRow = shown;
        p.frmMain.txtStatus.SetText(status);
    }

    zipdb::ZipRecord zip;
    zipdb::ExtraRecord extra;
    zipdb::MemoRecord memo;
    std::optional<std::string> memoDue;
    ShownRow shown;
    std::string status;
};

// An edit usually ends within the event that started it, and the screen is painted only
// between events: the status word is painted at once, or it would never be seen.
void ShowStatus(LookupProgram& p, std::string_view word) {
    p.frmMain.txtStatus.SetText(word);
    p.app.GetView().Render(p.app);
}

// Runs `steps` (the writes, then the reads of what the window shows next) in one
// transaction over the three tables, with `statusWord` in txtStatus. A failure rolls the
// transaction back, puts the rest back as it was, and goes on to the command wrapper with
// `failed` in front of its message (damage goes on unchanged: it ends the program).
template <class Steps>
void RunEdit(LookupProgram& p, std::string_view statusWord, std::string_view failed, Steps steps) {
    const Before before(p);
    ShowStatus(p, statusWord);
    try {
        zipdb::Transaction transaction(p.engine, {QRXInfo, TAXinfo, MEMO});
        steps();
        transaction.Commit();
    } catch (const zipdb::EngineError& e) {
        before.Restore(p);
        if (e.Kind() == zipdb::ErrorKind::Damaged) throw;
        throw zipdb::EngineError(std::string(failed) + p.CrLf + e.what(), e.Kind());
    } catch (const LookupError& e) {
        before.Restore(p);
        throw LookupError(std::string(failed) + p.CrLf + e.what());
    } catch (...) {
        before.Restore(p);
        throw;
    }
}

bool IsBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string::npos; }

// The row Update or Delete acts on: the one the window shows. None, and a message saying so,
// when the window shows no stored row (Clear Form, "EOF", "BOF", an empty table).
std::optional<ShownRow::Row> RowToEdit(LookupProgram& p, std::string_view verb) {
    if (const ShownRow::Row* shown = p.shownRow.Showing()) return *shown;
    p.app.MessageBox("No record is shown, so there is nothing to " + std::string(verb) + ".",
                     screen::MbOk, "");
    return std::nullopt;
}

// Character by character, case and blanks counting.
bool SameInEveryColumn(const zipdb::ZipRecord& a, const zipdb::ZipRecord& b) {
    for (std::size_t i = 0; i < a.GetLayout().ColumnCount(); ++i) {
        if (a.Field(i) != b.Field(i)) return false;
    }
    return true;
}

// Another program deleted or changed the row the window shows since it was read: the edit
// writes nothing and says so (after the rollback, so that no lock is held while the message
// box waits).
struct StaleRow {
    bool deleted;
};

// The row the window shows, which the table need not stand on (a search whose check failed,
// a listing, a move off an end may have left it elsewhere). Found by its row number, which
// is never given to another row, and read inside the edit's transaction: it must still hold
// what the window showed, or another program changed it meanwhile.
void GoToShownRow(LookupProgram& p, const ShownRow::Row& row) {
    p.engine.MoveToBookmark(QRXInfo, row.bookmark);
    if (p.engine.AtEnd(QRXInfo)) throw StaleRow{true};
    zipdb::ZipRecord stored;
    p.engine.Retrieve(QRXInfo, stored);
    if (!SameInEveryColumn(stored, row.record)) throw StaleRow{false};
}

// Add of a record that is stored already, identical in every column: nothing is written (the
// edit is rolled back) and a message box says so.
struct AlreadyStored {
    std::string record;  // its RecordName
};

// Throws AlreadyStored when a QRXInfo row of ZipRecord's zip code is identical to it in every
// column. The seek needs the ZIP index; the current index comes back (the rollback puts it
// back after a throw).
void RefuseDuplicate(LookupProgram& p) {
    const std::string zipCode = p.ZipRecord.ZipCode();
    const std::string index = p.engine.CurrentIndex(QRXInfo);
    p.engine.SetIndex(QRXInfo, "ZIP");
    zipdb::ZipRecord stored;
    for (p.engine.SeekEqual(QRXInfo, {zipCode}); !p.engine.AtEnd(QRXInfo);
         p.engine.MoveNext(QRXInfo)) {
        p.engine.Retrieve(QRXInfo, stored);
        if (!zipdb::TextEqual(stored.ZipCode(), zipCode)) break;
        if (SameInEveryColumn(stored, p.ZipRecord)) throw AlreadyStored{RecordName(stored)};
    }
    p.engine.SetIndex(QRXInfo, index);
}

// What Update and Delete say when another program deleted or changed the shown row.
struct StaleMessages {
    const char* deleted;
    const char* changed;
};
constexpr StaleMessages kUpdateStale{
    "Another program deleted this record after it was shown, so your changes were not stored. "
    "What you typed is still in the window; Add stores it as a new record.",
    "Another program changed this record after it was shown, so your changes were not stored. "
    "The window now shows the record as stored; make your changes again if they are still "
    "needed."};
constexpr StaleMessages kDeleteStale{
    "Another program deleted this record after it was shown; nothing was changed.",
    "Another program changed this record after it was shown, so it was not deleted. The window "
    "now shows the record as stored; delete it again if it should still go."};

// Runs an Update or Delete of the shown row `row`; when another program deleted or changed
// the row since it was shown, nothing is written and a message box says so. A changed row is
// then shown as stored; a deleted one is no longer the row shown, and the boxes stay as typed.
// True when the edit was made.
template <class Edit>
bool RunOnShownRow(LookupProgram& p, const ShownRow::Row& row, const StaleMessages& say,
                   Edit edit) {
    bool deleted = false;
    try {
        edit();
        return true;
    } catch (const StaleRow& stale) {
        deleted = stale.deleted;
    }
    if (deleted) {
        p.shownRow.Forget();
    } else {
        p.engine.MoveToBookmark(QRXInfo, row.bookmark);
        if (!p.engine.AtEnd(QRXInfo)) ShowTableRow(p);
    }
    p.app.MessageBox(deleted ? say.deleted : say.changed, screen::MbOk, "");
    return false;
}

// Insert leaves the table where it was. The new row is the last in insertion order, so it is
// found there and the table then stands on it in the current index.
void StandOnInsertedRow(LookupProgram& p) {
    const std::string index = p.engine.CurrentIndex(QRXInfo);
    p.engine.SetIndex(QRXInfo, "");
    p.engine.MoveLast(QRXInfo);
    const std::int64_t row = p.engine.Bookmark(QRXInfo);
    p.engine.SetIndex(QRXInfo, index);
    p.engine.MoveToBookmark(QRXInfo, row);
}

// A new TAXinfo row: the spare fields Hold1 and Hold2 start blank.
void InsertExtra(LookupProgram& p, std::string_view zipCode, std::string_view taxNum,
                 std::string_view notes) {
    zipdb::ExtraRecord row;
    row.SetZipCode(zipCode);
    row.SetTaxNum(taxNum);
    row.SetNotes(notes);
    p.engine.Insert(TAXinfo, row);
}

// Add's additional data, from the window's user field and notes (in ExtraRecord): a zip code
// without a TAXinfo row gets one; the row of one that has it takes only the boxes that are
// not blank.
void AddExtra(LookupProgram& p) {
    const zipdb::ExtraRecord& typed = p.ExtraRecord;
    p.engine.SeekEqual(TAXinfo, {p.ZipRecord.ZipCode()});
    if (p.engine.AtEnd(TAXinfo)) {
        InsertExtra(p, p.ZipRecord.ZipCode(), typed.TaxNum(), typed.Notes());
        return;
    }
    if (IsBlank(typed.TaxNum()) && IsBlank(typed.Notes())) return;
    zipdb::ExtraRecord stored;
    p.engine.Retrieve(TAXinfo, stored);
    if (!IsBlank(typed.TaxNum())) stored.SetTaxNum(typed.TaxNum());
    if (!IsBlank(typed.Notes())) stored.SetNotes(typed.Notes());
    p.engine.Update(TAXinfo, stored);
}

// The zip code box shows 5 characters of a longer stored zip code: while it still shows
// just that, the record keeps its stored zip code instead of being cut to those 5.
void KeepStoredZipCode(LookupProgram& p, const std::string& storedZipCode) {
    if (p.frmMain.txtZipCode.Text() != ZipCodeShown(storedZipCode)) return;
    p.ZipRecord.SetZipCode(storedZipCode);
    p.ExtraRecord.SetZipCode(storedZipCode);
}

// A zip code without a MEMO row gets an empty one. A stored memo is left as it is: the memo
// window stores its own changes when it closes, and MemoRecord may be older than what
// another program stored since (or cut to the column's width).
void GiveEmptyMemo(LookupProgram& p, const std::string& zipCode) {
    p.engine.SeekEqual(MEMO, {zipCode});
    if (!p.engine.AtEnd(MEMO)) return;
    zipdb::MemoRecord empty;
    empty.SetZipCode(zipCode);
    p.engine.Insert(MEMO, empty);
}

// Update's additional data and memo for an unchanged zip code: the window's user field and
// notes into its TAXinfo row (inserted when missing, Hold1 and Hold2 kept), and an empty MEMO
// row when it has none.
void WriteCompanions(LookupProgram& p) {
    const std::string zipCode = p.ZipRecord.ZipCode();
    const zipdb::ExtraRecord typed = p.ExtraRecord;
    p.engine.SeekEqual(TAXinfo, {zipCode});
    if (p.engine.AtEnd(TAXinfo)) {
        InsertExtra(p, zipCode, typed.TaxNum(), typed.Notes());
    } else {
        p.engine.Retrieve(TAXinfo, p.ExtraRecord);
        p.ExtraRecord.SetTaxNum(typed.TaxNum());
        p.ExtraRecord.SetNotes(typed.Notes());
        p.ExtraRecord.SetZipCode(zipCode);
        p.engine.Update(TAXinfo, p.ExtraRecord);
    }
    GiveEmptyMemo(p, zipCode);
}

// Update to another zip code: that zip code's additional data is kept as stored; only one
// without any takes the window's user field and notes. No memo moves: the memo in
// MemoRecord stays with the zip code it was loaded for. True when the window's user field
// or notes were not taken because the zip code has its own.
bool TakeOverCompanions(LookupProgram& p) {
    p.engine.SeekEqual(TAXinfo, {p.ZipRecord.ZipCode()});
    if (p.engine.AtEnd(TAXinfo)) {
        InsertExtra(p, p.ZipRecord.ZipCode(), p.ExtraRecord.TaxNum(), p.ExtraRecord.Notes());
        return false;
    }
    zipdb::ExtraRecord stored;
    p.engine.Retrieve(TAXinfo, stored);
    return stored.TaxNum() != p.ExtraRecord.TaxNum() || stored.Notes() != p.ExtraRecord.Notes();
}

// Whether a QRXInfo row carries `zipCode`. The seek needs the ZIP index; the current index
// comes back, and the table goes back to the row `standOn` (none: the table is empty, and
// stands off both ends).
bool ZipCodeInUse(LookupProgram& p, const std::string& zipCode,
                  std::optional<std::int64_t> standOn) {
    const std::string index = p.engine.CurrentIndex(QRXInfo);
    p.engine.SetIndex(QRXInfo, "ZIP");
    p.engine.SeekEqual(QRXInfo, {zipCode});
    const bool inUse = !p.engine.AtEnd(QRXInfo);
    p.engine.SetIndex(QRXInfo, index);
    if (standOn) {
        p.engine.MoveToBookmark(QRXInfo, *standOn);
    } else {
        p.engine.MoveFirst(QRXInfo);
    }
    return inUse;
}

// After a Delete: the row that followed the deleted one, or the first row when it was the
// last, read into ZipRecord with its companion rows; none when the table is empty now.
std::optional<std::int64_t> ReadFollowingRow(LookupProgram& p) {
    p.engine.MoveNext(QRXInfo);
    if (p.engine.AtEnd(QRXInfo)) p.engine.MoveFirst(QRXInfo);
    if (p.engine.AtEnd(QRXInfo)) return std::nullopt;
    p.engine.Retrieve(QRXInfo, p.ZipRecord);
    return p.engine.Bookmark(QRXInfo);
}

// Add and Update leave the table on the row they wrote. It is read again, as stored, with
// its zip code's additional data and memo (inside the transaction)...
void ReadWrittenRow(LookupProgram& p) {
    p.engine.Retrieve(QRXInfo, p.ZipRecord);
    LoadCompanionRows(p);
}

// ...and shown once the edit is committed, so that window, buffers and tables agree (also
// the row a Delete leaves the table on).
void ShowWrittenRow(LookupProgram& p) {
    ShowRecord(p);
    RowShown(p);
    p.frmMain.txtStatus.SetText("");
}

// The record the window holds, without touching the buffers (the question before leaving an
// edited window names it).
zipdb::ZipRecord Typed(const LookupProgram& p) {
    const auto& f = p.frmMain;
    zipdb::ZipRecord typed;
    typed.SetZipCode(f.txtZipCode.Text());
    typed.SetCity(f.txtCity.Text());
    typed.SetState(f.txtState.Text());
    return typed;
}

}  // namespace

bool AddWindowRecord(LookupProgram& p) {
    try {
        RunEdit(p, "Adding", "The record was not added; the files are as they were.", [&p] {
            FormToBuffers(p);
            RefuseDuplicate(p);
            p.engine.Insert(QRXInfo, p.ZipRecord);
            StandOnInsertedRow(p);
            AddExtra(p);
            ReadWrittenRow(p);
        });
    } catch (const AlreadyStored& stored) {
        p.app.MessageBox(stored.record + " is already stored exactly as shown; nothing was added.",
                         screen::MbOk, "");
        return false;
    }
    ShowWrittenRow(p);
    return true;
}

bool UpdateShownRecord(LookupProgram& p) {
    const std::optional<ShownRow::Row> shown = RowToEdit(p, "update");
    if (!shown) return false;
    const ShownRow::Row& row = *shown;
    bool keptTheirs = false;
    return RunOnShownRow(p, row, kUpdateStale, [&] {
        RunEdit(p, "Updating", "The record was not updated; the files are as they were.", [&] {
            FormToBuffers(p);
            KeepStoredZipCode(p, row.zipCode);
            GoToShownRow(p, row);
            p.engine.Update(QRXInfo, p.ZipRecord);
            if (zipdb::TextEqual(p.ZipRecord.ZipCode(), row.zipCode)) {
                WriteCompanions(p);
            } else {
                keptTheirs = TakeOverCompanions(p);
            }
            ReadWrittenRow(p);
        });
        ShowWrittenRow(p);
        if (keptTheirs) {
            p.app.MessageBox(std::string(base::TrimBlanks(p.ZipRecord.ZipCode())) +
                                 " already has its own user field and notes; they were kept.",
                             screen::MbOk, "");
        }
    });
}

void AddRecord(LookupProgram& p) { AddWindowRecord(p); }

void UpdateRecord(LookupProgram& p) { UpdateShownRecord(p); }

void DeleteRecord(LookupProgram& p) {
    const std::optional<ShownRow::Row> shown = RowToEdit(p, "delete");
    if (!shown) return;
    const ShownRow::Row& row = *shown;
    std::optional<std::int64_t> following;
    RunOnShownRow(p, row, kDeleteStale, [&] {
        RunEdit(p, "Deleting", "The record was not deleted; the files are as they were.", [&] {
            GoToShownRow(p, row);
            const std::string zipCode = row.zipCode;  // as stored, not as shown
            p.engine.Delete(QRXInfo);
            following = ReadFollowingRow(p);
            if (!ZipCodeInUse(p, zipCode, following)) {
                DeleteEveryRow(p, TAXinfo, zipCode);
                DeleteEveryRow(p, MEMO, zipCode);
            }
            if (following) {
                LoadCompanionRows(p);
            } else {
                p.ZipRecord = {};
                p.ExtraRecord = {};
                p.MemoRecord = {};
                p.memoDue.reset();
            }
        });
        ClearForm(p);
        if (following) {
            ShowWrittenRow(p);
        } else {
            p.shownRow.Forget();
            p.frmMain.txtStatus.SetText("EOF");
        }
    });
}

bool AskToStoreEdits(LookupProgram& p) {
    if (!WindowEdited(p)) return true;
    const ShownRow::Row* shown = p.shownRow.Showing();
    std::string question;
    if (shown) {
        question = "Store the changes to " + RecordName(shown->record) + "?";
    } else {
        question = "Add the typed record " + RecordName(Typed(p)) + "?";
    }
    switch (p.app.MessageBox(question, screen::MbYesNoCancel, "")) {
        case screen::IdYes:
            return shown ? UpdateShownRecord(p) : AddWindowRecord(p);
        case screen::IdNo:
            return true;
        default:
            return false;
    }
}

}  // namespace lookup
