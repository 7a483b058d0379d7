// Kill tables of the commands that write: qrx runs one Add, Update, Delete, memo Return or
// Reindex in a child process that is killed (SIGKILL) just after one of the steps by which
// the command reaches the disk (each write, sync, truncation or deletion of a file).
// Afterwards, before anything else opens them, isamrepr finds each of the three files sound
// and changes nothing; then qrx starts on them, and they hold every row as it stood before
// the command or as the command left it, never a mix.
//
// ctest runs 20 kill points of each command; QRX_KILL_POINTS=N runs N points spread over
// all its steps (tests/lookup/kill-table.sh runs every one).

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

#include "base/RegularFile.h"
#include "lookup/LookupProgram.h"
#include "lookup/screen/Application.h"
#include "lookup/screen/HeadlessView.h"
#include "tests/lookup/Scenario.h"
#include "tests/zipdb/KillVfs.h"

namespace lookuptest {
namespace {

namespace fs = std::filesystem;
using zipdb::test::KillVfs;

const std::vector<std::string> kFiles = {"QRX.DBZ", "TAX.DBZ", "MEMO.DBZ", "QRX.LBL"};
const std::vector<std::pair<std::string, std::string>> kTables = {
    {"QRX.DBZ", "QRXInfo"}, {"TAX.DBZ", "TAXinfo"}, {"MEMO.DBZ", "MEMO"}};

struct KillCase {
    const char* name;
    // What the user did before the command: typing, opening the memo window.
    std::function<void(lookup::LookupProgram&, screen::HeadlessView&)> before;
    // The command's click (its answers scripted first), and whether it went through.
    std::function<void(lookup::LookupProgram&, screen::HeadlessView&)> command;
    std::function<bool(lookup::LookupProgram&)> done;
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

const KillCase kStartUp{"start-up", nullptr, nullptr, nullptr};

// qrx started on the folder, on 36310 (its second record in City order), with what the user
// did first; then the command, counted from `killAt`'s arming on (0: not killed).
void RunCommand(const KillCase& c, std::int64_t killAt) {
    screen::HeadlessView view;
    screen::Application app(view);
    lookup::LookupProgram p(app, "");
    lookup::BindCommands(p);
    app.Run(p.frmMain.form);
    view.PressKey(screen::key::PageDown);
    app.Run(p.frmMain.form);
    if (!c.command) return;
    if (c.before) c.before(p, view);
    KillVfs::Arm(killAt);
    c.command(p, view);
    if (!c.done(p)) throw std::runtime_error("the command failed");
}

// What the three files hold: every row, and each file's schema cookie (bytes 40 to 43 of
// its header), which each change of the tables' indexes counts up, so that a rebuild of
// some indexes but not all shows.
struct State {
    Stored rows;
    std::vector<std::uint32_t> cookies;
    bool operator==(const State&) const = default;
};

std::ostream& operator<<(std::ostream& os, const State& s) {
    os << s.rows << "\n  schema cookies:";
    for (const std::uint32_t c : s.cookies) os << ' ' << c;
    return os;
}

State StoredState() {
    State s{StoredRows(), {}};
    for (const auto& [file, table] : kTables) {
        const std::string header = base::ReadWholeFile(file, 1 << 24).substr(40, 4);
        std::uint32_t cookie = 0;
        for (const unsigned char b : header) cookie = cookie << 8 | b;
        s.cookies.push_back(cookie);
    }
    return s;
}

// Every file of the folder with its bytes.
std::map<std::string, std::string> Folder() {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(".")) {
        files[e.path().filename().string()] = base::ReadWholeFile(e.path(), 1 << 24);
    }
    return files;
}

// isamrepr's verdict on each of the three files as the kill left them (journals and all):
// sound, and nothing in the folder changed.
void ExpectSoundToIsamrepr() {
    const auto left = Folder();
    for (const auto& [file, table] : kTables) {
        const auto r = testsupport::RunProcess(ISAMREPR_BIN, {file}, fs::current_path());
        EXPECT_EQ(r.exitStatus, 0) << file << ": " << r.out << r.err;
        EXPECT_EQ(r.out, file + " is sound (table " + table + "); nothing to repair.\n") << r.err;
    }
    EXPECT_TRUE(Folder() == left) << "isamrepr changed the folder";
}

// The kill points: `wanted` (QRX_KILL_POINTS, or `few`) spread over steps 1 to `steps`,
// the first and the last among them.
std::vector<std::int64_t> KillPoints(std::int64_t steps, std::int64_t few) {
    const char* env = std::getenv("QRX_KILL_POINTS");
    const std::int64_t wanted = std::min<std::int64_t>(steps, env ? std::atoll(env) : few);
    std::vector<std::int64_t> points;
    for (std::int64_t i = 0; i < wanted; ++i) {
        points.push_back(1 + i * (steps - 1) / std::max<std::int64_t>(wanted - 1, 1));
    }
    return points;
}

class KilledCommand : public ::testing::TestWithParam<KillCase> {
protected:
    testsupport::TempDir dir_;
    testsupport::ScopedChdir in_{dir_.Path()};
    KillVfs vfs_;
};

TEST_P(KilledCommand, LeavesTheThreeFilesSoundAndAllOldOrAllNew) {
    const KillCase& c = GetParam();
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    AddExtra("TAX.DBZ", "36310", "4.5%", "Henry county seat");
    AddMemo("MEMO.DBZ", "36310", std::string(6000, 'h') + " Henry memo");
    AddMemo("MEMO.DBZ", "29620", "Abbeville memo");
    RunCommand(kStartUp, 0);  // companion files and QRX.LBL complete
    std::vector<std::string> pristine;
    for (const auto& f : kFiles) pristine.push_back(base::ReadWholeFile(f, 1 << 24));
    const State before = StoredState();

    // The child arms the kill itself, just before the command: start-up is never killed.
    const std::int64_t steps = zipdb::test::RunKilledAt(0, [&] { RunCommand(c, 0); });
    const State after = StoredState();
    ASSERT_NE(after, before);
    ASSERT_GE(steps, 20) << "too few steps for a kill table";

    std::set<std::string> seen;
    for (const std::int64_t k : KillPoints(steps, 20)) {
        SCOPED_TRACE("killed after step " + std::to_string(k) + " of " + std::to_string(steps));
        for (const auto& e : fs::directory_iterator(".")) fs::remove(e.path());
        for (std::size_t i = 0; i < kFiles.size(); ++i) WriteFile(kFiles[i], pristine[i]);
        ASSERT_EQ(zipdb::test::RunKilledAt(0, [&] { RunCommand(c, k); }), -1) << "not killed";
        ExpectSoundToIsamrepr();
        RunCommand(kStartUp, 0);  // qrx starts on them, rolling back what must be
        const State state = StoredState();
        ASSERT_TRUE(state == before || state == after) << "a mix:" << state;
        seen.insert(state == before ? "old" : "new");
    }
    EXPECT_EQ(seen.size(), 2u) << "the kills fell only on one side of the commit";
}

void Click(lookup::LookupProgram& p, const char* item) {
    p.frmMain.form.FindMenuItem(item)->Click();
}
bool StatusEmpty(lookup::LookupProgram& p) { return p.frmMain.txtStatus.Text() == ""; }

// The memo window of the record shown, opened with its button.
void OpenMemo(lookup::LookupProgram& p, screen::HeadlessView&) { p.frmMain.cmdMemo.Click(); }
void Return(lookup::LookupProgram& p, screen::HeadlessView&) { p.frmMemo.cmdReturn.Click(); }
bool MemoClosed(lookup::LookupProgram& p) { return !p.frmMemo.form.Visible(); }

INSTANTIATE_TEST_SUITE_P(
    Commands, KilledCommand,
    ::testing::Values(
        KillCase{"Update",
                 [](auto& p, auto&) {
                     p.frmMain.txtState.SetText("GA");
                     p.frmMain.txtNotes.SetText("updated");
                 },
                 [](auto& p, auto&) { Click(p, "mnuEdit"); }, StatusEmpty},
        KillCase{"UpdateToAnotherZipCode",
                 [](auto& p, auto&) { p.frmMain.txtZipCode.SetText("99501"); },
                 [](auto& p, auto&) { Click(p, "mnuEdit"); }, StatusEmpty},
        KillCase{"Add",
                 [](auto& p, auto&) {
                     p.frmMain.txtZipCode.SetText("49085");
                     p.frmMain.txtNotes.SetText("added");
                 },
                 [](auto& p, auto&) { Click(p, "mnuAdd"); }, StatusEmpty},
        KillCase{"Delete", nullptr, [](auto& p, auto&) { Click(p, "mnuConfirmDelete"); },
                 StatusEmpty},
        KillCase{"MemoReturnRewritten",
                 [](auto& p, auto& v) {
                     OpenMemo(p, v);
                     p.frmMemo.txtMemo.SetText(std::string(16000, 'n') + " new Henry memo");
                 },
                 Return, MemoClosed},
        KillCase{"MemoReturnNew",
                 [](auto& p, auto& v) {
                     v.PressKey(screen::key::PageDown);  // 02127, which has no memo
                     p.app.Run(p.frmMain.form);
                     OpenMemo(p, v);
                     p.frmMemo.txtMemo.SetText(std::string(16000, 'b') + " Boston memo");
                 },
                 Return, MemoClosed},
        KillCase{"MemoReturnEmptied",
                 [](auto& p, auto& v) {
                     OpenMemo(p, v);
                     p.frmMemo.txtMemo.SetText("");
                 },
                 Return, MemoClosed},
        KillCase{"Reindex", nullptr,
                 [](auto& p, auto& v) {
                     v.TypeText("y");                 // Proceed? Yes
                     v.PressKey(screen::key::Enter);  // "Reindex completed": OK
                     Click(p, "mnuUtilsReindex");
                 },
                 [](auto& p) { return p.engine.CurrentIndex(lookup::QRXInfo).empty(); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lookuptest
