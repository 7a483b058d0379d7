// The current record on a headless view: the operations between tables, buffers and window,
// and the row the window shows.

#include "lookup/CurrentRecord.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "tests/lookup/Scenario.h"
#include "tests/zipdb/KillVfs.h"
#include "zipdb/tables.h"

namespace lookuptest {
namespace {

TEST(ClearForm, EmptiesTheEightDataBoxesOnly) {
    Program qrx;
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    AddExtra("TAX.DBZ", "29620", "7%", "county seat");
    qrx.Start();
    qrx.F().txtStatus.SetText("EOF");
    lookup::ClearForm(qrx.P());
    EXPECT_EQ(qrx.Boxes(), (Shown{"", "", "", "", "", "", "", "", "EOF", "City", "User:"}));
    EXPECT_EQ(TrimRight(qrx.P().ZipRecord.ZipCode()), "29620");  // buffers stay
    EXPECT_EQ(TrimRight(qrx.P().ExtraRecord.TaxNum()), "7%");
}

TEST(FormToBuffers, CopiesTheBoxesCutToTheFieldWidths) {
    Program qrx;
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    qrx.Start();
    auto& f = qrx.F();
    f.txtState.SetText("TEXAS");
    f.txtCountyCode.SetText("A place name of thirty chars.");
    f.txtZipCode.SetText("75001");
    f.txtTax.SetText("8.25%");
    f.txtNotes.SetText("notes");
    qrx.P().ExtraRecord.SetHold1("kept");
    lookup::FormToBuffers(qrx.P());
    EXPECT_EQ(qrx.P().ZipRecord.State(), "TE");
    EXPECT_EQ(qrx.P().ZipRecord.Area(), "A place name of thirty chars");
    EXPECT_EQ(qrx.P().ZipRecord.ZipCode(), "75001     ");
    EXPECT_EQ(qrx.P().ZipRecord.City(), "ABBEVILLE                ");  // filled up again
    EXPECT_EQ(qrx.P().ExtraRecord.ZipCode(), "75001     ");
    EXPECT_EQ(TrimRight(qrx.P().ExtraRecord.TaxNum()), "8.25%");
    EXPECT_EQ(TrimRight(qrx.P().ExtraRecord.Notes()), "notes");
    EXPECT_EQ(TrimRight(qrx.P().ExtraRecord.Hold1()), "kept");
}

TEST(LoadCompanions, RowsWithOneZipCodeShareItsDataAndAMissingOneIsBlank) {
    Program qrx;
    MakeZipDatabase("QRX.DBZ", {{"29620", "SC", "Abbeville", "ABBEVILLE", "ABBEVILLE", "864"},
                                {"29620", "SC", "Lowndesville", "LOWNDESVILLE", "ABBEVILLE", "864"},
                                {"29621", "SC", "Anderson", "ANDERSON", "ANDERSON", "864"}});
    AddExtra("TAX.DBZ", "29620", "7%", "shared");
    AddMemo("MEMO.DBZ", "29620", "shared memo");
    qrx.Start();
    EXPECT_EQ(qrx.Boxes().tax, "7%");  // ABBEVILLE 29620
    qrx.Key(screen::key::PageDown);    // ANDERSON 29621: no rows of its own
    EXPECT_EQ(qrx.Boxes().city, "ANDERSON");
    EXPECT_EQ(qrx.Boxes().tax, "");
    EXPECT_EQ(qrx.Boxes().notes, "");
    EXPECT_EQ(lookup::CurrentMemo(qrx.P()).ZipCode(), "29621     ");
    EXPECT_EQ(TrimRight(lookup::CurrentMemo(qrx.P()).MemoText()), "");
    qrx.Key(screen::key::PageDown);  // LOWNDESVILLE 29620
    EXPECT_EQ(qrx.Boxes().tax, "7%");
    EXPECT_EQ(qrx.Boxes().notes, "shared");
    EXPECT_EQ(TrimRight(lookup::CurrentMemo(qrx.P()).MemoText()), "shared memo");
}

// Showing a record leaves its memo due: the moves go on while MEMO.DBZ cannot be locked,
// and the memo read afterwards is that of the record shown, as another program left it.
TEST(LoadCompanions, TheMemoIsReadWhenAskedForNotAtEveryRecordShown) {
    zipdb::test::KillVfs vfs;  // under the files qrx opens
    Program qrx;
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    AddMemo("MEMO.DBZ", "36310", "of 36310");  // a table with rows is asked
    qrx.Start();
    zipdb::test::KillVfs::FailLocksOf("MEMO.DBZ");
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Messages(Answering(qrx, {}, [&] { qrx.Key(screen::key::PageDown); })),
                  std::vector<std::string>{});
    zipdb::test::KillVfs::FailLocksOf("");
    EXPECT_EQ(qrx.Boxes().city, "BOSTON");
    AddMemo("MEMO.DBZ", "02127", "stored since");  // by another program
    EXPECT_EQ(TrimRight(lookup::CurrentMemo(qrx.P()).MemoText()), "stored since");
    EXPECT_EQ(TrimRight(lookup::CurrentMemo(qrx.P()).ZipCode()), "02127");
}

// The row the window shows, along the paths that read, show and hide rows.
TEST(ShownRow, FollowsTheRowsReadAndShownAndIsKeptWhenTheWindowIsEmptied) {
    Program qrx;
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    qrx.Start();
    namespace key = screen::key;
    struct Step {
        const char* name;
        std::function<void()> act;
        const char* showing;    // the zip code of the row shown now; "" for none
        const char* lastShown;  // the zip code of the row last shown
    };
    auto& f = qrx.F();
    auto press = [&qrx](int code) { return [&qrx, code] { qrx.Key(code); }; };
    const std::vector<Step> steps = {
        {"StartUp", [] {}, "29620", "29620"},
        {"PageDown", press(key::PageDown), "36310", "36310"},
        {"TypingChangesNothing", [&] { qrx.F().txtCity.SetText("typed"); }, "36310", "36310"},
        {"ClearButtonDroppingTheTyping", [&] { Choosing(qrx, {'N'}, f.cmdClear.Click); }, "",
         "36310"},
        {"PageDownAfterClear", press(key::PageDown), "02127", "02127"},
        {"End", press(key::End), "43701-1234", "43701-1234"},
        {"PastTheEnd", press(key::PageDown), "", "43701-1234"},
        {"BackFromTheEnd", press(key::PageUp), "43701-1234", "43701-1234"},
        {"Home", press(key::Home), "29620", "29620"},
        {"BeforeTheStart", press(key::Up), "", "29620"},
        {"ClearFormItem", [&] { f.mnuClearForm.Click(); }, "", "29620"},
        {"Down", press(key::Down), "29620", "29620"},
    };
    std::map<std::string, std::int64_t> bookmarks;
    for (const Step& s : steps) {
        s.act();
        const lookup::ShownRow& row = qrx.P().shownRow;
        const auto* showing = row.Showing();
        EXPECT_EQ(showing ? TrimRight(showing->zipCode) : "", s.showing) << s.name;
        ASSERT_NE(row.LastShown(), nullptr) << s.name;
        EXPECT_EQ(TrimRight(row.LastShown()->zipCode), s.lastShown) << s.name;
        bookmarks[TrimRight(row.LastShown()->zipCode)] = row.LastShown()->bookmark;
    }
    // Each bookmark finds its row again, whatever order the table is in now.
    qrx.F().mnuIndexZip.Click();
    for (const auto& [zip, bookmark] : bookmarks) {
        qrx.P().engine.MoveToBookmark(lookup::QRXInfo, bookmark);
        zipdb::ZipRecord r;
        qrx.P().engine.Retrieve(lookup::QRXInfo, r);
        EXPECT_EQ(TrimRight(r.ZipCode()), zip);
    }
}

TEST(ShownRow, NoneOnAnEmptyTable) {
    Program qrx;
    MakeZipDatabase("QRX.DBZ", {});
    qrx.Start();
    for (int k : {0, screen::key::Home, screen::key::PageDown, screen::key::End}) {
        if (k != 0) qrx.Key(k);
        EXPECT_EQ(qrx.P().shownRow.Showing(), nullptr) << k;
        EXPECT_EQ(qrx.P().shownRow.LastShown(), nullptr) << k;
    }
}

// The user field and notes as Tab reaches them: the stored text without its filling blanks,
// all of it selected and shown from its start, with room to type; the box the focus left
// shows no selection.
struct TabIntoCase {
    const char* name;
    const char* box;     // reached by Tab from the box before it
    const char* before;  // that box
    const char* shown;   // the start of the box's row on the screen
    int key;             // pressed after the Tab (0: none)
    const char* typed;
    const char* text;  // the box's text afterwards
};

void PrintTo(const TabIntoCase& c, std::ostream* os) { *os << c.name; }

class TabInto : public ::testing::TestWithParam<TabIntoCase> {};

TEST_P(TabInto, ShowsTheStoredTextSelectedFromItsStartWithRoomToType) {
    const TabIntoCase& c = GetParam();
    Program qrx;
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    AddExtra("TAX.DBZ", "29620", "Exempt", "county seat");
    qrx.Start();
    auto& form = qrx.F().form;
    screen::Control& before = form[c.before];
    screen::Control& box = form[c.box];
    before.SetFocus();
    before.SelectAll();  // as a Tab into it does
    qrx.Key(screen::key::Tab);
    ASSERT_TRUE(box.HasFocus());
    EXPECT_TRUE(box.AllSelected());
    EXPECT_FALSE(before.AllSelected());
    EXPECT_EQ(box.FirstShown(), 0u);
    EXPECT_TRUE(qrx.OnScreen(c.shown)) << qrx.View().Rows()[3 + box.top + 1];
    if (c.key != 0) qrx.Key(c.key);
    qrx.Type(c.typed);
    EXPECT_EQ(box.Text(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, TabInto,
    ::testing::Values(TabIntoCase{"UserFieldLeftThenTyped", "txtTax", "txtCounty", "│Exempt ",
                                  screen::key::Left, "Z", "ZExempt"},
                      TabIntoCase{"UserFieldTypedOver", "txtTax", "txtCounty", "│Exempt ", 0, "Z",
                                  "Z"},
                      TabIntoCase{"NotesRightThenTyped", "txtNotes", "txtTax", "│county seat ",
                                  screen::key::Right, "X", "county seatX"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lookuptest
