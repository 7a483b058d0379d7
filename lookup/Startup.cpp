#include "lookup/Startup.h"

#include <string>

#include "base/DosName.h"
#include "base/NoCase.h"
#include "lookup/CaptionFile.h"
#include "lookup/CurrentRecord.h"

namespace lookup {

namespace {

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
    const bool found = !p.engine.AtEnd(QRXInfo);
    if (found) p.engine.Retrieve(QRXInfo, p.ZipRecord);
    LoadCompanionRows(p);
    ShowRecord(p);
    if (found) RowShown(p);
    if (p.engine.AtStart(QRXInfo)) p.frmMain.txtStatus.SetText("BOF");
    p.frmMain.form.Show();
}

void OpenDatabases(LookupProgram& p) {
    std::string path = base::UpperAscii(p.commandLine).find("DEVELOP") != std::string::npos
                           ? "QRX\\QRX.DBZ"
                           : "QRX.DBZ";
    if (!base::FileExists(path)) {
        p.frmMain.form.Print(path);
        p.exitStatus = 1;
        p.app.Quit();
        return;
    }
    p.zipDatabasePath = path;
    p.engine.OpenTable(base::PathFor(path), "QRXInfo", QRXInfo, zipdb::QRXInfoLayout());

    if (base::FileExists("TAX.DBZ")) {
        p.engine.OpenTable(base::PathFor("TAX.DBZ"), "TAXinfo", TAXinfo, zipdb::TAXinfoLayout());
    } else {
        p.engine.OpenTable(base::PathFor("Tax.Dbz"), "TAXinfo", TAXinfo, zipdb::TAXinfoLayout());
    }
    CreateMissingIndex(p, TAXinfo, "ZipCode", "ZipCode");
    CreateMissingIndex(p, TAXinfo, "TaxNum", "TaxNum");

    // A QRX.LBL without any line gives an empty caption.
    if (CaptionFileExists()) {
        p.UserLabel = ReadCaptionFile();
    } else {
        WriteCaptionFile("User:");
        p.UserLabel = "User:";
    }
    p.frmMain.lblSalesTax.SetCaption(p.UserLabel);

    if (base::FileExists("MEMO.DBZ")) {
        p.engine.OpenTable(base::PathFor("MEMO.DBZ"), "MEMO", MEMO, zipdb::MEMOLayout());
    } else {
        p.engine.OpenTable(base::PathFor("MEMO.Dbz"), "MEMO", MEMO, zipdb::MEMOLayout());
    }
    CreateMissingIndex(p, MEMO, "ZipCode", "ZipCode");
    p.engine.SetIndex(MEMO, "ZipCode");
}

void BindStartup(LookupProgram& p) {
    p.frmMain.form.Load = [&p] { StartUp(p); };
}

}  // namespace lookup
