// The memo window on a headless view: what it opens, what Return stores, the record it
// follows, and that it takes all input while it is open.

#include "lookup/Memo.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "base/CellWidth.h"
#include "base/DosName.h"
#include "base/Utf8.h"
#include "lookup/CurrentRecord.h"
#include "tests/lookup/Fixture.h"
#include "zipdb/tables.h"

namespace lookuptest {
namespace {

namespace key = screen::key;
using screen::AltMask;
using screen::CtrlMask;
using screen::Event;
using screen::KeyEvent;

// Screen cells of the memo window: its title row 2; txtMemo's text from row 4, column 4,
// 15 rows of 70 cells, the scroll bar at column 74 and the frame at 75; cmdReturn's caption
// row 21.
constexpr int kMemoTop = 4, kMemoLeft = 4, kMemoRows = 15, kMemoColumns = 70;
constexpr int kScrollBar = 74, kMemoFrame = 75, kReturnRow = 21;

// Every MEMO row in the file, in the order stored: zip code and text without trailing
// spaces.
std::vector<std::pair<std::string, std::string>> StoredMemos() {
    zipdb::Engine engine;
    engine.OpenTable(base::PathFor("MEMO.DBZ"), "MEMO", 4, zipdb::MEMOLayout());
    std::vector<std::pair<std::string, std::string>> rows;
    zipdb::MemoRecord r;
    for (engine.MoveFirst(4); !engine.AtEnd(4); engine.MoveNext(4)) {
        engine.Retrieve(4, r);
        rows.emplace_back(TrimRight(r.ZipCode()), TrimRight(r.MemoText()));
    }
    return rows;
}

// The memo's text as shown, one row of the box per line, trailing blanks dropped.
std::vector<std::string> MemoRows(Program& qrx) {
    std::vector<std::string> rows;
    for (int row = kMemoTop; row < kMemoTop + kMemoRows; ++row)
        rows.push_back(TrimRight(qrx.View().TextAt(row, kMemoLeft, kMemoColumns)));
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}

void OpenMemo(Program& qrx) { qrx.Key('M', AltMask); }  // cmdMemo's access key
void Return(Program& qrx) { qrx.Key('R', AltMask); }    // cmdReturn's
void TypeKeys(Program& qrx, std::string_view text) {
    qrx.View().TypeText(text);
    qrx.Continue();
}

// Every text removed: Ctrl+End, then Backspace until the box is empty.
void RemoveAll(Program& qrx) {
    qrx.Key(key::End, CtrlMask);
    while (!qrx.P().frmMemo.txtMemo.Text().empty()) qrx.Key(key::Backspace);
}

// The first record shown is 29620 (City order).
struct ReturnCase {
    const char* name;
    std::optional<std::string> stored;  // the MEMO row of 29620 before
    const char* typed;                  // typed after opening ("\n": Enter); "": nothing
    bool removeAll;                     // every text removed before typing
    bool changed;                       // MemoChanged at Return
    std::optional<std::string> after;   // the MEMO row of 29620 after Return
};

void PrintTo(const ReturnCase& c, std::ostream* os) { *os << c.name; }

class WhatReturnStores : public ::testing::TestWithParam<ReturnCase> {};

TEST_P(WhatReturnStores, AndWhatTheRecordOpensNextTime) {
    const ReturnCase& c = GetParam();
    Program qrx;
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    AddMemo("MEMO.DBZ", "36310", "another record's memo");
    if (c.stored) AddMemo("MEMO.DBZ", "29620", *c.stored);
    qrx.Start();
    OpenMemo(qrx);
    if (c.removeAll) RemoveAll(qrx);
    TypeKeys(qrx, c.typed);
    EXPECT_EQ(qrx.P().MemoChanged, c.changed);
    Return(qrx);

    EXPECT_FALSE(qrx.P().frmMemo.form.Visible());
    EXPECT_EQ(qrx.App().ActiveForm(), &qrx.F().form);
    std::vector<std::pair<std::string, std::string>> expect = {{"36310", "another record's memo"}};
    if (c.after) expect.emplace_back("29620", *c.after);
    EXPECT_EQ(StoredMemos(), expect);

    // Shown again after another record, the record opens what was stored.
    qrx.Key(key::PageDown);
    qrx.Key(key::PageUp);
    ASSERT_EQ(qrx.Boxes().zip, "29620");
    OpenMemo(qrx);
    EXPECT_EQ(qrx.P().frmMemo.txtMemo.Text(), c.after.value_or(""));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WhatReturnStores,
    ::testing::Values(
        ReturnCase{"TypedIntoANewMemoIsInserted", std::nullopt, "Two lines\nof memo", false, true,
                   "Two lines\r\nof memo"},
        ReturnCase{"NothingOpenedNothingTyped", std::nullopt, "", false, false, std::nullopt},
        ReturnCase{"AStoredMemoReturnedAsItIsStays", "Kept memo", "", false, true, "Kept memo"},
        ReturnCase{"AStoredMemoEdited", "Kept memo", "Not a ", false, true, "Not a Kept memo"},
        ReturnCase{"AnEmptiedMemoIsDeletedAndStaysEmpty", "Kept memo", "", true, true,
                   std::nullopt},
        ReturnCase{"SpacesAloneAreAnEmptyMemo", std::nullopt, "     ", false, true, std::nullopt},
        ReturnCase{"SpacesAtTheEndsGoInsideTheyStay", std::nullopt, "  a  b\n  c  ", false, true,
                   "a  b\r\n  c"},
        ReturnCase{"AStoredMemoReplaced", "Kept memo", "New", true, true, "New"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MemoWindow, OpensTheStoredMemoTrimmedWithTheFocusInTheBoxAndNothingSelected) {
    Program qrx;
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    AddMemo("MEMO.DBZ", "29620", "   First line\r\n  second line   ");
    qrx.Start();
    OpenMemo(qrx);
    auto& txtMemo = qrx.P().frmMemo.txtMemo;
    auto& v = qrx.View();
    EXPECT_EQ(txtMemo.Text(), "First line\r\n  second line");
    EXPECT_TRUE(qrx.P().MemoChanged);
    EXPECT_EQ(qrx.App().ActiveForm(), &qrx.P().frmMemo.form);
    EXPECT_TRUE(txtMemo.HasFocus());
    EXPECT_FALSE(txtMemo.AllSelected());
    EXPECT_NE(v.Rows()[2].find(" Memo - 29620 ABBEVILLE, SC "), std::string::npos) << v.Rows()[2];
    EXPECT_EQ(MemoRows(qrx), (std::vector<std::string>{"First line", "  second line"}));
    EXPECT_EQ(v.TextAt(kReturnRow, 66, 6), "Return");
    EXPECT_EQ(v.BackColorAt(kMemoTop, kMemoLeft), 7);
    EXPECT_EQ(v.ForeColorAt(kMemoTop, kMemoLeft), 0);
    EXPECT_TRUE(v.Screen().cursorVisible);
    EXPECT_EQ(v.Screen().cursorRow, kMemoTop);
    EXPECT_EQ(v.Screen().cursorColumn, kMemoLeft);
    TypeKeys(qrx, "> ");  // typed before the text, which stays
    EXPECT_EQ(txtMemo.Text(), "> First line\r\n  second line");

    // Tab to Return and back: the box selects nothing either.
    qrx.Key(key::Tab);
    EXPECT_TRUE(qrx.P().frmMemo.cmdReturn.HasFocus());
    qrx.Key(key::Tab);
    EXPECT_FALSE(txtMemo.AllSelected());
    qrx.Key(key::Enter);  // a new line in the memo, not a press of Return
    EXPECT_TRUE(qrx.P().frmMemo.form.Visible());
}

// The memo window edits the memo of the record the window last showed, wherever the
// buffers and the table stand.
TEST(MemoWindow, EditsTheMemoOfTheRecordLastShown) {
    struct Case {
        const char* name;
        std::vector<Event> keys;  // in frmMain, after start-up on 29620
        const char* zip;          // whose memo opens
        const char* status;
    } const cases[] = {
        {"Shown", {KeyEvent(key::PageDown)}, "36310", ""},
        {"AfterClearForm", {KeyEvent(key::PageDown), KeyEvent('C', CtrlMask)}, "36310", ""},
        {"AfterEof", {KeyEvent(key::End), KeyEvent(key::PageDown)}, "43701-1234", "EOF"},
        {"AfterBof", {KeyEvent(key::Up)}, "29620", "BOF"},
    };
    for (const Case& c : cases) {
        Program qrx;
        MakeZipDatabase("QRX.DBZ", FivePlaces());
        for (const auto& row : FivePlaces()) AddMemo("MEMO.DBZ", row.zipCode, "of " + row.zipCode);
        qrx.Start();
        for (const Event& e : c.keys) qrx.Dispatch(e);
        EXPECT_EQ(qrx.Boxes().status, c.status) << c.name;
        OpenMemo(qrx);
        EXPECT_EQ(qrx.P().frmMemo.txtMemo.Text(), std::string("of ") + c.zip) << c.name;
        TypeKeys(qrx, "memo ");
        Return(qrx);
        for (const auto& [zip, text] : StoredMemos()) {
            EXPECT_EQ(text, (zip == c.zip ? "memo of " : "of ") + zip) << c.name;
        }
    }
}

// What a search that found nothing, a listing or an Add leave in the buffers: another zip
// code's record and memo. The memo window still edits the memo of the record shown.
TEST(MemoWindow, BuffersHoldingAnotherRecordDoNotChangeWhoseMemoItIs) {
    Program qrx;
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    AddMemo("MEMO.DBZ", "36310", "of 36310");
    AddMemo("MEMO.DBZ", "02127", "of 02127");
    qrx.Start();
    qrx.Key(key::PageDown);  // 36310
    auto& p = qrx.P();
    p.ZipRecord.SetZipCode("02127");
    lookup::CurrentMemo(p).SetZipCode("02127");
    lookup::CurrentMemo(p).SetMemoText("of 02127");
    OpenMemo(qrx);
    EXPECT_EQ(p.frmMemo.txtMemo.Text(), "of 36310");
    RemoveAll(qrx);
    TypeKeys(qrx, "new");
    Return(qrx);
    EXPECT_EQ(StoredMemos(), (std::vector<std::pair<std::string, std::string>>{
                                 {"36310", "new"}, {"02127", "of 02127"}}));
}

TEST(MemoWindow, AMemoThatCannotBeStoredStaysInTheWindowToTryAgain) {
    Program qrx;
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    qrx.Start();
    OpenMemo(qrx);
    auto& v = qrx.View();
    std::optional<NoFileGrowth> full;
    v.TypeText("kept");
    v.PushAction([&] { full.emplace(); });
    v.PressKey('R', AltMask);
    v.PushAction([&] {
        EXPECT_TRUE(qrx.OnScreen(" Error ")) << "no message about the failure";
        full.reset();
    });
    v.PressKey(key::Enter);  // OK
    qrx.Continue();
    EXPECT_EQ(qrx.App().ActiveForm(), &qrx.P().frmMemo.form);
    EXPECT_EQ(qrx.P().frmMemo.txtMemo.Text(), "kept");
    EXPECT_TRUE(StoredMemos().empty());
    Return(qrx);
    EXPECT_FALSE(qrx.P().frmMemo.form.Visible());
    EXPECT_EQ(StoredMemos(), (std::vector<std::pair<std::string, std::string>>{{"29620", "kept"}}));
}

TEST(MemoWindow, WithoutARecordShownThereIsNoMemoToOpen) {
    Program qrx;
    MakeZipDatabase("QRX.DBZ", {});
    qrx.Start();
    qrx.View().PressKey('M', AltMask);
    qrx.Continue();  // the message waits
    EXPECT_TRUE(qrx.OnScreen("No record is shown, so there is no memo to open."));
    EXPECT_FALSE(qrx.P().frmMemo.form.Visible());
    EXPECT_TRUE(StoredMemos().empty());
}

// Keys that would page, run shortcuts or open menus in frmMain, and clicks on frmMain, do
// nothing but edit the memo until Return.
TEST(MemoWindow, TakesAllInputUntilReturn) {
    Program qrx;
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    AddMemo("MEMO.DBZ", "29620", "line one\r\nline two");
    qrx.Start();
    OpenMemo(qrx);
    auto& v = qrx.View();
    v.PressKey(key::PageDown);  // to the end of the short memo: the last line
    v.PressKey(key::End);
    v.TypeText("!");
    v.PressKey(key::Up);
    v.PressKey(key::Home);
    v.TypeText(">");
    v.PressKey(key::Down);
    v.Push(KeyEvent('N', CtrlMask));  // Next
    v.Push(KeyEvent('C', CtrlMask));  // Clear Form
    v.Push(KeyEvent('N', AltMask));   // cmdNext
    v.Push(KeyEvent('D', AltMask));   // the Data menu
    v.Push(KeyEvent(key::F10));
    v.Push(KeyEvent(key::F1, screen::ShiftMask));
    v.Click(1, 40);               // frmMain's title row
    v.Click(3 + 17, 8 + 48 + 3);  // where cmdNext stands, under the memo window
    qrx.Continue();
    EXPECT_EQ(qrx.P().frmMemo.txtMemo.Text(), ">line one\r\nline two!");
    EXPECT_EQ(qrx.Boxes().zip, "29620");
    EXPECT_EQ(qrx.Boxes().city, "ABBEVILLE");
    EXPECT_EQ(qrx.Boxes().status, "");
    EXPECT_TRUE(qrx.App().MenuPath().empty());
    EXPECT_EQ(qrx.App().ActiveForm(), &qrx.P().frmMemo.form);

    Return(qrx);
    qrx.Key('N', CtrlMask);
    EXPECT_EQ(qrx.Boxes().zip, "36310");
    EXPECT_EQ(
        StoredMemos(),
        (std::vector<std::pair<std::string, std::string>>{{"29620", ">line one\r\nline two!"}}));
}

TEST(MemoWindow, TypingStopsAtAFullMemoWithTheBell) {
    Program qrx;
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    std::string full;
    while (full.size() < 16383) full += "A line of the memo.\r\n";
    full.resize(16383);  // ends inside a line: no space at either end
    AddMemo("MEMO.DBZ", "29620", full);
    qrx.Start();
    OpenMemo(qrx);
    TypeKeys(qrx, "xy");
    qrx.Key(key::Enter);
    EXPECT_EQ(qrx.View().Bells(), 2);
    EXPECT_EQ(qrx.P().frmMemo.txtMemo.Text(), "x" + full);
    qrx.Key(key::End, CtrlMask);
    qrx.Key(key::Backspace);
    qrx.Key(key::Enter);  // one character is not room for a line break
    qrx.Key(key::Backspace);
    qrx.Key(key::Enter);  // two are
    Return(qrx);
    const std::string stored = "x" + full.substr(0, full.size() - 2) + "\r\n";
    ASSERT_EQ(StoredMemos().size(), 1u);
    EXPECT_EQ(StoredMemos()[0].second.size(), 16384u);
    // A line break at the end is stored; it is no space.
    EXPECT_EQ(StoredMemos()[0].second, stored);
    EXPECT_EQ(qrx.View().Bells(), 3);
}

// A paste of many lines with wide and combining characters: handled whole, drawn once, the
// frame in place, the scroll bar following the cursor.
TEST(MemoWindow, APasteIsOneRedrawAndTheFrameAndScrollBarHold) {
    Program qrx;
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    qrx.Start();
    OpenMemo(qrx);
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "Line " + std::to_string(i) + " 東京都 cafe\u0301 " + std::string(60, '-') + "\n";
    auto& v = qrx.View();
    const int before = v.Renders();
    v.Paste(text);
    qrx.Continue();
    EXPECT_EQ(v.Renders() - before, 2);  // once waiting for the paste, once after it
    auto& txtMemo = qrx.P().frmMemo.txtMemo;
    EXPECT_EQ(base::utf8::Length(txtMemo.Text()), base::utf8::Length(text) + 40);  // CR LF
    auto frameHolds = [&](const char* when) {
        for (int row = 0; row < 25; ++row)
            EXPECT_EQ(base::TextCells(v.Row(row)), 80) << when << " row " << row;
        for (int row = kMemoTop; row < kMemoTop + kMemoRows; ++row)
            EXPECT_EQ(v.TextAt(row, kMemoFrame, 1), "│") << when << " row " << row;
    };
    frameHolds("after the paste");
    // The cursor after the last line break, the thumb at the bottom of the track.
    EXPECT_EQ(v.Screen().cursorRow, kMemoTop + kMemoRows - 1);
    EXPECT_EQ(v.TextAt(kMemoTop + kMemoRows - 2, kScrollBar, 1), "█");
    qrx.Key(key::Home, CtrlMask);
    frameHolds("at the start");
    // Each line wraps before its dashes; the combining accent takes no cell of its own.
    EXPECT_EQ(MemoRows(qrx)[0], "Line 0 東京都 cafe");
    EXPECT_EQ(MemoRows(qrx)[1], std::string(60, '-'));
    EXPECT_EQ(v.TextAt(kMemoTop + 1, kScrollBar, 1), "█");
    EXPECT_EQ(v.Screen().cursorRow, kMemoTop);
    qrx.Key(key::PageDown);  // a page of 15 rows down: the box scrolls by one
    EXPECT_EQ(v.Screen().cursorRow, kMemoTop + kMemoRows - 1);
    EXPECT_EQ(MemoRows(qrx)[13], "Line 7 東京都 cafe");
}

// The memo window's caption names the record whose memo it edits, also when the main window
// no longer shows it.
struct MemoCaptionCase {
    const char* name;
    std::vector<int> keys;  // pressed in the main window before Alt+M
    bool clear;             // then Clear Form
    const char* caption;
};

void PrintTo(const MemoCaptionCase& c, std::ostream* os) { *os << c.name; }

class MemoCaption : public ::testing::TestWithParam<MemoCaptionCase> {};

TEST_P(MemoCaption, NamesTheRecord) {
    const MemoCaptionCase& c = GetParam();
    Program qrx;
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    qrx.Start();
    for (int k : c.keys) qrx.Key(k);
    if (c.clear) qrx.F().cmdClear.Click();
    OpenMemo(qrx);
    ASSERT_TRUE(qrx.P().frmMemo.form.Visible());
    EXPECT_EQ(qrx.P().frmMemo.form.caption, c.caption);
    EXPECT_TRUE(qrx.OnScreen(std::string(" ") + c.caption + " ")) << c.caption;
}

INSTANTIATE_TEST_SUITE_P(
    Records, MemoCaption,
    ::testing::Values(
        MemoCaptionCase{"TheRecordShown", {key::PageDown}, false, "Memo - 36310 ABBEVILLE, AL"},
        MemoCaptionCase{"AfterEndAndDownShowedEof",
                        {key::End, key::Down},
                        false,
                        "Memo - 43701-1234 ZANESVILLE, OH"},
        MemoCaptionCase{"AfterUpShowedBof", {key::Up}, false, "Memo - 29620 ABBEVILLE, SC"},
        MemoCaptionCase{
            "AfterClearForm", {key::PageDown, key::PageDown}, true, "Memo - 02127 BOSTON, MA"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lookuptest
