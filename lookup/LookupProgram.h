#pragma once
// The shared state of the lookup program qrx: the open tables, the current record held in
// the three record buffers, the caption of the user field, and the main window. Every
// command of the program is a function of this state (Startup.h, Navigation.h, ...), bound
// to its event by BindCommands.

#include <stdexcept>
#include <string>
#include <string_view>

#include "lookup/screen/Application.h"
#include "lookup/screen/FrmMain.h"
#include "zipdb/tables.h"

namespace lookup {

// Table numbers of the three open tables.
constexpr int QRXInfo = 1;  // zip code table, in QRX.DBZ
constexpr int TAXinfo = 2;  // additional data, in TAX.DBZ
constexpr int MEMO = 4;     // memos, in MEMO.DBZ

// A failure of the lookup program's own file work (QRX.LBL); what() is the message shown.
// Errors of the table engine arrive as zipdb::EngineError. Both end the program.
class LookupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct LookupProgram {
    // `commandLine`: the program's arguments joined by blanks (the DEVELOP rule reads it).
    // The application outlives the program; frmMain is added to it here, with no event bound.
    LookupProgram(screen::Application& app, std::string commandLine);
    LookupProgram(const LookupProgram&) = delete;
    LookupProgram& operator=(const LookupProgram&) = delete;

    screen::Application& app;
    screen::FrmMain frmMain;
    zipdb::Engine engine;
    std::string commandLine;
    std::string zipDatabasePath;  // the path OpenDatabases opened QRXInfo from

    // The current record: the QRXInfo row last read and its zip code's companion rows.
    zipdb::ZipRecord ZipRecord;
    zipdb::ExtraRecord ExtraRecord;
    zipdb::MemoRecord MemoRecord;
    std::string UserLabel;
    std::string CrLf;

    // 0 for a normal end; 1 when start-up ended the program (zip code database missing).
    int exitStatus = 0;
};

// Binds every handled event of frmMain to its command. Menu items of commands that are not
// built yet keep no handler, so choosing them does nothing.
void BindCommands(LookupProgram& p);

}  // namespace lookup
