#include "lookup/Navigation.h"

#include <string>
#include <string_view>

#include "base/Trim.h"
#include "base/Utf8.h"
#include "lookup/CurrentRecord.h"

namespace lookup {

namespace {

// One Index menu item: the index, then its name in lblIndex.
void SelectIndex(LookupProgram& p, std::string_view fixedName, std::string_view setName) {
    SelectIndexUnlessCurrent(p, fixedName, setName);
    p.frmMain.lblIndex.SetCaption(p.engine.CurrentIndex(QRXInfo));
}

// Steps 2 and 3 of NextRecord and PreviousRecord, after the move: past an end the window is
// cleared and shows `statusWord` (ZipRecord keeps the record shown before); otherwise the
// row is read and shown.
void ShowStep(LookupProgram& p, bool ranOff, std::string_view statusWord) {
    if (ranOff) {
        ClearForm(p);
        p.frmMain.txtStatus.SetText(statusWord);
        return;
    }
    p.frmMain.txtStatus.SetText("");
    ShowTableRow(p);
}

// Steps 2 and 3 of FirstRecord and LastRecord, after the move: the row is read and shown,
// txtStatus untouched. An empty table has no row to read: the window is cleared and shows
// "EOF" instead.
void ShowJump(LookupProgram& p) {
    if (p.engine.AtEnd(QRXInfo)) {
        ClearForm(p);
        p.frmMain.txtStatus.SetText("EOF");
        return;
    }
    ShowTableRow(p);
}

}  // namespace

void SelectIndexUnlessCurrent(LookupProgram& p, std::string_view currentName,
                              std::string_view setName) {
    if (!zipdb::ExactEqual(p.engine.CurrentIndex(QRXInfo), currentName)) {
        p.engine.SetIndex(QRXInfo, setName);
    }
}

void NextRecord(LookupProgram& p) {
    p.engine.MoveNext(QRXInfo);
    ShowStep(p, p.engine.AtEnd(QRXInfo), "EOF");
}

void PreviousRecord(LookupProgram& p) {
    p.engine.MovePrevious(QRXInfo);
    ShowStep(p, p.engine.AtStart(QRXInfo), "BOF");
}

void FirstRecord(LookupProgram& p) {
    p.engine.MoveFirst(QRXInfo);
    ShowJump(p);
}

void LastRecord(LookupProgram& p) {
    p.engine.MoveLast(QRXInfo);
    ShowJump(p);
}

Move NavigationKeys(int keyCode) {
    switch (keyCode) {
        case screen::key::PageUp:
        case screen::key::Up:
            return PreviousRecord;
        case screen::key::PageDown:
        case screen::key::Down:
            return NextRecord;
        case screen::key::End:
            return LastRecord;
        case screen::key::Home:
            return FirstRecord;
        default:
            return nullptr;
    }
}

void IndexCity(LookupProgram& p) { SelectIndex(p, "CITY", "CITY"); }
void IndexState(LookupProgram& p) { SelectIndex(p, "STATE", "State"); }
void IndexZip(LookupProgram& p) { SelectIndex(p, "ZIP", "ZIP"); }

std::string ZipCodeShown(std::string_view zipCode) {
    return std::string(base::utf8::FirstChars(base::TrimTrailingBlanks(zipCode), 5));
}

void ZipCodeChange(LookupProgram& p) {
    auto& box = p.frmMain.txtZipCode;
    box.SetText(ZipCodeShown(box.Text()));
}

void TaxChange(LookupProgram& p) {
    auto& box = p.frmMain.txtTax;
    box.SetText(std::string(base::TrimLeadingBlanks(box.Text())));
}

}  // namespace lookup
