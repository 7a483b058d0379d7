// Kill tables of the edits: qrx runs one Add, Update or Delete in a child process that is
// killed (SIGKILL) just after one of the steps by which the edit reaches the disk (each
// write, sync, truncation or deletion of a file); afterwards the three files hold the old
// state or the new one, never a mix.

#include <gtest/gtest.h>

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

struct KillCase {
    const char* name;
    const char* item;
    std::function<void(forms::FrmMain&)> edit;  // what the user typed first
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

// qrx started on the folder, on 36310 (its second record in City order), with the user's
// typing done; then the edit, counted from `killAt`'s arming on (0: not killed).
void RunEdit(const KillCase& c, std::int64_t killAt) {
    screen::HeadlessView view;
    screen::Application app(view);
    lookup::LookupProgram p(app, "");
    lookup::BindCommands(p);
    app.Run(p.frmMain.form);
    view.PressKey(screen::key::PageDown);
    app.Run(p.frmMain.form);
    if (!c.edit) return;
    c.edit(p.frmMain);
    KillVfs::Arm(killAt);
    p.frmMain.form.FindMenuItem(c.item)->Click();
    if (p.frmMain.txtStatus.Text() != "") throw std::runtime_error("the edit failed");
}

class KilledEdit : public ::testing::TestWithParam<KillCase> {
protected:
    testsupport::TempDir dir_;
    testsupport::ScopedChdir in_{dir_.Path()};
    KillVfs vfs_;
};

TEST_P(KilledEdit, LeavesTheThreeFilesAllOldOrAllNew) {
    const KillCase& c = GetParam();
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    AddExtra("TAX.DBZ", "36310", "4.5%", "Henry county seat");
    AddMemo("MEMO.DBZ", "36310", "Henry memo");
    RunEdit({"start-up", nullptr, nullptr}, 0);  // complete companion files and QRX.LBL
    std::vector<std::string> pristine;
    for (const auto& f : kFiles) pristine.push_back(base::ReadWholeFile(f, 1 << 24));
    const Stored before = StoredRows();

    // The child arms the kill itself, just before the edit: start-up is never killed.
    const std::int64_t steps = zipdb::test::RunKilledAt(0, [&] { RunEdit(c, 0); });
    const Stored after = StoredRows();
    ASSERT_NE(after, before);
    ASSERT_GT(steps, 3);

    std::set<std::string> seen;
    for (std::int64_t k = 1; k <= steps; ++k) {
        for (const auto& e : fs::directory_iterator(".")) fs::remove(e.path());
        for (std::size_t i = 0; i < kFiles.size(); ++i) WriteFile(kFiles[i], pristine[i]);
        ASSERT_EQ(zipdb::test::RunKilledAt(0, [&] { RunEdit(c, k); }), -1)
            << "not killed at step " << k;
        const Stored state = StoredRows();  // opening rolls back what must be
        ASSERT_TRUE(state == before || state == after)
            << "a mix after a kill at step " << k << " of " << steps << ":" << state;
        seen.insert(state == before ? "old" : "new");
    }
    EXPECT_EQ(seen.size(), 2u) << "the kills fell only on one side of the commit";
}

INSTANTIATE_TEST_SUITE_P(
    Edits, KilledEdit,
    ::testing::Values(KillCase{"Update", "mnuEdit",
                               [](forms::FrmMain& f) {
                                   f.txtState.SetText("GA");
                                   f.txtNotes.SetText("updated");
                               }},
                      KillCase{"UpdateToAnotherZipCode", "mnuEdit",
                               [](forms::FrmMain& f) { f.txtZipCode.SetText("99501"); }},
                      KillCase{"Add", "mnuAdd",
                               [](forms::FrmMain& f) {
                                   f.txtZipCode.SetText("49085");
                                   f.txtNotes.SetText("added");
                               }},
                      KillCase{"Delete", "mnuConfirmDelete", [](forms::FrmMain&) {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lookuptest
