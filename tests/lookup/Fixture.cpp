/*
 * Builds small table files through the engine and drives the lookup program in-process on a
 * headless view, so tests can press keys and read back boxes and screen text. Program changes into
 * its folder before the application and the lookup program are built, and tears those two down in
 * reverse. Input goes either through the event loop (Start, Continue) or straight to the
 * application (Key, Type), and Dispatch redraws after each event so that OnScreen sees the result.
 * Tests that need the database call MakeZipDatabase between constructing Program and calling
 * Start.
 */
#include "tests/lookup/Fixture.h"

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <ostream>
#include <sstream>

#include "base/DosName.h"
#include "zipdb/tables.h"

namespace lookuptest {

void MakeZipDatabase(std::string_view dosPath, const std::vector<ZipRow>& rows) {
    zipdb::Engine engine;
    engine.OpenTable(base::PathFor(dosPath), "QRXInfo", 2, zipdb::QRXInfoLayout());
    engine.BeginBulk(2);  // one commit, not one per row: thousands of rows are made at once
    zipdb::ZipRecord r;
    for (const auto& row : rows) {
        r.SetZipCode(row.zipCode);
        r.SetState(row.state);
        r.SetArea(row.area);
        r.SetCity(row.city);
        r.SetCounty(row.county);
        r.SetAreaCode(row.areaCode);
        engine.Insert(2, r);
    }
    // The indexes are created once the rows are in, so each is built over the whole table.
    for (const auto& index : zipdb::QRXInfoIndexes()) {
        engine.CreateIndex(2, index.name, false, index.columns);
    }
}

void AddExtra(std::string_view dosPath, std::string_view zipCode, std::string_view taxNum,
              std::string_view notes) {
    // The file is created only when missing, so repeated calls add rows to the same table.
    if (!base::FileExists(dosPath)) {
        zipdb::CreateTableFile(base::PathFor(dosPath), *zipdb::FindSystemTable("TAXinfo"));
    }
    zipdb::Engine engine;
    engine.OpenTable(base::PathFor(dosPath), "TAXinfo", 2, zipdb::TAXinfoLayout());
    zipdb::ExtraRecord r;
    r.SetZipCode(zipCode);
    r.SetTaxNum(taxNum);
    r.SetNotes(notes);
    engine.Insert(2, r);
}

void AddMemo(std::string_view dosPath, std::string_view zipCode, std::string_view memoText) {
    if (!base::FileExists(dosPath)) {
        zipdb::CreateTableFile(base::PathFor(dosPath), *zipdb::FindSystemTable("MEMO"));
    }
    zipdb::Engine engine;
    engine.OpenTable(base::PathFor(dosPath), "MEMO", 4, zipdb::MEMOLayout());
    zipdb::MemoRecord r;
    r.SetZipCode(zipCode);
    r.SetMemoText(memoText);
    engine.Insert(4, r);
}

void WriteFile(const std::filesystem::path& path, std::string_view content) {
    std::ofstream(path, std::ios::binary) << content;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream s;
    // An empty or missing file yields an empty string: the insertion then only sets the fail state
    // of `s`.
    s << file.rdbuf();
    return s.str();
}

std::vector<std::string> FileNames(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives no fixed order, so sorting makes the result comparable.
    std::sort(names.begin(), names.end());
    return names;
}

const std::vector<ZipRow>& FivePlaces() {
    static const std::vector<ZipRow> rows = {
        {"36310", "AL", "Abbeville", "ABBEVILLE", "HENRY", "334"},
        {"02127", "MA", "South Boston", "BOSTON", "SUFFOLK", "617"},
        {"43701-1234", "OH", "Zanesville", "ZANESVILLE", "MUSKINGUM", "740"},
        {"29620", "SC", "Abbeville", "ABBEVILLE", "ABBEVILLE", "864"},
        {"33101", "FL", "Miami", "MIAMI", "MIAMI-DADE", "305"},
    };
    return rows;
}

NoFileGrowth::NoFileGrowth() {
    // SIGXFSZ would end the process; ignored, the write fails instead.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    previousLimit_ = limit.rlim_cur;
    // Only the soft limit drops to 0. The hard limit stays, which lets the destructor raise the
    // soft one again without privileges.
    limit.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &limit);
}

