#include "lookup/CurrentRecord.h"

#include <string>
#include <string_view>

#include "base/Trim.h"

namespace lookup {

namespace {

enum class Buffer { ZipRecord, ExtraRecord };

// Each data box of frmMain and the buffer field it stands for: the one place the mapping is
// written. ShowRecord puts the field into the box, ClearForm empties the box and
// FormToBuffers copies the box into the field, each going through the rows in this order.
// The three operations once each had an order of their own, but no order can be told from
// another: only txtZipCode and txtTax have Change handlers, and each touches only its own
// box.
struct BoxField {
    const char* box;
    Buffer buffer;
    const char* column;  // of the buffer's table
    bool shown;          // false: FormToBuffers only copies the box into it
};

constexpr BoxField boxFields[] = {
    {"txtZipCode", Buffer::ZipRecord, "ZipCode", true},
    {"txtCity", Buffer::ZipRecord, "City", true},
    {"txtState", Buffer::ZipRecord, "State", true},
    {"txtCounty", Buffer::ZipRecord, "County", true},
    {"txtCountyCode", Buffer::ZipRecord, "Area", true},  // the place name
    {"txtAreaCode", Buffer::ZipRecord, "AreaCode", true},
    {"txtTax", Buffer::ExtraRecord, "TaxNum", true},  // the user-defined field
    {"txtNotes", Buffer::ExtraRecord, "Notes", true},
    // The additional data belongs to the zip code typed.
    {"txtZipCode", Buffer::ExtraRecord, "ZipCode", false},
};

zipdb::Record& BufferOf(LookupProgram& p, Buffer buffer) {
    if (buffer == Buffer::ZipRecord) return p.ZipRecord;
    return p.ExtraRecord;
}

std::size_t ColumnOf(const zipdb::Record& record, const char* column) {
    return static_cast<std::size_t>(record.GetLayout().FindColumn(column));
}

// Step 3 of LoadCompanions.
void LoadMemo(LookupProgram& p) { MemoDue(p, p.ZipRecord.ZipCode()); }

// The data boxes as the program has just filled them: what WindowEdited compares with.
void BoxesFilled(LookupProgram& p) {
    p.boxesFilled.clear();
    for (const BoxField& b : boxFields) {
        if (b.shown) p.boxesFilled.emplace_back(p.frmMain.form[b.box].Text());
    }
}

}  // namespace

void LoadExtraRow(LookupProgram& p) {
    p.engine.SeekEqual(TAXinfo, {p.ZipRecord.ZipCode()});
    if (!p.engine.AtEnd(TAXinfo)) {
        p.engine.Retrieve(TAXinfo, p.ExtraRecord);
    } else {
        p.ExtraRecord.SetTaxNum("");
        p.ExtraRecord.SetNotes("");
    }
}

void LoadMemoRow(LookupProgram& p, const std::string& zipCode) {
    p.memoDue.reset();
    p.engine.SeekEqual(MEMO, {zipCode});
    if (!p.engine.AtEnd(MEMO)) {
        p.engine.Retrieve(MEMO, p.MemoRecord);
    } else {
        p.MemoRecord.SetMemoText("");
        p.MemoRecord.SetZipCode(zipCode);
    }
}

void MemoDue(LookupProgram& p, const std::string& zipCode) { p.memoDue = zipCode; }

zipdb::MemoRecord& CurrentMemo(LookupProgram& p) {
    if (p.memoDue) LoadMemoRow(p, std::string(*p.memoDue));
    return p.MemoRecord;
}

void DeleteEveryRow(LookupProgram& p, int table, const std::string& zipCode) {
    for (p.engine.SeekEqual(table, {zipCode}); !p.engine.AtEnd(table);
         p.engine.SeekEqual(table, {zipCode})) {
        p.engine.Delete(table);
    }
}

void LoadCompanions(LookupProgram& p) {
    LoadExtraRow(p);
    ShowRecord(p);
    LoadMemo(p);
}

void LoadCompanionRows(LookupProgram& p) {
    LoadExtraRow(p);
    LoadMemo(p);
}

void ShowRecord(LookupProgram& p) {
    auto& f = p.frmMain;
    for (const BoxField& b : boxFields) {
        if (!b.shown) continue;
        const zipdb::Record& record = BufferOf(p, b.buffer);
        // Without the blanks that fill the field to its width: a box full of them leaves no
        // room to type and scrolls to a blank end. FormToBuffers fills them in again. The
        // change handlers then cut what txtZipCode and txtTax show.
        f.form[b.box].SetText(base::TrimTrailingBlanks(record.Field(ColumnOf(record, b.column))));
    }
    f.lblSalesTax.SetCaption(p.UserLabel);
    f.lblIndex.SetCaption(p.engine.CurrentIndex(QRXInfo));
    BoxesFilled(p);
}

void ClearForm(LookupProgram& p) {
    auto& f = p.frmMain;
    for (const BoxField& b : boxFields) {
        if (b.shown) f.form[b.box].SetText("");
    }
    p.shownRow.Hide();
    BoxesFilled(p);
    f.form.Show();
}

bool WindowEdited(const LookupProgram& p) {
    std::size_t i = 0;
    for (const BoxField& b : boxFields) {
        if (!b.shown) continue;
        if (i >= p.boxesFilled.size()) return false;  // never filled: nothing to lose
        if (base::TrimTrailingBlanks(p.frmMain.form[b.box].Text()) !=
            base::TrimTrailingBlanks(p.boxesFilled[i++]))
            return true;
    }
    return false;
}

std::string RecordName(const zipdb::ZipRecord& record) {
    return std::string(base::TrimBlanks(record.ZipCode())) + " " +
           std::string(base::TrimBlanks(record.City())) + ", " +
           std::string(base::TrimBlanks(record.State()));
}

void FormToBuffers(LookupProgram& p) {
    auto& f = p.frmMain;
    for (const BoxField& b : boxFields) {
        zipdb::Record& record = BufferOf(p, b.buffer);
        record.SetField(ColumnOf(record, b.column), f.form[b.box].Text());
    }
}

void RowShown(LookupProgram& p) {
    p.shownRow.Show({p.engine.Bookmark(QRXInfo), p.ZipRecord.ZipCode(), p.ZipRecord});
}

void ShowTableRow(LookupProgram& p) {
    p.engine.Retrieve(QRXInfo, p.ZipRecord);
    LoadCompanions(p);
    RowShown(p);
}

}  // namespace lookup
