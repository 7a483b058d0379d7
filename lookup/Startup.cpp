#include "lookup/Startup.h"

#include <string>

#include "base/AtomicFile.h"
#include "base/DosName.h"
#include "base/FileError.h"
#include "base/FirstLine.h"
#include "base/NoCase.h"

namespace lookup {

namespace {

// The first line of QRX.LBL (only its first 4 KiB are read), without its line end.
std::string ReadFirstLine(std::string_view dosPath) {
    try {
        return base::ReadFirstLine(base::PathFor(dosPath));
    } catch (const base::FileError&) {
        throw LookupError(std::string(dosPath) + ": Path/File access error");
    }
}

// A new QRX.LBL holding one line: written through a temporary file, so it is never seen
// half-written.
void WriteLine(std::string_view dosPath, std::string_view line) {
    try {
        base::WriteFileAtomically(base::PathFor(dosPath), std::string(line) + "\r\n");
    } catch (const base::FileError&) {
        throw LookupError(std::string(dosPath) + ": Path/File access error");
    }
}

// Step 1 of LoadCompanions: the zip code's additional data, or a blank user field and notes.
void LoadExtra(LookupProgram& p) {
    p.engine.SeekEqual(TAXinfo, {p.ZipRecord.ZipCode()});
    if (!p.engine.AtEnd(TAXinfo)) {
        p.engine.Retrieve(TAXinfo, p.ExtraRecord);
    } else {
        p.ExtraRecord.SetTaxNum("");
        p.ExtraRecord.SetNotes("");
    }
}

// Step 3 of LoadCompanions: the zip code's memo, or an empty memo under that zip code.
void LoadMemo(LookupProgram& p) {
    p.engine.SeekEqual(MEMO, {p.ZipRecord.ZipCode()});
    if (!p.engine.AtEnd(MEMO)) {
        p.engine.Retrieve(MEMO, p.MemoRecord);
    } else {
        p.MemoRecord.SetMemoText("");
        p.MemoRecord.SetZipCode(p.ZipRecord.ZipCode());
    }
}

// Opens a companion file, complete with its indexes. A missing one is first created whole
// (written beside its place and renamed into it), so a start killed midway never leaves a
// file without its indexes; one that lacks them anyway is damaged and refused.
void OpenCompanion(LookupProgram& p, std::string_view dosName, std::string_view newName,
                   std::string_view tableName, int table) {
    const zipdb::SystemTable& system = *zipdb::FindSystemTable(tableName);
    if (!base::FileExists(dosName)) zipdb::CreateTableFile(base::PathFor(newName), system);
    p.engine.OpenTable(base::PathFor(dosName), tableName, table, system.layout,
                       zipdb::OpenMode::MustExist);
}

}  // namespace

void StartUp(LookupProgram& p) {
    p.CrLf = "\r\n";
    OpenDatabases(p);
    if (p.app.Quitting()) return;
    p.engine.SetIndex(QRXInfo, "City");
    p.engine.SetIndex(TAXinfo, "ZipCode");
    p.engine.MoveFirst(QRXInfo);
    if (!p.engine.AtEnd(QRXInfo)) p.engine.Retrieve(QRXInfo, p.ZipRecord);
    LoadExtra(p);
    LoadMemo(p);
    ShowRecord(p);
    if (p.engine.AtStart(QRXInfo)) p.frmMain.txtStatus.SetText("BOF");
    p.frmMain.form.Show();
}

void OpenDatabases(LookupProgram& p) {
    const bool develop = base::UpperAscii(p.commandLine).find("DEVELOP") != std::string::npos;
    std::string path = develop ? "QRX\\QRX.DBZ" : "QRX.DBZ";
    if (!base::FileExists(path)) {
        p.frmMain.form.Print(path);
        p.exitStatus = 1;
        p.app.Quit();
        return;
    }
    p.zipDatabasePath = path;
    // First, and only if it is a zip code database: nothing is written into it, and a
    // refusal leaves the folder as it was (no companion file, no QRX.LBL).
    try {
        p.engine.OpenTable(base::PathFor(path), "QRXInfo", QRXInfo, zipdb::QRXInfoLayout(),
                           zipdb::OpenMode::MustExist);
    } catch (const zipdb::EngineError& e) {
        if (e.Kind() != zipdb::ErrorKind::Foreign) throw;
        throw zipdb::EngineError(path + ": not a zip code database (build it with qrxgen in " +
                                     (develop ? "the folder QRX" : "this folder") + ")",
                                 e.Kind());
    }

    OpenCompanion(p, "TAX.DBZ", "Tax.Dbz", "TAXinfo", TAXinfo);

    // A QRX.LBL without any line gives an empty caption.
    if (base::FileExists("QRX.LBL")) {
        p.UserLabel = ReadFirstLine("QRX.LBL");
    } else {
        WriteLine("QRX.LBL", "User:");
        p.UserLabel = "User:";
    }
    p.frmMain.lblSalesTax.SetCaption(p.UserLabel);

    OpenCompanion(p, "MEMO.DBZ", "MEMO.Dbz", "MEMO", MEMO);
    p.engine.SetIndex(MEMO, "ZipCode");
}

void LoadCompanions(LookupProgram& p) {
    LoadExtra(p);
    ShowRecord(p);
    LoadMemo(p);
}

void ShowRecord(LookupProgram& p) {
    auto& f = p.frmMain;
    f.txtZipCode.SetText(p.ZipRecord.ZipCode());
    f.txtCity.SetText(p.ZipRecord.City());
    f.txtState.SetText(p.ZipRecord.State());
    f.txtCounty.SetText(p.ZipRecord.County());
    f.txtCountyCode.SetText(p.ZipRecord.Area());
    f.txtAreaCode.SetText(p.ZipRecord.AreaCode());
    f.txtTax.SetText(p.ExtraRecord.TaxNum());
    f.txtNotes.SetText(p.ExtraRecord.Notes());
    f.lblSalesTax.SetCaption(p.UserLabel);
    f.lblIndex.SetCaption(p.engine.CurrentIndex(QRXInfo));
}

void ClearForm(LookupProgram& p) {
    auto& f = p.frmMain;
    for (screen::Control* box : {&f.txtCity, &f.txtState, &f.txtCounty, &f.txtCountyCode,
                                 &f.txtZipCode, &f.txtAreaCode, &f.txtTax, &f.txtNotes}) {
        box->SetText("");
    }
    f.form.Show();
}

void FormToBuffers(LookupProgram& p) {
    auto& f = p.frmMain;
    p.ZipRecord.SetCity(f.txtCity.Text());
    p.ZipRecord.SetZipCode(f.txtZipCode.Text());
    p.ZipRecord.SetCounty(f.txtCounty.Text());
    p.ZipRecord.SetArea(f.txtCountyCode.Text());
    p.ZipRecord.SetAreaCode(f.txtAreaCode.Text());
    p.ZipRecord.SetState(f.txtState.Text());
    p.ExtraRecord.SetZipCode(f.txtZipCode.Text());
    p.ExtraRecord.SetTaxNum(f.txtTax.Text());
    p.ExtraRecord.SetNotes(f.txtNotes.Text());
}

}  // namespace lookup
