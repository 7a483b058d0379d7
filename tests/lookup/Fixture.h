#pragma once
// Test fixtures of the lookup program: small databases made through the table engine, and
// the program running on a headless view in a temporary folder.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lookup/LookupProgram.h"
#include "lookup/screen/Application.h"
#include "lookup/screen/HeadlessView.h"
#include "tests/support/Files.h"
#include "tests/support/Process.h"

namespace lookuptest {

struct ZipRow {
    std::string zipCode, state, area, city, county, areaCode;
};

// Writes a QRXInfo table with its six indexes into the file `dosPath`.
void MakeZipDatabase(std::string_view dosPath, const std::vector<ZipRow>& rows);
// Adds a TAXinfo row / a MEMO row (creating the file and its ZipCode index when missing).
void AddExtra(std::string_view dosPath, std::string_view zipCode, std::string_view taxNum,
              std::string_view notes);
void AddMemo(std::string_view dosPath, std::string_view zipCode, std::string_view memoText);
using testsupport::ReadFile;
using testsupport::WriteFile;
// The names in a folder, sorted.
std::vector<std::string> FileNames(const std::filesystem::path& dir);

// `places` rows of one state: zip codes from 10000 up, "Place 10000" in "Town 10000" and so
// on, all in the county "Big" with the area code 555.
std::vector<ZipRow> OneState(std::string_view state, int places);

// Five places; City order: 29620, 36310, 02127, 33101, 43701-1234; ZIP order: 02127, 29620,
// 33101, 36310, 43701-1234; STATE order: 36310 AL, 33101 FL, 02127 MA, 43701-1234 OH, 29620 SC.
const std::vector<ZipRow>& FivePlaces();

// What the eight data boxes, the status box and the two captions show, trailing spaces
// dropped (the boxes carry the full column width).
struct Shown {
    std::string zip, city, state, county, place, areaCode, tax, notes, status, index, userLabel;
    bool operator==(const Shown&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Shown& s);

// qrx on a headless view in a fresh temporary folder (the current directory while it lives).
class Program {
public:
    Program();
    // A qrx on the folder of another one (`Dir()` of it): another program on the same
    // files, with its own engine and window; it must end before the one that made the folder.
    explicit Program(const std::filesystem::path& folder);
    ~Program();

    const std::filesystem::path& Dir() const { return dir_; }
    // Binds the commands and runs start-up (the Load event) with `commandLine`; returns once
    // the scripted input is used up.
    void Start(const std::string& commandLine = "");
    // Runs the event loop on the input scripted into View() until it is used up (or Quit).
    void Continue();
    // Handles one key as the running program would.
    void Key(int keyCode, int shift = 0);
    void Type(std::string_view text);
    void Dispatch(const screen::Event& event);

    Shown Boxes() const;
    // Whether the last rendered screen shows `text` anywhere.
    bool OnScreen(std::string_view text) const;
    lookup::LookupProgram& P() { return *program_; }
    forms::FrmMain& F() { return program_->frmMain; }
    screen::Application& App() { return *app_; }
    screen::HeadlessView& View() { return view_; }

private:
    std::optional<testsupport::TempDir> ownDir_;
    std::filesystem::path dir_;
    testsupport::ScopedChdir chdir_;
    screen::HeadlessView view_;
    std::unique_ptr<screen::Application> app_;
    std::unique_ptr<lookup::LookupProgram> program_;
};

std::string TrimRight(std::string_view text);

// While it lives, no file of this process may grow (a write that would fails with EFBIG, as
// on a full disk): how the tests make writing fail, also for root.
class NoFileGrowth {
public:
    NoFileGrowth();
    ~NoFileGrowth();
    NoFileGrowth(const NoFileGrowth&) = delete;
    NoFileGrowth& operator=(const NoFileGrowth&) = delete;

private:
    unsigned long long previousLimit_;
    void (*previousHandler_)(int);
};

}  // namespace lookuptest
