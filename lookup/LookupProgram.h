#pragma once
// The shared state of the lookup program qrx: the open tables, the current record held in
// the three record buffers, the row the window shows, the caption of the user field, the
// memo window's state and the three windows (frmMain, frmMemo, frmNear). Every command of
// the program is a function of this state, in one file per menu of commands (Startup,
// CurrentRecord, Navigation, Editing, Searching, Near, Memo, Utilities, ...); the command map
// (CommandMap.h) binds them to the events of the windows.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/FileIdentity.h"
#include "base/ProgramFolder.h"
#include "lookup/ShownRow.h"
#include "lookup/forms/FrmMain.h"
#include "lookup/forms/FrmMemo.h"
#include "lookup/forms/FrmNear.h"
#include "lookup/screen/Application.h"
#include "zipdb/tables.h"

namespace zipdb {
class Coordinates;
}

namespace lookup {

// Table numbers of the three open tables.
constexpr int QRXInfo = 1;  // zip code table, in QRX.DBZ
constexpr int TAXinfo = 2;  // additional data, in TAX.DBZ
constexpr int MEMO = 4;     // memos, in MEMO.DBZ

// A failure of the lookup program's own file work (QRX.LBL); what() is the message shown.
// Errors of the table engine arrive as zipdb::EngineError.
class LookupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct LookupProgram {
    // `commandLine`: the program's arguments joined by blanks (the DEVELOP rule reads it).
    // The application outlives the program; its three windows are added to it here, with
    // no event bound, and the program's idle hook is set (no table holds a read transaction
    // while the program waits for input).
    LookupProgram(screen::Application& app, std::string commandLine);
    ~LookupProgram();
    LookupProgram(const LookupProgram&) = delete;
    LookupProgram& operator=(const LookupProgram&) = delete;

    screen::Application& app;
    forms::FrmMain frmMain;
    forms::FrmMemo frmMemo;
    forms::FrmNear frmNear;
    zipdb::Engine engine;
    std::string commandLine;
    std::string zipDatabasePath;  // the path OpenDatabases opened QRXInfo from
    // The coordinates of zipDatabasePath, kept from one question to the next while the path
    // names the file they were opened on (lookup/Near.cpp); no lock is held between.
    std::shared_ptr<zipdb::Coordinates> coordinates;
    std::optional<base::FileIdentity> coordinatesFile;  // the file it was opened on
    // The data installed with the programs (base::InstalledDataFolder): the registration form
    // is printed from there when the current folder has none.
    std::filesystem::path installedData = base::InstalledDataFolder();

    // The current record: the QRXInfo row last read and its zip code's companion rows.
    zipdb::ZipRecord ZipRecord;
    zipdb::ExtraRecord ExtraRecord;
    // MemoRecord as last read or set; while memoDue names a zip code, the buffer stands for
    // that zip code's MEMO row, not read yet (CurrentMemo reads it). Showing a record makes
    // its memo due instead of reading it: the memo window and the listings read the memo
    // they show again, so a read at every record shown would only lock MEMO.DBZ once more.
    zipdb::MemoRecord MemoRecord;
    std::optional<std::string> memoDue;
    // The stored row the window shows (see ShownRow.h); ZipRecord may hold other data.
    ShownRow shownRow;
    // The eight data boxes as ShowRecord or ClearForm last filled them (WindowEdited).
    std::vector<std::string> boxesFilled;
    std::string UserLabel;
    std::string CrLf;
    // Set by every change of txtMemo's text, cleared when the memo window opens.
    bool MemoChanged = false;
    // The zip code whose memo the open memo window edits (at the column's full width), and
    // the memo as it was opened, without its leading and trailing spaces.
    std::string memoZipCode;
    std::string memoOpened;

    // 0 for a normal end; 1 when start-up ended the program (zip code database missing).
    int exitStatus = 0;
};

// Runs one command. A failure that leaves the files sound (a zipdb::EngineError of any kind
// but Damaged: busy, cannot write, no current row, other; a LookupError; a report that could
// not be printed, print::PrintError; a file that could not be read, base::FileError) is
// shown in a message box and the program goes on; returns false then. Damage and every other
// exception go on up to main, which restores the terminal and ends the program.
bool RunCommand(LookupProgram& p, const std::function<void()>& command);
// Binds every handled event of frmMain, frmMemo and frmNear to its command, row by row of the
// command map (CommandMap.cpp). Throws std::logic_error for a row that names no event of the
// windows or an event bound twice.
void BindCommands(LookupProgram& p);

}  // namespace lookup