// Undoes the constructor in reverse: the limit is lifted before SIGXFSZ gets its old handler back,
// so no write in between can end the process.
NoFileGrowth::~NoFileGrowth() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = previousLimit_;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previousHandler_);
}

std::string TrimRight(std::string_view text) {
    // "OH  " has its last non-space at 1, so 2 characters stay. With nothing but spaces, npos + 1
    // wraps to 0 and the result is empty.
    return std::string(text.substr(0, text.find_last_not_of(' ') + 1));
}

std::ostream& operator<<(std::ostream& os, const Shown& s) {
    return os << "{zip '" << s.zip << "', city '" << s.city << "', state '" << s.state
              << "', county '" << s.county << "', place '" << s.place << "', area code '"
              << s.areaCode << "', tax '" << s.tax << "', notes '" << s.notes << "', status '"
              << s.status << "', index '" << s.index << "', user label '" << s.userLabel << "'}";
}

Program::Program()
    : ownDir_(std::in_place),
      dir_(ownDir_->Path()),
      chdir_(dir_),
      app_(std::make_unique<screen::Application>(view_)),
      program_(std::make_unique<lookup::LookupProgram>(*app_, "")) {}

// `ownDir_` stays empty here, so the folder remains the property of the Program that made it.
Program::Program(const std::filesystem::path& folder)
    : dir_(folder),
      chdir_(dir_),
      app_(std::make_unique<screen::Application>(view_)),
      program_(std::make_unique<lookup::LookupProgram>(*app_, "")) {}

Program::~Program() {
    program_.reset();  // closes the tables before the folder goes
    // The lookup program was built on `*app_`, so the application goes second.
    app_.reset();
}

void Program::Start(const std::string& commandLine) {
    program_->commandLine = commandLine;
    // Binding comes before Run, since start-up already happens inside it.
    lookup::BindCommands(*program_);
    app_->Run(program_->frmMain.form);
}

void Program::Continue() { app_->Run(program_->frmMain.form); }

void Program::Key(int keyCode, int shift) {
    screen::Event e;
    e.keyCode = keyCode;
    e.shift = shift;
    Dispatch(e);
}

void Program::Type(std::string_view text) {
    for (unsigned char c : text) {  // ASCII only: one character event per byte
        screen::Event e;
        e.ch = c;
        // Letters carry the key code of their capital: 'a' gives 97 - 97 + 65 = 65. Other
        // characters use their own code.
        e.keyCode = (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
        Dispatch(e);
    }
}

void Program::Dispatch(const screen::Event& event) {
    app_->Dispatch(event);
    view_.Render(*app_);
}

bool Program::OnScreen(std::string_view text) const {
    // Rows are searched one at a time, so text wrapped over two rows is not found.
    for (const auto& row : view_.Rows()) {
        if (row.find(text) != std::string::npos) return true;
    }
    return false;
}

Shown Program::Boxes() const {
    const auto& f = program_->frmMain;
    // The values are matched to Shown by position, and all are strings, so a swapped pair would
    // still compile. `place` comes from txtCountyCode.
    return {TrimRight(f.txtZipCode.Text()),
            TrimRight(f.txtCity.Text()),
            TrimRight(f.txtState.Text()),
            TrimRight(f.txtCounty.Text()),
            TrimRight(f.txtCountyCode.Text()),
            TrimRight(f.txtAreaCode.Text()),
            TrimRight(f.txtTax.Text()),
            TrimRight(f.txtNotes.Text()),
            TrimRight(f.txtStatus.Text()),
            f.lblIndex.Caption(),
            f.lblSalesTax.Caption()};
}

}  // namespace lookuptest
