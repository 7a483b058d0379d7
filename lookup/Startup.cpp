#include "lookup/Startup.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

namespace lookup {

namespace {

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The first line of a text file without its line end (LF or CR LF); empty for an empty file.
std::string ReadFirstLine(std::string_view dosPath) {
    auto path = zipdb::PathFor(dosPath);
    std::ifstream file(path, std::ios::binary);
    if (!file || std::filesystem::is_directory(path)) {
        throw LookupError(std::string(dosPath) + ": Path/File access error");
    }
    std::string line;
    std::getline(file, line);
    if (file.bad()) throw LookupError(std::string(dosPath) + ": Path/File access error");
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

void WriteLine(std::string_view dosPath, std::string_view line) {
    std::ofstream file(zipdb::PathFor(dosPath), std::ios::binary | std::ios::trunc);
    file << line << "\r\n";
    file.close();
    if (!file) throw LookupError(std::string(dosPath) + ": Path/File access error");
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

// A new file gets its index here. So does a file whose creation was cut short before its
// indexes were made (the program killed in between), which would otherwise fail every
// later start.
void CreateMissingIndex(LookupProgram& p, int table, std::string_view name,
                        const std::string& column) {
    if (!p.engine.HasIndex(table, name)) p.engine.CreateIndex(table, name, false, {column});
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
    std::string path =
        Upper(p.commandLine).find("DEVELOP") != std::string::npos ? "QRX\\QRX.DBZ" : "QRX.DBZ";
    if (!zipdb::FileExists(path)) {
        p.frmMain.form.Print(path);
        p.exitStatus = 1;
        p.app.Quit();
        return;
    }
    p.zipDatabasePath = path;
    p.engine.OpenTable(path, "QRXInfo", QRXInfo, zipdb::QRXInfoLayout());

    if (zipdb::FileExists("TAX.DBZ")) {
        p.engine.OpenTable("TAX.DBZ", "TAXinfo", TAXinfo, zipdb::TAXinfoLayout());
    } else {
        p.engine.OpenTable("Tax.Dbz", "TAXinfo", TAXinfo, zipdb::TAXinfoLayout());
    }
    CreateMissingIndex(p, TAXinfo, "ZipCode", "ZipCode");
    CreateMissingIndex(p, TAXinfo, "TaxNum", "TaxNum");

    // A QRX.LBL without any line gives an empty caption.
    if (zipdb::FileExists("QRX.LBL")) {
        p.UserLabel = ReadFirstLine("QRX.LBL");
    } else {
        WriteLine("QRX.LBL", "User:");
        p.UserLabel = "User:";
    }
    p.frmMain.lblSalesTax.SetCaption(p.UserLabel);

    if (zipdb::FileExists("MEMO.DBZ")) {
        p.engine.OpenTable("MEMO.DBZ", "MEMO", MEMO, zipdb::MEMOLayout());
    } else {
        p.engine.OpenTable("MEMO.Dbz", "MEMO", MEMO, zipdb::MEMOLayout());
    }
    CreateMissingIndex(p, MEMO, "ZipCode", "ZipCode");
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
