// qrx in a real terminal on the shipped data (a copy of the database qrxprep and qrxgen build
// once per run, fixture ShippedDatabase): searches and edits as a user types them.

#include <gtest/gtest.h>

#include "base/DosName.h"
#include "tests/lookup/Fixture.h"
#include "tests/lookup/TerminalCells.h"
#include "tests/support/Process.h"
#include "tests/support/Tmux.h"
#include "zipdb/tables.h"

namespace lookuptest {
namespace {

using testsupport::RunProcess;
using testsupport::TmuxSession;

const std::filesystem::path kQrx = QRX_BIN;

// The first rows in City order, as the window shows their zip codes.
std::vector<std::string> FirstZipsInCityOrder(const std::filesystem::path& dir, int n) {
    zipdb::Engine engine;
    engine.OpenTable(dir / "QRX.DBZ", "QRXInfo", 1, zipdb::QRXInfoLayout());
    engine.SetIndex(1, "City");
    std::vector<std::string> zips;
    zipdb::ZipRecord r;
    for (engine.MoveFirst(1); !engine.AtEnd(1) && int(zips.size()) < n; engine.MoveNext(1)) {
        engine.Retrieve(1, r);
        zips.push_back(TrimRight(r.ZipCode()).substr(0, 5));
    }
    return zips;
}

// A shell in a folder holding the database made from the shipped data; qrx runs in it.
class Shipped : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy(SHIPPED_DATABASE, dir_.Path(),
                              std::filesystem::copy_options::recursive);
        first_ = FirstZipsInCityOrder(dir_.Path(), 2);
        ASSERT_EQ(first_.size(), 2u);
        session_ = std::make_unique<TmuxSession>("env PS1='prompt$ ' sh -i", dir_.Path());
        ASSERT_TRUE(S().WaitFor("prompt$")) << S().ScreenText();
        StartQrx();
    }

    void StartQrx() {
        session_->SendText(kQrx.string() + "; echo status=$?");
        session_->SendKeys({"Enter"});
        ASSERT_TRUE(WaitCell(S(), kZip, first_[0])) << S().ScreenText();
    }

    void QuitQrx() {
        session_->SendKeys({"M-q"});
        ASSERT_TRUE(S().WaitFor("Quit?")) << S().ScreenText();
        session_->SendKeys({"y"});
        ASSERT_TRUE(S().WaitFor("status=0")) << S().ScreenText();
    }

    // Chooses a menu item by the keyboard, then answers its prompt with `typed` and Enter.
    void Search(const std::vector<std::string>& keys, const std::string& prompt,
                const std::string& typed) {
        session_->SendKeys(keys);
        ASSERT_TRUE(S().WaitFor(prompt)) << S().ScreenText();
        session_->SendText(typed);
        session_->SendKeys({"Enter"});
    }

    TmuxSession& S() { return *session_; }

    testsupport::TempDir dir_;
    std::vector<std::string> first_;  // the first two zip codes in City order
    std::unique_ptr<TmuxSession> session_;
};

TEST_F(Shipped, QuickSearchShowsSaintJosephMichigan) {
    Search({"C-s"}, "Enter your search as City, State", "saint joseph, mi");
    EXPECT_TRUE(WaitCell(S(), kZip, "49085")) << S().ScreenText();
    EXPECT_EQ(TextAt(S().Screen(), kCity), "Saint Joseph");
    EXPECT_EQ(TextAt(S().Screen(), kIndex), "STATE");
}

TEST_F(Shipped, AreaCodeNobodyHasIsNotLocatedAndTheWindowStays) {
    Search({"M-s", "a"}, "Search For Which Area Code?", "999");
    ASSERT_TRUE(S().WaitFor("999 not located")) << S().ScreenText();
    S().SendKeys({"Enter"});
    S().WaitQuiet();
    EXPECT_EQ(S().ScreenText().find("not located"), std::string::npos) << S().ScreenText();
    EXPECT_EQ(TextAt(S().Screen(), kZip), first_[0]);
    EXPECT_EQ(TextAt(S().Screen(), kIndex), "City");
}

TEST_F(Shipped, PlaceNameUnitIsNotLocated) {
    Search({"S-F1"}, "Enter your search as Place Name", "unit");
    ASSERT_TRUE(S().WaitFor("UNIT,  not located")) << S().ScreenText();
    S().SendKeys({"Enter"});
    S().WaitQuiet();
    EXPECT_EQ(TextAt(S().Screen(), kZip), first_[0]);
}

TEST_F(Shipped, NotesSavedWithUpdateAreThereAfterARestart) {
    S().Click(kNotes.row, kNotes.column);  // at the start of txtNotes
    S().SendText("call the office");
    ASSERT_TRUE(WaitCell(S(), kNotes, "call the office")) << S().ScreenText();
    S().SendKeys({"C-u"});
    // "Updating" stands in txtStatus while the write is made (on a slow disk long enough for
    // the screen to look quiet); the status is empty again once it is stored.
    EXPECT_TRUE(WaitCell(S(), kStatus, "")) << S().ScreenText();
    QuitQrx();
    StartQrx();
    EXPECT_TRUE(WaitCell(S(), kNotes, "call the office")) << S().ScreenText();
}

TEST_F(Shipped, ConfirmDeletionRemovesTheRowAndShowsTheNextOne) {
    S().SendKeys({"M-d"});
    ASSERT_TRUE(S().WaitFor("Delete")) << S().ScreenText();
    S().SendKeys({"d"});  // opens the submenu only
    ASSERT_TRUE(S().WaitFor("Confirm Deletion")) << S().ScreenText();
    EXPECT_EQ(FirstZipsInCityOrder(dir_.Path(), 2), first_);
    S().SendKeys({"Enter"});
    EXPECT_TRUE(WaitCell(S(), kZip, first_[1])) << S().ScreenText();
    EXPECT_EQ(FirstZipsInCityOrder(dir_.Path(), 1), std::vector<std::string>{first_[1]});
}

}  // namespace
}  // namespace lookuptest
