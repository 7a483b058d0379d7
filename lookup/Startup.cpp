#include "lookup/Startup.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "base/DosName.h"
#include "base/NoCase.h"
#include "lookup/CaptionFile.h"
#include "lookup/CurrentRecord.h"
#include "zipdb/Lookups.h"

namespace lookup {

namespace {

// Whether the file is a regular file of no byte: one that a command made (the sqlite3
// shell's ATTACH, a touch) and that holds nothing.
bool EmptyFile(const std::filesystem::path& file) {
    struct stat st {};
    return ::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

// Opens a companion file, complete with its indexes. A missing one is first created whole
// (written beside its place and renamed into it), so a start killed midway never leaves a
// file without its indexes; one that lacks them anyway is damaged and refused. An empty
// file in its place is removed and the file created as when it is missing.
void OpenCompanion(LookupProgram& p, std::string_view dosName, std::string_view newName,
                   std::string_view tableName, int table) {
    const zipdb::SystemTable& system = *zipdb::FindSystemTable(tableName);
    std::optional<std::filesystem::path> file = base::FindFile(dosName);
    if (file && EmptyFile(*file)) {
        std::filesystem::remove(*file);
        file.reset();
    }
    if (!file) {
        // Found by the name it was created under: a listing kept for the start-up may still
        // hold the spelling just removed.
        zipdb::CreateTableFile(base::PathFor(newName), system);
        file = base::PathFor(newName);
    }
    p.engine.OpenTable(*file, tableName, table, system.layout, zipdb::OpenMode::MustExist, true);
}

}  // namespace

bool HoldsDevelop(std::string_view text) {
    return base::UpperAscii(text).find("DEVELOP") != std::string::npos;
}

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
    // The three files and QRX.LBL are looked up in one reading of the folder.
    const base::FolderScanCache listing;
    const bool develop = HoldsDevelop(p.commandLine);
    std::string path = develop ? "QRX\\QRX.DBZ" : "QRX.DBZ";
    if (!base::FileExists(path)) {
        p.frmMain.form.Print(path);
        p.exitStatus = 1;
        p.app.Quit();
        return;
    }
    // A file under two spellings of its name is refused before anything is opened: which
    // one is meant is the user's to say.
    for (const std::string& name :
         {path, std::string("TAX.DBZ"), std::string("MEMO.DBZ"), std::string("QRX.LBL")}) {
        if (const auto twice = base::TwoSpellings(name)) throw LookupError(*twice);
    }
    p.zipDatabasePath = path;
    // First, and only if it is a zip code database: nothing is written into it, and a
    // refusal leaves the folder as it was (no companion file, no QRX.LBL).
    try {
        // The files stay locked for reading from their check to the first record shown:
        // the program's wait for the first key ends it.
        p.engine.OpenTable(base::PathFor(path), "QRXInfo", QRXInfo, zipdb::QRXInfoLayout(),
                           zipdb::OpenMode::MustExist, true);
    } catch (const zipdb::EngineError& e) {
        if (e.Kind() != zipdb::ErrorKind::Foreign) throw;
        throw zipdb::EngineError(
            zipdb::NotAZipCodeDatabase(path, develop ? "the folder QRX" : "this folder"), e.Kind());
    }

    OpenCompanion(p, "TAX.DBZ", "Tax.Dbz", "TAXinfo", TAXinfo);

    // A QRX.LBL without any line gives an empty caption.
    if (std::optional<std::string> caption = ReadCaptionFile()) {
        p.UserLabel = *caption;
    } else {
        WriteCaptionFile("User:");
        p.UserLabel = "User:";
    }
    p.frmMain.lblSalesTax.SetCaption(p.UserLabel);

    OpenCompanion(p, "MEMO.DBZ", "MEMO.Dbz", "MEMO", MEMO);
    p.engine.SetIndex(MEMO, "ZipCode");
}

}  // namespace lookup
