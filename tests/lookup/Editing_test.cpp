// Add, Update and Delete on a headless view: the window after each, the rows of the three
// files, the row the edits act on, and failures that leave everything as it was.

#include "lookup/Editing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "base/DosName.h"
#include "lookup/CurrentRecord.h"
#include "tests/lookup/Scenario.h"
#include "tests/zipdb/KillVfs.h"
#include "zipdb/tables.h"

namespace lookuptest {
namespace {

namespace key = screen::key;
using lookup::QRXInfo;

// FivePlaces and a second place for 02127. City order: 0 29620, 1 36310, 2 02127 South
// Boston, 3 02127 Boston, 4 33101, 5 43701-1234.
const std::vector<std::string> kZips = {
    "36310|AL|Abbeville|ABBEVILLE|HENRY|334",
    "02127|MA|South Boston|BOSTON|SUFFOLK|617",
    "43701-1234|OH|Zanesville|ZANESVILLE|MUSKINGUM|740",
    "29620|SC|Abbeville|ABBEVILLE|ABBEVILLE|864",
    "33101|FL|Miami|MIAMI|MIAMI-DADE|305",
    "02127|MA|Boston|BOSTON|SUFFOLK|617",
};
// 43701 is another zip code than 43701-1234; 33101 has the duplicates of an older file.
const std::vector<std::string> kExtras = {
    "36310|4.5%|Henry county seat|H1|H2",
    "02127|6.25%|Boston notes||",
    "43701-1234|7%|Zanesville notes||",
    "43701|other|other zip code||",
    "33101|9%|Miami notes||",
    "33101|9.5%|older copy||",
};
const std::vector<std::string> kMemos = {
    "36310|Henry memo", "02127|Boston memo", "43701-1234|Zanesville memo",
    "33101|Miami memo", "33101|older memo",
};
const Stored kStored{kZips, kExtras, kMemos};

void MakeFixture() {
    std::vector<ZipRow> rows = FivePlaces();
    rows.push_back({"02127", "MA", "Boston", "BOSTON", "SUFFOLK", "617"});
    MakeZipDatabase("QRX.DBZ", rows);
    AddExtraWithHolds("36310", "4.5%", "Henry county seat", "H1", "H2");
    AddExtra("TAX.DBZ", "02127", "6.25%", "Boston notes");
    AddExtra("TAX.DBZ", "43701-1234", "7%", "Zanesville notes");
    AddExtra("TAX.DBZ", "43701", "other", "other zip code");
    AddExtra("TAX.DBZ", "33101", "9%", "Miami notes");
    AddExtra("TAX.DBZ", "33101", "9.5%", "older copy");
    AddMemo("MEMO.DBZ", "36310", "Henry memo");
    AddMemo("MEMO.DBZ", "02127", "Boston memo");
    AddMemo("MEMO.DBZ", "43701-1234", "Zanesville memo");
    AddMemo("MEMO.DBZ", "33101", "Miami memo");
    AddMemo("MEMO.DBZ", "33101", "older memo");
    zipdb::Engine engine;  // TAX.DBZ complete as qrx makes it, so that a read-only one opens
    engine.OpenTable(base::PathFor("TAX.DBZ"), "TAXinfo", 2, zipdb::TAXinfoLayout());
    if (!engine.HasIndex(2, "TaxNum")) engine.CreateIndex(2, "TaxNum", false, {"TaxNum"});
}

// The record at `n` in City order.
void ShowNth(Program& qrx, int n) {
    qrx.Key(key::Home);
    for (int i = 0; i < n; ++i) qrx.Key(key::PageDown);
}

// Types a whole record into the window's boxes.
void TypeRecord(Program& qrx, const ZipRow& r, std::string_view tax, std::string_view notes) {
    auto& f = qrx.F();
    f.txtZipCode.SetText(r.zipCode);
    f.txtState.SetText(r.state);
    f.txtCountyCode.SetText(r.area);
    f.txtCity.SetText(r.city);
    f.txtCounty.SetText(r.county);
    f.txtAreaCode.SetText(r.areaCode);
    f.txtTax.SetText(tax);
    f.txtNotes.SetText(notes);
}

std::vector<std::string> With(std::vector<std::string> rows, const std::string& added) {
    rows.push_back(added);
    return rows;
}

std::vector<std::string> Without(std::vector<std::string> rows,
                                 const std::vector<std::string>& removed) {
    for (const auto& r : removed) std::erase(rows, r);
    return rows;
}

std::vector<std::string> Replaced(std::vector<std::string> rows, std::size_t i,
                                  const std::string& row) {
    rows.at(i) = row;
    return rows;
}

TEST(AddRecord, ANewZipCodeGetsItsOwnAdditionalDataWithBlankSpareFields) {
    Program qrx;
    MakeFixture();
    qrx.Start();
    ShowNth(qrx, 1);  // 36310: ExtraRecord now holds its spare fields H1 and H2
    TypeRecord(qrx, {"49085", "MI", "Saint Joseph", "SAINT JOSEPH", "BERRIEN", "269"}, "6%",
               "on the lake");
    EXPECT_TRUE(Messages(Answering(qrx, {}, qrx.F().mnuAdd.Click)).empty());
    EXPECT_EQ(StoredRows(), (Stored{With(kZips, "49085|MI|Saint Joseph|SAINT JOSEPH|BERRIEN|269"),
                                    With(kExtras, "49085|6%|on the lake||"), kMemos}));
    EXPECT_EQ(qrx.Boxes(), (Shown{"49085", "SAINT JOSEPH", "MI", "BERRIEN", "Saint Joseph", "269",
                                  "6%", "on the lake", "", "City", "User:"}));
    EXPECT_EQ(TrimRight(lookup::CurrentMemo(qrx.P()).ZipCode()), "49085");
    EXPECT_EQ(TrimRight(lookup::CurrentMemo(qrx.P()).MemoText()), "");
    // The table stands on the new row: MIAMI, SAINT JOSEPH, ZANESVILLE in City order.
    qrx.Key(key::PageDown);
    EXPECT_EQ(qrx.Boxes().zip, "43701");
    qrx.Key(key::PageUp);
    qrx.Key(key::PageUp);
    EXPECT_EQ(qrx.Boxes().zip, "33101");
}

struct SecondPlaceCase {
    const char* name;
    const char* tax;     // typed into the window
    const char* notes;   // typed into the window
    const char* stored;  // the zip code's one TAXinfo row afterwards
};

void PrintTo(const SecondPlaceCase& c, std::ostream* os) { *os << c.name; }

class AddSecondPlace : public ::testing::TestWithParam<SecondPlaceCase> {};

TEST_P(AddSecondPlace, KeepsTheZipCodesOneRowAndNoBlankBoxErasesIt) {
    const SecondPlaceCase& c = GetParam();
    Program qrx;
    MakeFixture();
    qrx.Start();
    qrx.F().cmdClear.Click();
    TypeRecord(qrx, {"36310", "AL", "Headland", "HEADLAND", "HENRY", "334"}, c.tax, c.notes);
    Answering(qrx, {}, qrx.F().mnuAdd.Click);
    EXPECT_EQ(StoredRows(), (Stored{With(kZips, "36310|AL|Headland|HEADLAND|HENRY|334"),
                                    Replaced(kExtras, 0, c.stored), kMemos}));
    // The window shows what the zip code holds now.
    const Shown shown = qrx.Boxes();
    EXPECT_EQ(shown.place, "Headland");
    EXPECT_EQ("36310|" + shown.tax + "|" + shown.notes + "|H1|H2", c.stored);
    EXPECT_EQ(TrimRight(lookup::CurrentMemo(qrx.P()).MemoText()), "Henry memo");
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, AddSecondPlace,
    ::testing::Values(
        SecondPlaceCase{"BothBlank", "", "", "36310|4.5%|Henry county seat|H1|H2"},
        SecondPlaceCase{"OnlySpaces", "   ", "   ", "36310|4.5%|Henry county seat|H1|H2"},
        SecondPlaceCase{"UserFieldTyped", "5%", "", "36310|5%|Henry county seat|H1|H2"},
        SecondPlaceCase{"NotesTyped", "", "new notes", "36310|4.5%|new notes|H1|H2"},
        SecondPlaceCase{"BothTyped", "5%", "new notes", "36310|5%|new notes|H1|H2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UpdateRecord, WritesTheWindowAndGivesAZipCodeWithoutDataItsRowsOnce) {
    Program qrx;
    MakeFixture();
    qrx.Start();  // 29620: no additional data, no memo
    auto& f = qrx.F();
    f.txtState.SetText("ga");
    f.txtCountyCode.SetText("A place name longer than its column");
    f.txtTax.SetText("7%");
    f.txtNotes.SetText("first");
    EXPECT_TRUE(Messages(Answering(qrx, {}, f.mnuEdit.Click)).empty());
    const auto zips =
        Replaced(kZips, 3, "29620|ga|A place name longer than its|ABBEVILLE|ABBEVILLE|864");
    EXPECT_EQ(StoredRows(),
              (Stored{zips, With(kExtras, "29620|7%|first||"), With(kMemos, "29620|")}));
    // Shown as stored: the place name cut to its column.
    EXPECT_EQ(qrx.Boxes(),
              (Shown{"29620", "ABBEVILLE", "ga", "ABBEVILLE", "A place name longer than its", "864",
                     "7%", "first", "", "City", "User:"}));
    f.txtNotes.SetText("second");
    Answering(qrx, {}, f.mnuEdit.Click);
    EXPECT_EQ(StoredRows(),
              (Stored{zips, With(kExtras, "29620|7%|second||"), With(kMemos, "29620|")}));
    // The table stays on the row it wrote.
    qrx.Key(key::PageDown);
    EXPECT_EQ(qrx.Boxes().zip, "36310");
}

TEST(UpdateRecord, KeepsTheSpareFieldsAndALongerStoredZipCode) {
    Program qrx;
    MakeFixture();
    qrx.Start();
    ShowNth(qrx, 1);  // 36310
    qrx.F().txtNotes.SetText("changed");
    Answering(qrx, {}, qrx.F().mnuEdit.Click);
    ShowNth(qrx, 5);  // 43701-1234, shown as 43701
    ASSERT_EQ(qrx.Boxes().zip, "43701");
    qrx.F().txtNotes.SetText("changed too");
    Answering(qrx, {}, qrx.F().mnuEdit.Click);
    EXPECT_EQ(StoredRows(), (Stored{kZips,
                                    Replaced(Replaced(kExtras, 0, "36310|4.5%|changed|H1|H2"), 2,
                                             "43701-1234|7%|changed too||"),
                                    kMemos}));
    EXPECT_EQ(qrx.Boxes().notes, "changed too");
}

struct NewZipCase {
    const char* name;
    const char* zip;  // typed over 02127 (Boston, the second place of 02127)
    std::vector<std::string> extras;
    const char* tax;   // shown afterwards
    const char* memo;  // MemoRecord afterwards
    std::vector<std::string> messages;
};

void PrintTo(const NewZipCase& c, std::ostream* os) { *os << c.name; }

class UpdateZipCode : public ::testing::TestWithParam<NewZipCase> {};

TEST_P(UpdateZipCode, TakesNobodysDataAndMovesNoMemo) {
    const NewZipCase& c = GetParam();
    Program qrx;
    MakeFixture();
    qrx.Start();
    ShowNth(qrx, 3);
    ASSERT_EQ(qrx.Boxes().place, "Boston");
    qrx.F().txtZipCode.SetText(c.zip);
    qrx.F().txtTax.SetText("typed");
    qrx.F().txtNotes.SetText("typed notes");
    EXPECT_EQ(Messages(Answering(qrx, {}, qrx.F().mnuEdit.Click)), c.messages);
    EXPECT_EQ(StoredRows(),
              (Stored{Replaced(kZips, 5, std::string(c.zip) + "|MA|Boston|BOSTON|SUFFOLK|617"),
                      c.extras, kMemos}));
    EXPECT_EQ(qrx.Boxes().zip, c.zip);
    EXPECT_EQ(qrx.Boxes().tax, c.tax);
    EXPECT_EQ(TrimRight(lookup::CurrentMemo(qrx.P()).ZipCode()), c.zip);
    EXPECT_EQ(TrimRight(lookup::CurrentMemo(qrx.P()).MemoText()), c.memo);
}

INSTANTIATE_TEST_SUITE_P(
    Zips, UpdateZipCode,
    ::testing::Values(
        NewZipCase{"ToOneWithData",
                   "36310",
                   kExtras,
                   "4.5%",
                   "Henry memo",
                   {"36310 already has its own user field and notes; they were kept."}},
        NewZipCase{
            "ToOneWithout", "99501", With(kExtras, "99501|typed|typed notes||"), "typed", "", {}},
        // Not 43701-1234: its data stays its own.
        NewZipCase{"ToTheFiveDigitsOfALongerOne",
                   "43701",
                   kExtras,
                   "other",
                   "",
                   {"43701 already has its own user field and notes; they were kept."}}),
    [](const auto& info) { return std::string(info.param.name); });

struct DeleteCase {
    const char* name;
    int shown;                           // in City order
    std::function<void(Program&)> edit;  // what the user does to the window first
    Stored after;
    const char* nextZip;  // shown afterwards
    const char* nextPlace;
};

void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.name; }

class DeleteRecord : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(DeleteRecord, RemovesTheRowAndItsZipCodesDataWithTheLastRowThatNeedsIt) {
    const DeleteCase& c = GetParam();
    Program qrx;
    MakeFixture();
    qrx.Start();
    ShowNth(qrx, c.shown);
    if (c.edit) c.edit(qrx);
    EXPECT_TRUE(Messages(Answering(qrx, {}, qrx.F().mnuConfirmDelete.Click)).empty());
    EXPECT_EQ(StoredRows(), c.after);
    EXPECT_EQ(qrx.Boxes().zip, c.nextZip);
    EXPECT_EQ(qrx.Boxes().place, c.nextPlace);
    EXPECT_EQ(qrx.Boxes().status, "");
    // The row shown is the one the table stands on.
    qrx.Key(key::PageUp);
    qrx.Key(key::PageDown);
    EXPECT_EQ(qrx.Boxes().zip, c.nextZip);
    EXPECT_EQ(qrx.Boxes().place, c.nextPlace);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DeleteRecord,
    ::testing::Values(
        DeleteCase{"TheLastRowOfAZipCodeTakesEveryRowOfItsData", 4, nullptr,
                   Stored{Without(kZips, {"33101|FL|Miami|MIAMI|MIAMI-DADE|305"}),
                          Without(kExtras, {"33101|9%|Miami notes||", "33101|9.5%|older copy||"}),
                          Without(kMemos, {"33101|Miami memo", "33101|older memo"})},
                   "43701", "Zanesville"},
        DeleteCase{
            "OneOfTwoPlacesKeepsTheData", 2, nullptr,
            Stored{Without(kZips, {"02127|MA|South Boston|BOSTON|SUFFOLK|617"}), kExtras, kMemos},
            "02127", "Boston"},
        DeleteCase{"TheLastInTheOrderShowsTheFirst", 5, nullptr,
                   Stored{Without(kZips, {"43701-1234|OH|Zanesville|ZANESVILLE|MUSKINGUM|740"}),
                          Without(kExtras, {"43701-1234|7%|Zanesville notes||"}),
                          Without(kMemos, {"43701-1234|Zanesville memo"})},
                   "29620", "Abbeville"},
        DeleteCase{
            "NoDataOnlyTheRow", 0, nullptr,
            Stored{Without(kZips, {"29620|SC|Abbeville|ABBEVILLE|ABBEVILLE|864"}), kExtras, kMemos},
            "36310", "Abbeville"},
        DeleteCase{"AnEditedZipBoxDoesNotCount", 1,
                   [](Program& qrx) { qrx.F().txtZipCode.SetText("33101"); },
                   Stored{Without(kZips, {"36310|AL|Abbeville|ABBEVILLE|HENRY|334"}),
                          Without(kExtras, {"36310|4.5%|Henry county seat|H1|H2"}),
                          Without(kMemos, {"36310|Henry memo"})},
                   "02127", "South Boston"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeleteRecord, TheLastRemainingRecordLeavesAnEmptyWindowShowingEof) {
    Program qrx;
    MakeZipDatabase("QRX.DBZ", {{"49085", "MI", "Saint Joseph", "SAINT JOSEPH", "BERRIEN", "269"}});
    AddExtra("TAX.DBZ", "49085", "6%", "lake");
    AddMemo("MEMO.DBZ", "49085", "memo");
    qrx.Start();
    Answering(qrx, {}, qrx.F().mnuConfirmDelete.Click);
    EXPECT_EQ(StoredRows(), Stored{});
    EXPECT_EQ(qrx.Boxes(), (Shown{"", "", "", "", "", "", "", "", "EOF", "City", "User:"}));
    EXPECT_EQ(TrimRight(lookup::CurrentMemo(qrx.P()).MemoText()), "");
    // Nothing is shown now, so there is nothing to update or delete; Add starts again.
    EXPECT_EQ(Messages(Answering(qrx, {}, qrx.F().mnuEdit.Click)),
              std::vector<std::string>{"No record is shown, so there is nothing to update."});
    TypeRecord(qrx, {"49085", "MI", "Saint Joseph", "SAINT JOSEPH", "BERRIEN", "269"}, "", "");
    Answering(qrx, {}, qrx.F().mnuAdd.Click);
    EXPECT_EQ(StoredRows(),
              (Stored{{"49085|MI|Saint Joseph|SAINT JOSEPH|BERRIEN|269"}, {"49085||||"}, {}}));
    EXPECT_EQ(qrx.Boxes().zip, "49085");
}

struct NoRowCase {
    const char* name;
    std::function<void(Program&)> leave;  // how the window comes to show no stored row
    const char* status;
};

void PrintTo(const NoRowCase& c, std::ostream* os) { *os << c.name; }

class NothingShown : public ::testing::TestWithParam<NoRowCase> {};

TEST_P(NothingShown, UpdateAndDeleteChangeNothingAndSaySo) {
    const NoRowCase& c = GetParam();
    Program qrx;
    MakeFixture();
    qrx.Start();
    c.leave(qrx);
    TypeRecord(qrx, {"36310", "AL", "typed", "TYPED", "TYPED", "999"}, "typed", "typed");
    const Shown before = qrx.Boxes();
    const struct {
        screen::MenuItem& item;
        const char* message;
    } edits[] = {
        {qrx.F().mnuEdit, "No record is shown, so there is nothing to update."},
        {qrx.F().mnuConfirmDelete, "No record is shown, so there is nothing to delete."},
    };
    for (const auto& e : edits) {
        EXPECT_EQ(Messages(Answering(qrx, {}, e.item.Click)), std::vector<std::string>{e.message});
        EXPECT_EQ(StoredRows(), kStored) << e.message;
        EXPECT_EQ(qrx.Boxes(), before) << e.message;
    }
    EXPECT_EQ(qrx.Boxes().status, c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, NothingShown,
    ::testing::Values(NoRowCase{"ClearForm", [](Program& q) { q.F().cmdClear.Click(); }, ""},
                      NoRowCase{"PastTheEnd", [](Program& q) { ShowNth(q, 6); }, "EOF"},
                      NoRowCase{"BeforeTheStart", [](Program& q) { q.Key(key::Up); }, "BOF"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NothingShown, AnEmptyTableHasNothingToUpdateOrDelete) {
    Program qrx;
    MakeZipDatabase("QRX.DBZ", {});
    qrx.Start();
    qrx.F().txtZipCode.SetText("12345");
    for (screen::MenuItem* item : {&qrx.F().mnuEdit, &qrx.F().mnuConfirmDelete}) {
        EXPECT_EQ(Messages(Answering(qrx, {}, item->Click)).size(), 1u);
    }
    EXPECT_EQ(StoredRows(), Stored{});
    EXPECT_EQ(qrx.Boxes().status, "BOF");
}

// Two qrx on one folder. Both show the highest row (02127 Boston, the last inserted); the
// second changes or deletes it; then the first, with a note typed, updates or deletes the
// record it shows. Nothing of the first is written, and a message box says why.
struct TwoQrxCase {
    const char* name;
    std::function<void(Program&)> second;  // what the second qrx does
    bool deleteInFirst;                    // else Update
    const char* message;
    std::vector<std::string> zips;  // QRXInfo afterwards
    const char* notesShown;         // in the first window afterwards
};

void PrintTo(const TwoQrxCase& c, std::ostream* os) { *os << c.name; }

class TwoQrx : public ::testing::TestWithParam<TwoQrxCase> {};

const char* const kUpdateDeleted =
    "Another program deleted this record after it was shown, so your changes were not stored. "
    "What you typed is still in the window; Add stores it as a new record.";
const char* const kUpdateChanged =
    "Another program changed this record after it was shown, so your changes were not stored. "
    "The window now shows the record as stored; make your changes again if they are still "
    "needed.";
const char* const kDeleteDeleted =
    "Another program deleted this record after it was shown; nothing was changed.";
const char* const kDeleteChanged =
    "Another program changed this record after it was shown, so it was not deleted. The window "
    "now shows the record as stored; delete it again if it should still go.";

// Message box texts as one line each, as the program wrote them (the box wraps them).
std::vector<std::string> Unwrapped(std::vector<std::string> texts) {
    for (std::string& text : texts) {
        for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) {
            text.replace(at, 2, " ");
        }
    }
    return texts;
}

// The second qrx deletes the record it shows, clears the form and adds a new one.
void DeleteAndAdd(Program& b) {
    Answering(b, {}, b.F().mnuConfirmDelete.Click);
    Answering(b, {}, b.F().mnuClearForm.Click);
    TypeRecord(b, {"99950", "AK", "Ketchikan", "KETCHIKAN", "KETCHIKAN GATEWAY", "907"}, "", "");
    Answering(b, {}, b.F().mnuAdd.Click);
}

// The second qrx types another state and updates.
void ChangeState(Program& b) {
    b.F().txtState.SetText("NH");
    Answering(b, {}, b.F().mnuEdit.Click);
}

const std::vector<std::string> kAfterDeleteAndAdd =
    With(Without(kZips, {"02127|MA|Boston|BOSTON|SUFFOLK|617"}),
         "99950|AK|Ketchikan|KETCHIKAN|KETCHIKAN GATEWAY|907");
const std::vector<std::string> kAfterChange =
    Replaced(kZips, 5, "02127|NH|Boston|BOSTON|SUFFOLK|617");

TEST_P(TwoQrx, TheFirstWritesNothingOverWhatTheSecondChanged) {
    const TwoQrxCase& c = GetParam();
    Program a;
    MakeFixture();
    a.Start();
    ShowNth(a, 3);  // 02127 Boston
    ASSERT_EQ(a.Boxes().place, "Boston");
    a.P().engine.Idle();  // the first waits for a key
    {
        Program b(a.Dir());
        b.Start();
        ShowNth(b, 3);
        c.second(b);
        b.P().engine.Idle();
    }
    const Stored stored = StoredRows();
    ASSERT_EQ(stored.zips, c.zips);
    a.F().txtNotes.SetText("typed");
    screen::MenuItem& item = c.deleteInFirst ? a.F().mnuConfirmDelete : a.F().mnuEdit;
    EXPECT_EQ(Unwrapped(Messages(Answering(a, {}, item.Click))),
              std::vector<std::string>{c.message});
    EXPECT_EQ(StoredRows(), stored);
    EXPECT_EQ(a.Boxes().notes, c.notesShown);
    // Having said so, the first no longer acts on the record it showed: a second try changes
    // nothing either.
    Answering(a, {}, item.Click);
    if (std::string(c.message).find("deleted this") != std::string::npos) {
        EXPECT_EQ(StoredRows(), stored);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TwoQrx,
    ::testing::Values(TwoQrxCase{"UpdateOfARowDeletedAndItsNumberAdded", DeleteAndAdd, false,
                                 kUpdateDeleted, kAfterDeleteAndAdd, "typed"},
                      TwoQrxCase{"DeleteOfARowDeletedAndItsNumberAdded", DeleteAndAdd, true,
                                 kDeleteDeleted, kAfterDeleteAndAdd, "typed"},
                      TwoQrxCase{"UpdateOfAChangedRow", ChangeState, false, kUpdateChanged,
                                 kAfterChange, "Boston notes"},
                      TwoQrxCase{"DeleteOfAChangedRow", ChangeState, true, kDeleteChanged,
                                 kAfterChange, "Boston notes"}),
    [](const auto& info) { return std::string(info.param.name); });

// What another program (the sqlite3 shell) does while qrx shows a record; each statement runs
// on the file named first.
testsupport::ProcessResult Shell(const std::filesystem::path& dir, const char* file,
                                 const std::string& sql) {
    return testsupport::RunProcess(SQLITE3_SHELL, {"-cmd", ".load " QRXTEXT_EXTENSION, file, sql},
                                   dir);
}

// Update passes the memo by: a memo another program stored meanwhile stays whole, however
// long (MemoRecord holds 16,384 characters).
TEST(UpdateRecord, LeavesTheStoredMemoAsAnotherProgramWroteIt) {
    Program qrx;
    MakeFixture();
    qrx.Start();
    ShowNth(qrx, 1);  // 36310, "Henry memo"
    qrx.P().engine.Idle();
    ASSERT_EQ(Shell(qrx.Dir(), "MEMO.DBZ",
                    "UPDATE MEMO SET MemoText = 'from elsewhere ' || printf('%.*c', 290002 - 15, "
                    "'x') WHERE ZipCode = '36310';")
                  .exitStatus,
              0);
    qrx.F().txtNotes.SetText("typed");
    EXPECT_TRUE(Messages(Answering(qrx, {}, qrx.F().mnuEdit.Click)).empty());
    EXPECT_EQ(Shell(qrx.Dir(), "MEMO.DBZ",
                    "SELECT length(MemoText), substr(MemoText, 1, 14) FROM MEMO WHERE ZipCode = "
                    "'36310';")
                  .out,
              "290002|from elsewhere\n");
    EXPECT_EQ(StoredRows().extras, Replaced(kExtras, 0, "36310|4.5%|typed|H1|H2"));
}

// A trigger the sqlite3 shell adds while qrx runs: the next write checks the file again and
// refuses it with the message start-up gives, before the trigger could run.
TEST(UpdateRecord, ATriggerAnotherProgramAddedIsRefusedBeforeItRuns) {
    Program qrx;
    MakeFixture();
    qrx.Start();
    qrx.P().engine.Idle();
    ASSERT_EQ(Shell(qrx.Dir(), "QRX.DBZ",
                    "CREATE TRIGGER wipe AFTER UPDATE ON QRXInfo BEGIN DELETE FROM QRXInfo; END;")
                  .exitStatus,
              0);
    qrx.F().txtNotes.SetText("typed");
    try {
        Answering(qrx, {}, qrx.F().mnuEdit.Click);
        ADD_FAILURE() << "no error";
    } catch (const zipdb::EngineError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "QRX.DBZ: the database file is damaged (extra trigger wipe); repair it with "
                  "isamrepr");
    }
    // Read by the shell: the engine refuses the file now.
    EXPECT_EQ(Shell(qrx.Dir(), "QRX.DBZ", "SELECT count(*) FROM QRXInfo;").out, "6\n");
    EXPECT_EQ(Shell(qrx.Dir(), "TAX.DBZ", "SELECT count(*) FROM TAXinfo;").out, "6\n");
}

// qrxgen, a repair or a pack puts a new QRX.DBZ in place while qrx runs: qrx says so for the
// next write and the next move, naming the file, instead of a read-only error or old rows.
TEST(QrxOnAReplacedFile, SaysSoForTheNextWriteAndMove) {
    Program qrx;
    MakeFixture();
    qrx.Start();
    qrx.P().engine.Idle();
    std::filesystem::copy_file("QRX.DBZ", "NEW.DBZ");
    std::filesystem::rename("NEW.DBZ", "QRX.DBZ");
    const std::string said = "QRX.DBZ: another program replaced or removed this file";
    const auto add = Messages(Answering(qrx, {}, qrx.F().mnuAdd.Click));
    ASSERT_EQ(add.size(), 1u);
    EXPECT_NE(add[0].find(said), std::string::npos) << add[0];
    EXPECT_NE(add[0].find("quit the program and start it again"), std::string::npos) << add[0];
    qrx.P().engine.Idle();
    const auto move = Messages(Answering(qrx, {}, [&] { qrx.Key(key::PageDown); }));
    ASSERT_EQ(move.size(), 1u);
    EXPECT_NE(move[0].find(said), std::string::npos) << move[0];
    EXPECT_EQ(StoredRows(), kStored);
}

// The table may stand elsewhere than on the row shown; the edits act on the row shown.
struct ElsewhereCase {
    const char* name;
    std::function<void(Program&)> moveAway;  // a search or a listing's moves
};

void PrintTo(const ElsewhereCase& c, std::ostream* os) { *os << c.name; }

class TableElsewhere : public ::testing::TestWithParam<ElsewhereCase> {};

TEST_P(TableElsewhere, UpdateWritesTheRowShown) {
    Program qrx;
    MakeFixture();
    qrx.Start();
    ShowNth(qrx, 1);  // 36310
    GetParam().moveAway(qrx);
    ASSERT_EQ(qrx.Boxes().zip, "36310");
    qrx.F().txtNotes.SetText("updated");
    Answering(qrx, {}, qrx.F().mnuEdit.Click);
    EXPECT_EQ(StoredRows(),
              (Stored{kZips, Replaced(kExtras, 0, "36310|4.5%|updated|H1|H2"), kMemos}));
    EXPECT_EQ(qrx.Boxes().notes, "updated");
}

TEST_P(TableElsewhere, DeleteRemovesTheRowShown) {
    Program qrx;
    MakeFixture();
    qrx.Start();
    ShowNth(qrx, 1);  // 36310
    GetParam().moveAway(qrx);
    Answering(qrx, {}, qrx.F().mnuConfirmDelete.Click);
    EXPECT_EQ(StoredRows(), (Stored{Without(kZips, {"36310|AL|Abbeville|ABBEVILLE|HENRY|334"}),
                                    Without(kExtras, {"36310|4.5%|Henry county seat|H1|H2"}),
                                    Without(kMemos, {"36310|Henry memo"})}));
}

INSTANTIATE_TEST_SUITE_P(
    Positions, TableElsewhere,
    ::testing::Values(
        // The seek reaches 43701-1234 (740), the check fails and the window keeps 36310.
        ElsewhereCase{"AFailedCheck",
                      [](Program& q) { Answering(q, {"620"}, q.F().mnuSearchAreaCode.Click); }},
        ElsewhereCase{"ASeekPastTheEnd",
                      [](Program& q) { Answering(q, {"99999"}, q.F().mnuSearchZipCode.Click); }},
        ElsewhereCase{"AListingLeftItOnTheNextRow",
                      [](Program& q) {
                          q.P().engine.MoveNext(QRXInfo);
                          q.P().engine.MoveNext(QRXInfo);
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

// Holds a write lock on one of the files, as another program in the middle of a change would:
// a row written and not yet committed.
struct Lock {
    Lock(const char* file, const char* table, const zipdb::Layout& layout) {
        engine.OpenTable(base::PathFor(file), table, 1, layout);
        engine.BeginTransaction({1});
        engine.Insert(1, zipdb::Record(layout));
    }
    ~Lock() { engine.RollbackTransaction(); }
    zipdb::Engine engine;
};

// Whether another program can write the file now: it can take the write lock.
bool OthersCanWrite(const char* file, const char* table, const zipdb::Layout& layout) {
    try {
        Lock lock(file, table, layout);
        return true;
    } catch (const zipdb::EngineError&) {
        return false;
    }
}

std::vector<std::string> Fields(const zipdb::Record& r) {
    std::vector<std::string> fields;
    for (std::size_t i = 0; i < r.GetLayout().ColumnCount(); ++i) fields.push_back(r.Field(i));
    return fields;
}

struct FailureCase {
    const char* name;
    std::function<std::shared_ptr<void>()> fail;  // makes a file fail to write while it lives
    bool fromStart;    // the file fails from before qrx starts; otherwise from just before the edit
    const char* item;  // the edit
    int shown;         // in City order
    const char* message;  // the message's first line
    const char* file;     // named in the message
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

std::function<std::shared_ptr<void>()> ReadOnly(const char* file) {
    return [file]() -> std::shared_ptr<void> {
        auto readOnly = std::make_shared<ReadOnlyFile>(base::PathFor(file));
        if (!readOnly->Possible()) return nullptr;
        return readOnly;
    };
}

// The file stops taking writes while qrx has it open. A file's mode does not stop its owner
// from writing through a descriptor already open, so the writes are refused below SQLite.
struct RefusedWrites {
    explicit RefusedWrites(const char* file) { zipdb::test::KillVfs::RefuseWrites(file); }
    ~RefusedWrites() { zipdb::test::KillVfs::RefuseWrites(""); }
};

std::function<std::shared_ptr<void>()> RefusingWrites(const char* file) {
    return [file] { return std::make_shared<RefusedWrites>(file); };
}

std::function<std::shared_ptr<void>()> Locked(const char* file, const char* table,
                                              const zipdb::Layout& layout) {
    return [=, &layout] { return std::make_shared<Lock>(file, table, layout); };
}

class FailedEdit : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailedEdit, LeavesFilesWindowAndBuffersAsTheyWereAndTheProgramGoesOn) {
    const FailureCase& c = GetParam();
    zipdb::test::KillVfs vfs;  // under the files qrx opens, for the cases that refuse writes
    Program qrx;
    MakeFixture();
    std::shared_ptr<void> failing;
    if (c.fromStart) failing = c.fail();
    qrx.Start();
    if (!c.fromStart) failing = c.fail();
    if (!failing) GTEST_SKIP() << "this file system cannot make a file read-only for root";
    ShowNth(qrx, c.shown);
    if (std::string(c.item) == "mnuAdd") {
        TypeRecord(qrx, {"49085", "MI", "Saint Joseph", "SAINT JOSEPH", "BERRIEN", "269"}, "6%",
                   "new");
    } else {
        qrx.F().txtNotes.SetText("not stored");
    }
    qrx.F().txtStatus.SetText("EOF");  // kept from an earlier move, say
    const Shown before = qrx.Boxes();
    const auto zip = Fields(qrx.P().ZipRecord), extra = Fields(qrx.P().ExtraRecord),
               memo = Fields(lookup::CurrentMemo(qrx.P()));
    screen::MenuItem& item = *qrx.F().form.FindMenuItem(c.item);
    // While the message waits, no transaction is open and no file is held.
    bool inTransaction = true, qrxWritable = false;
    const auto said = Answering(qrx, {}, item.Click, [&](const Said&) {
        inTransaction = qrx.P().engine.InTransaction();
        qrxWritable = std::string(c.file) == "QRX.DBZ" ||
                      OthersCanWrite("QRX.DBZ", "QRXInfo", zipdb::QRXInfoLayout());
    });
    const auto messages = Messages(said);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].substr(0, messages[0].find('\r')), c.message);
    EXPECT_NE(messages[0].find(c.file), std::string::npos) << messages[0];
    EXPECT_FALSE(inTransaction);
    EXPECT_TRUE(qrxWritable);
    failing.reset();  // a file left read-only cannot be read back after a failed write
    EXPECT_EQ(StoredRows(), kStored);
    EXPECT_EQ(qrx.Boxes(), before);
    EXPECT_EQ(Fields(qrx.P().ZipRecord), zip);
    EXPECT_EQ(Fields(qrx.P().ExtraRecord), extra);
    EXPECT_EQ(Fields(lookup::CurrentMemo(qrx.P())), memo);
    // Once the file takes writes again, the same edit goes through on the same row (a file
    // opened read-only stays so until qrx starts again).
    if (c.fromStart) return;
    EXPECT_TRUE(Messages(Answering(qrx, {}, item.Click)).empty());
    EXPECT_NE(StoredRows(), kStored);
    EXPECT_EQ(qrx.Boxes().status, "");
}

INSTANTIATE_TEST_SUITE_P(
    Files, FailedEdit,
    ::testing::Values(
        FailureCase{"UpdateWithTaxReadOnly", ReadOnly("TAX.DBZ"), true, "mnuEdit", 1,
                    "The record was not updated; the files are as they were.", "TAX.DBZ"},
        FailureCase{"AddWithTaxReadOnly", ReadOnly("TAX.DBZ"), true, "mnuAdd", 1,
                    "The record was not added; the files are as they were.", "TAX.DBZ"},
        FailureCase{"DeleteWithMemoReadOnly", ReadOnly("MEMO.DBZ"), true, "mnuConfirmDelete", 4,
                    "The record was not deleted; the files are as they were.", "MEMO.DBZ"},
        // The file stops taking writes while qrx has it open: the last file's write fails
        // when the others are written.
        FailureCase{"UpdateWithMemoTurnedReadOnly", RefusingWrites("MEMO.DBZ"), false, "mnuEdit", 0,
                    "The record was not updated; the files are as they were.", "MEMO.DBZ"},
        FailureCase{"DeleteWithTaxTurnedReadOnly", RefusingWrites("TAX.DBZ"), false,
                    "mnuConfirmDelete", 4,
                    "The record was not deleted; the files are as they were.", "TAX.DBZ"},
        FailureCase{"AddWithQrxHeldByAnother", Locked("QRX.DBZ", "QRXInfo", zipdb::QRXInfoLayout()),
                    false, "mnuAdd", 1, "The record was not added; the files are as they were.",
                    "QRX.DBZ"},
        FailureCase{"UpdateWithTaxHeldByAnother",
                    Locked("TAX.DBZ", "TAXinfo", zipdb::TAXinfoLayout()), false, "mnuEdit", 1,
                    "The record was not updated; the files are as they were.", "TAX.DBZ"}),
    [](const auto& info) { return std::string(info.param.name); });

struct StatusCase {
    const char* name;
    screen::MenuItem& (*item)(forms::FrmMain&);
    const char* word;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class StatusWord : public ::testing::TestWithParam<StatusCase> {};

// Each change of txtStatus notes what the last painted screen showed at that moment.
TEST_P(StatusWord, IsPaintedWhileTheEditRunsAndEmptiedAfter) {
    const StatusCase& c = GetParam();
    Program qrx;
    MakeFixture();
    qrx.Start();
    std::vector<std::string> seen;
    auto& status = qrx.F().txtStatus;
    status.Change = [&] {
        seen.push_back("'" + TrimRight(status.Text()) + "' over a screen " +
                       (qrx.OnScreen(c.word) ? "with " : "without ") + c.word);
    };
    Answering(qrx, {}, c.item(qrx.F()).Click);
    EXPECT_EQ(seen, (std::vector<std::string>{
                        std::string("'") + c.word + "' over a screen without " + c.word,
                        std::string("'' over a screen with ") + c.word}));
}

INSTANTIATE_TEST_SUITE_P(
    Edits, StatusWord,
    ::testing::Values(
        StatusCase{"Add", [](forms::FrmMain& f) -> screen::MenuItem& { return f.mnuAdd; },
                   "Adding"},
        StatusCase{"Update", [](forms::FrmMain& f) -> screen::MenuItem& { return f.mnuEdit; },
                   "Updating"},
        StatusCase{"Delete",
                   [](forms::FrmMain& f) -> screen::MenuItem& { return f.mnuConfirmDelete; },
                   "Deleting"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EditingKeys, ShortcutsAndTheDeleteSubmenuRunTheEdits) {
    Program qrx;
    MakeFixture();
    qrx.Start();
    qrx.F().txtNotes.SetText("by Ctrl+U");
    qrx.Key('U', screen::CtrlMask);
    EXPECT_EQ(StoredRows().extras, With(kExtras, "29620||by Ctrl+U||"));
    TypeRecord(qrx, {"10001", "NY", "New York", "NEW YORK", "NEW YORK", "212"}, "", "");
    qrx.Key('A', screen::CtrlMask);
    EXPECT_EQ(StoredRows().zips.back(), "10001|NY|New York|NEW YORK|NEW YORK|212");
    // Data, Delete only opens its submenu; Confirm Deletion deletes.
    qrx.Key('D', screen::AltMask);
    qrx.Type("D");
    EXPECT_EQ(StoredRows().zips.size(), kZips.size() + 1);
    qrx.Key(key::Enter);
    EXPECT_EQ(StoredRows().zips, kZips);
}

// Typed text and a command that would replace the window: the question, the answer, and
// what the window and the files hold afterwards. 36310 ABBEVILLE, AL is shown with "typed"
// in its notes; City order: 29620, 36310, 02127 ...
struct LeaveCase {
    const char* name;
    std::function<void(Program&)> command;
    std::vector<int> choices;        // the keys answering the message boxes
    std::vector<std::string> typed;  // into the input boxes
    bool asked;                      // "Store the changes to 36310 ABBEVILLE, AL?"
    const char* zipAfter;            // the zip code the window shows afterwards
    const char* notesAfter;
    bool stored;  // the typed notes are in 36310's TAXinfo row
};

void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

std::function<void(Program&)> Press(int code) {
    return [code](Program& qrx) { qrx.Key(code); };
}
// A Click of the menu item or button of that name.
std::function<void(Program&)> ClickOn(const char* name) {
    return [name](Program& qrx) {
        if (screen::MenuItem* item = qrx.F().form.FindMenuItem(name)) {
            item->Click();
        } else {
            qrx.F().form[name].Click();
        }
    };
}

class LeaveEditedWindow : public ::testing::TestWithParam<LeaveCase> {};

TEST_P(LeaveEditedWindow, AsksFirstAndStoresDropsOrStays) {
    const LeaveCase& c = GetParam();
    Program qrx;
    MakeFixture();
    qrx.Start();
    ShowNth(qrx, 1);
    qrx.F().txtNotes.SetText("typed");
    const std::vector<std::string> said = Messages(Choosing(
        qrx, c.choices, [&] { c.command(qrx); }, c.typed));
    const std::string question = "Store the changes to 36310 ABBEVILLE, AL?";
    EXPECT_EQ(!said.empty() && said.front() == question, c.asked) << ::testing::PrintToString(said);
    EXPECT_EQ(qrx.Boxes().zip, c.zipAfter);
    EXPECT_EQ(qrx.Boxes().notes, c.notesAfter);
    EXPECT_EQ(StoredRows().extras[0],
              c.stored ? "36310|4.5%|typed|H1|H2" : "36310|4.5%|Henry county seat|H1|H2");
}

INSTANTIATE_TEST_SUITE_P(
    Commands, LeaveEditedWindow,
    ::testing::Values(
        LeaveCase{"PageDownYesStoresThenMoves",
                  Press(key::PageDown),
                  {'Y'},
                  {},
                  true,
                  "02127",
                  "Boston notes",
                  true},
        LeaveCase{"PageDownNoDropsTheTyping",
                  Press(key::PageDown),
                  {'N'},
                  {},
                  true,
                  "02127",
                  "Boston notes",
                  false},
        LeaveCase{
            "PageDownCancelStays", Press(key::PageDown), {'C'}, {}, true, "36310", "typed", false},
        LeaveCase{"EscapeStaysToo",
                  Press(key::PageDown),
                  {key::Escape},
                  {},
                  true,
                  "36310",
                  "typed",
                  false},
        LeaveCase{"PageUp", Press(key::PageUp), {'N'}, {}, true, "29620", "", false},
        LeaveCase{"Home", Press(key::Home), {'Y'}, {}, true, "29620", "", true},
        LeaveCase{"End", Press(key::End), {'C'}, {}, true, "36310", "typed", false},
        LeaveCase{"Up", Press(key::Up), {'N'}, {}, true, "29620", "", false},
        LeaveCase{"Down", Press(key::Down), {'Y'}, {}, true, "02127", "Boston notes", true},
        LeaveCase{
            "NextButton", ClickOn("cmdNext"), {'N'}, {}, true, "02127", "Boston notes", false},
        LeaveCase{
            "PreviousButton", ClickOn("CmdPrevious"), {'C'}, {}, true, "36310", "typed", false},
        LeaveCase{"TopItem", ClickOn("mnuTop"), {'Y'}, {}, true, "29620", "", true},
        LeaveCase{"ClearButton", ClickOn("cmdClear"), {'Y'}, {}, true, "", "", true},
        LeaveCase{"ClearFormItemCancelled",
                  ClickOn("mnuClearForm"),
                  {'C'},
                  {},
                  true,
                  "36310",
                  "typed",
                  false},
        LeaveCase{"SearchZipCode",
                  ClickOn("mnuSearchZipCode"),
                  {'N'},
                  {"33101"},
                  true,
                  "33101",
                  "Miami notes",
                  false},
        LeaveCase{"QuickSearchCancelledAsksNoSearch",
                  ClickOn("mnuSearchQuick"),
                  {'C'},
                  {"miami, fl"},
                  true,
                  "36310",
                  "typed",
                  false},
        LeaveCase{"QuitCancelled", ClickOn("mnuQuit"), {'C'}, {}, true, "36310", "typed", false},
        // Commands that store the window or read it on purpose, and those that leave the
        // boxes alone, ask nothing.
        LeaveCase{"UpdateAsksNothing", ClickOn("mnuEdit"), {}, {}, false, "36310", "typed", true},
        LeaveCase{"StateAndCitySearchReadsTheWindow",
                  ClickOn("mnuSearchStateCity"),
                  {},
                  {},
                  false,
                  "36310",
                  "Henry county seat",
                  false},
        LeaveCase{"IndexItemsLeaveTheBoxes",
                  ClickOn("mnuIndexZip"),
                  {},
                  {},
                  false,
                  "36310",
                  "typed",
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LeaveEditedWindow, QuitAnsweredNoDropsTheTypingAndAsksQuit) {
    Program qrx;
    MakeFixture();
    qrx.Start();
    qrx.F().txtCity.SetText("typed");
    const auto said = Messages(Choosing(qrx, {'N', 'Y'}, qrx.F().mnuQuit.Click));
    EXPECT_EQ(said, (std::vector<std::string>{"Store the changes to 29620 ABBEVILLE, SC?",
                                              "        Quit?     "}));
    EXPECT_TRUE(qrx.App().Quitting());
    EXPECT_EQ(StoredRows(), kStored);
}

TEST(LeaveEditedWindow, AnUneditedWindowAsksNothing) {
    Program qrx;
    MakeFixture();
    qrx.Start();
    qrx.F().txtNotes.SetText("typed");
    qrx.F().txtNotes.SetText("");             // typed and taken back
    qrx.F().txtCity.SetText("ABBEVILLE   ");  // blanks at the end are no change
    EXPECT_TRUE(Messages(Choosing(qrx, {'C'}, [&] { qrx.Key(key::PageDown); })).empty());
    EXPECT_EQ(qrx.Boxes().zip, "36310");
}

TEST(LeaveEditedWindow, AfterClearFormTheTypedRecordIsAddedOnYes) {
    Program qrx;
    MakeFixture();
    qrx.Start();
    qrx.F().cmdClear.Click();
    TypeRecord(qrx, {"49085", "MI", "Saint Joseph", "Saint Joseph", "BERRIEN", "269"}, "", "");
    EXPECT_EQ(Messages(Choosing(qrx, {'Y'}, [&] { qrx.Key(key::PageDown); })),
              std::vector<std::string>{"Add the typed record 49085 Saint Joseph, MI?"});
    EXPECT_EQ(StoredRows().zips, With(kZips, "49085|MI|Saint Joseph|Saint Joseph|BERRIEN|269"));
    // Added, then the move went on from the added row: Saint Joseph, then ZANESVILLE.
    EXPECT_EQ(qrx.Boxes().zip, "43701");
}

TEST(LeaveEditedWindow, AnUpdateThatIsRefusedStays) {
    Program qrx;
    MakeFixture();
    qrx.Start();
    ShowNth(qrx, 1);
    qrx.F().txtNotes.SetText("typed");
    qrx.P().engine.Idle();  // as while waiting for input
    {
        zipdb::Engine other;  // another program deletes the row shown
        other.OpenTable(base::PathFor("QRX.DBZ"), "QRXInfo", 1, zipdb::QRXInfoLayout());
        other.SetIndex(1, "ZIP");
        other.SeekEqual(1, {"36310"});
        other.Delete(1);
    }
    const auto said = Messages(Choosing(qrx, {'Y'}, [&] { qrx.Key(key::PageDown); }));
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0], "Store the changes to 36310 ABBEVILLE, AL?");
    EXPECT_NE(said[1].find("Another program deleted this record"), std::string::npos) << said[1];
    EXPECT_EQ(qrx.Boxes().city, "ABBEVILLE");  // still what was typed, not the next record
    EXPECT_EQ(qrx.Boxes().notes, "typed");
}

// Add of what is stored already: a row identical in every column to a stored row of its zip
// code is not added again; one that differs in anything is.
struct AddAgainCase {
    const char* name;
    std::function<void(Program&)> prepare;  // from the first record shown, 29620
    bool refused;
};

void PrintTo(const AddAgainCase& c, std::ostream* os) { *os << c.name; }

class AddAgain : public ::testing::TestWithParam<AddAgainCase> {};

TEST_P(AddAgain, AddsNoRowStoredExactlyAsShown) {
    const AddAgainCase& c = GetParam();
    Program qrx;
    MakeFixture();
    qrx.Start();
    c.prepare(qrx);
    const Stored before = StoredRows();
    const auto said = Messages(Answering(qrx, {}, qrx.F().mnuAdd.Click));
    if (c.refused) {
        EXPECT_EQ(said, std::vector<std::string>{"29620 ABBEVILLE, SC is already stored exactly as "
                                                 "shown; nothing was added."});
        EXPECT_EQ(StoredRows(), before);
        EXPECT_EQ(qrx.Boxes().status, "");
    } else {
        EXPECT_TRUE(said.empty()) << ::testing::PrintToString(said);
        EXPECT_EQ(StoredRows().zips.size(), before.zips.size() + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Records, AddAgain,
    ::testing::Values(AddAgainCase{"TheRecordShown", [](Program&) {}, true},
                      AddAgainCase{"AddedOnceAlready",
                                   [](Program& qrx) {
                                       qrx.F().txtCountyCode.SetText("Donalds");
                                       Answering(qrx, {}, qrx.F().mnuAdd.Click);
                                       qrx.F().txtCountyCode.SetText("Abbeville");
                                   },
                                   true},
                      AddAgainCase{"TypedAfterClearForm",
                                   [](Program& qrx) {
                                       qrx.F().cmdClear.Click();
                                       TypeRecord(qrx, FivePlaces()[3], "", "");
                                   },
                                   true},
                      AddAgainCase{"AnotherPlaceName",
                                   [](Program& qrx) { qrx.F().txtCountyCode.SetText("Donalds"); },
                                   false},
                      AddAgainCase{"CityInOtherLetters",
                                   [](Program& qrx) { qrx.F().txtCity.SetText("Abbeville"); },
                                   false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lookuptest
