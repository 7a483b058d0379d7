// Paging through the zip code table, the paging keys, the Index menu and the two change
// handlers, on a headless view.

#include "lookup/Navigation.h"

#include <gtest/gtest.h>

#include "tests/lookup/Scenario.h"

namespace lookuptest {
namespace {

namespace key = screen::key;
using screen::AltMask;
using screen::CtrlMask;
using screen::ShiftMask;

constexpr const char* kCleared = "";

// FivePlaces with a user field stored with leading spaces.
void MakeFixture() {
    // The tests call this before Start, so the window opens on 29620, the first record in City
    // order.
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    // Only 36310 gets such a row; for another record the user field and the notes must come up
    // empty.
    AddExtra("TAX.DBZ", "36310", "   4.5%", "Henry county seat");
}

// One key press and what the window shows after it. Steps run in sequence on one Program, so a
// step starts from the record and status the one before it left, and inserting or moving one
// changes what the later ones must expect.
struct Step {
    const char* name;
    int keyCode;
    int shift;
    const char* zip;  // the zip code shown; kCleared for an emptied window
    const char* status;
};

void ExpectShown(Program& qrx, const Step& s) {
    Shown shown = qrx.Boxes();
    EXPECT_EQ(shown.zip, s.zip) << s.name;
    EXPECT_EQ(shown.status, s.status) << s.name;
    // An emptied window is compared whole, so that no box may keep text of the record shown
    // before. The status is the one data box that may hold something, and the expected index
    // caption is City, so such steps fit only while that index is current.
    if (std::string(s.zip).empty()) {
        EXPECT_EQ(shown, (Shown{"", "", "", "", "", "", "", "", s.status, "City", "User:"}))
            << s.name;
    }
}

TEST(NavigationKeys, WalkThroughTheTableInCityOrder) {
    Program qrx;
    MakeFixture();
    qrx.Start();
    // City order is 29620, 36310, 02127, 33101, 43701-1234. The status follows two rules here: a
    // move by one record that finds a record empties it, while Home and End leave it as it was.
    // Hence End after EOF shows 43701 with EOF still standing, Home keeps it too, and the next
    // Page Down to 36310 removes it.
    const std::vector<Step> steps = {
        {"DownToSecond", key::Down, 0, "36310", ""},
        {"PageDown", key::PageDown, 0, "02127", ""},
        {"PageDownAgain", key::PageDown, 0, "33101", ""},
        {"PageDownToLastShowsFiveDigits", key::PageDown, 0, "43701", ""},
        {"PageDownPastLast", key::PageDown, 0, kCleared, "EOF"},
        {"PageDownAgainChangesNothing", key::PageDown, 0, kCleared, "EOF"},
        {"PageUpShowsLastAndEmptiesStatus", key::PageUp, 0, "43701", ""},
        {"HomeShowsFirst", key::Home, 0, "29620", ""},
        {"UpPastFirst", key::Up, 0, kCleared, "BOF"},
        {"UpAgainChangesNothing", key::Up, 0, kCleared, "BOF"},
        {"DownShowsFirst", key::Down, 0, "29620", ""},
        {"EndShowsLast", key::End, 0, "43701", ""},
        {"DownPastLast", key::Down, 0, kCleared, "EOF"},
        {"EndAfterEofKeepsEof", key::End, 0, "43701", "EOF"},
        {"HomeKeepsEofToo", key::Home, 0, "29620", "EOF"},
        {"ShiftAndCtrlMakeNoDifference", key::PageDown, ShiftMask | CtrlMask, "36310", ""},
        {"AltMakesNoDifference", key::End, AltMask, "43701", ""},
        {"ShiftHome", key::Home, ShiftMask, "29620", ""},
    };
    for (const Step& s : steps) {
        qrx.Key(s.keyCode, s.shift);
        ExpectShown(qrx, s);
    }
}

TEST(NavigationKeys, ShowTheCompanionDataOfEachRecord) {
    Program qrx;
    MakeFixture();
    qrx.Start();
    qrx.Key(key::PageDown);
    // The user field is stored as three spaces and 4.5%; the box shows it without the spaces.
    EXPECT_EQ(qrx.Boxes(), (Shown{"36310", "ABBEVILLE", "AL", "HENRY", "Abbeville", "334", "4.5%",
                                  "Henry county seat", "", "City", "User:"}));
    qrx.Key(key::PageDown);
    // 02127 has no row in TAX.DBZ, so the user field and notes of 36310 must be gone and not
    // carried over.
    EXPECT_EQ(qrx.Boxes(), (Shown{"02127", "BOSTON", "MA", "SUFFOLK", "South Boston", "617", "", "",
                                  "", "City", "User:"}));
}

TEST(NavigationKeys, WorkInEveryDataBoxAndButton) {
    Program qrx;
    MakeFixture();
    qrx.Start();
    auto& f = qrx.F();
    // Text boxes and buttons are mixed on purpose: the paging keys must work whichever kind of
    // control has the focus.
    for (screen::Control* c : {&f.txtCity, &f.txtState, &f.txtZipCode, &f.txtAreaCode, &f.txtCounty,
                               &f.txtCountyCode, &f.txtStatus, &f.txtTax, &f.txtNotes, &f.cmdNext,
                               &f.CmdPrevious, &f.cmdMemo, &f.cmdClear}) {
        // Brings the table back to 29620 while the control of the previous round still has the
        // focus. Without it the second round would start on 43701, where Page Down runs past the
        // last record.
        qrx.Key(key::Home);
        c->SetFocus();
        qrx.Key(key::PageDown);
        EXPECT_EQ(qrx.Boxes().zip, "36310") << c->Name();
        qrx.Key(key::End);
        EXPECT_EQ(qrx.Boxes().zip, "43701") << c->Name();
    }
}

TEST(NavigationKeys, ConsumeTheirKeysAndPassEveryOtherKey) {
    Program qrx;
    MakeFixture();
    qrx.Start();
    auto& city = qrx.F().txtCity;
    qrx.Key(key::End);
    city.SetFocus();
    // A position inside ZANESVILLE. If the box also received the End key, its cursor would go to
    // 10, behind the last letter.
    city.SetCursorPos(2);
    qrx.Key(key::End);  // shows the same record again: the box keeps its text and its cursor
    EXPECT_EQ(city.CursorPos(), 2u);
    EXPECT_EQ(qrx.Boxes().city, "ZANESVILLE");

    // NavigationKeys only looks up the move for a key and does not run it, so the table stays
    // where it is. A null result means that the key is left to the control.
    EXPECT_EQ(lookup::NavigationKeys(key::Home), &lookup::FirstRecord);
    for (int other : {key::Left, key::Right, key::Tab, key::Enter, key::Delete, int('A')}) {
        EXPECT_EQ(lookup::NavigationKeys(other), nullptr) << other;
    }
    qrx.Key(key::Home);
    EXPECT_EQ(qrx.Boxes().zip, "29620");
    // The city box still has the focus and now holds ABBEVILLE with the cursor at 0, so one step
    // right gives 1.
    qrx.Key(key::Right);  // passes through to the box
    EXPECT_EQ(city.CursorPos(), 1u);

    qrx.Type("X");  // a character reaches the box
    // X goes in at position 1, between A and B: ABBEVILLE becomes AXBBEVILLE.
    EXPECT_EQ(city.Text().substr(0, 3), "AXB");
}

TEST(Moves, ButtonsAndMenuItemsRunTheMoves) {
    Program qrx;
    MakeFixture();
    qrx.Start();
    auto& f = qrx.F();
    // The clicks make one walk: two records forward, two back, then to the last and the first.
    // Each expected zip code therefore also proves that the click before it moved by exactly one
    // record.
    f.cmdNext.Click();
    EXPECT_EQ(qrx.Boxes().zip, "36310");
    f.mnuNext.Click();
    EXPECT_EQ(qrx.Boxes().zip, "02127");
    f.CmdPrevious.Click();
    EXPECT_EQ(qrx.Boxes().zip, "36310");
    f.mnuPrevious.Click();
    EXPECT_EQ(qrx.Boxes().zip, "29620");
    f.mnuBottom.Click();
    EXPECT_EQ(qrx.Boxes().zip, "43701");
    f.mnuTop.Click();
    EXPECT_EQ(qrx.Boxes().zip, "29620");
    f.cmdClear.Click();
    EXPECT_EQ(qrx.Boxes().zip, "");
    f.mnuClearForm.Click();
    EXPECT_EQ(qrx.Boxes().city, "");
}

TEST(Moves, ShortcutKeysAndAMouseClickOnNext) {
    Program qrx;
    MakeFixture();
    qrx.Start();
    qrx.Key('N', CtrlMask);
    EXPECT_EQ(qrx.Boxes().zip, "36310");
    qrx.Key('N', CtrlMask);
    EXPECT_EQ(qrx.Boxes().zip, "02127");
    qrx.Key('P', CtrlMask);
    EXPECT_EQ(qrx.Boxes().zip, "36310");
    qrx.Key('B', CtrlMask);
    EXPECT_EQ(qrx.Boxes().zip, "43701");
    qrx.Key('T', CtrlMask);
    EXPECT_EQ(qrx.Boxes().zip, "29620");

    // cmdNext: inside row 16, column 47, 3 by 12; the inside starts at screen row 3, column 8.
    screen::Event click;
    click.type = screen::Event::Type::Mouse;
    // The button covers screen rows 19 to 21 and columns 55 to 66, so row 20, column 60 lies well
    // inside it. The event goes through Dispatch, which also tests that the mouse position finds
    // the button; Click() on the control would not.
    click.row = 3 + 17;
    click.column = 8 + 52;
    qrx.Dispatch(click);
    EXPECT_EQ(qrx.Boxes().zip, "36310");
}

TEST(Moves, FirstAndLastOnAnEmptyTableClearTheWindowAndShowEof) {
    Program qrx;
    MakeZipDatabase("QRX.DBZ", {});
    qrx.Start();
    EXPECT_EQ(qrx.Boxes().status, "BOF");
    for (int k : {key::Home, key::End}) {
        // Typed text makes the window differ from the record, so the key first brings up a
        // question; answering N drops the text, and the window must end up empty.
        qrx.F().txtCity.SetText("typed");
        Choosing(qrx, {'N'}, [&] { qrx.Key(k); });  // not added
        EXPECT_EQ(qrx.Boxes(), (Shown{"", "", "", "", "", "", "", "", "EOF", "City", "User:"}));
    }
    // With no records each direction reports its own end: forward EOF, backward BOF, whatever the
    // status said before.
    qrx.Key(key::PageDown);
    EXPECT_EQ(qrx.Boxes().status, "EOF");
    qrx.Key(key::PageUp);
    EXPECT_EQ(qrx.Boxes().status, "BOF");
}

TEST(IndexMenu, StateWhileStateIsCurrentKeepsThePosition) {
    Program qrx;
    MakeFixture();
    qrx.Start();
    qrx.F().mnuIndexState.Click();
    EXPECT_EQ(qrx.Boxes().index, "STATE");
    EXPECT_EQ(qrx.Boxes().zip, "29620");  // the window keeps its record
    qrx.Key(key::Home);                   // AL 36310, FL 33101, MA 02127, OH 43701, SC 29620
    qrx.Key(key::PageDown);
    EXPECT_EQ(qrx.Boxes().zip, "33101");
    // Already current: not selected again, so the table keeps its row (selecting would
    // leave it before the first row, and Page Down would show 36310).
    qrx.F().mnuIndexState.Click();
    EXPECT_EQ(qrx.Boxes().index, "STATE");
    EXPECT_EQ(qrx.Boxes().zip, "33101");
    qrx.Key(key::PageDown);
    EXPECT_EQ(qrx.Boxes().zip, "02127");
}

TEST(IndexMenu, CityAlwaysSelectsCityAgain) {
    Program qrx;
    MakeFixture();
    qrx.Start();
    qrx.F().mnuIndexZip.Click();
    EXPECT_EQ(qrx.Boxes().index, "ZIP");
    qrx.F().mnuIndexCity.Click();
    EXPECT_EQ(qrx.Boxes().index, "City");
    for (int i = 0; i < 3; ++i) qrx.Key(key::PageDown);  // 36310, 02127, 33101
    ASSERT_EQ(qrx.Boxes().zip, "33101");
    // A caption set by hand makes the click visible: if the handler did nothing, this text would
    // still stand afterwards.
    qrx.F().lblIndex.SetCaption("something else");
    // "City" differs from "CITY": selected again, and the table stays on its row.
    qrx.F().mnuIndexCity.Click();
    EXPECT_EQ(qrx.Boxes().index, "City");
    EXPECT_EQ(qrx.Boxes().zip, "33101");
    // From the fourth record in City order to the fifth, which shows that selecting the index kept
    // the position.
    qrx.Key(key::PageDown);
    EXPECT_EQ(qrx.Boxes().zip, "43701");
}

TEST(IndexMenu, ZipThenNextContinuesInZipCodeOrder) {
    Program qrx;
    MakeFixture();
    qrx.Start();
    for (int i = 0; i < 3; ++i) qrx.Key(key::PageDown);
    ASSERT_EQ(qrx.Boxes().zip, "33101");  // MIAMI, fourth in City order
    qrx.F().mnuIndexZip.Click();
    EXPECT_EQ(qrx.Boxes().index, "ZIP");
    EXPECT_EQ(qrx.Boxes().city, "MIAMI");  // the window keeps its record
    // The table stays on the record shown and goes on from it in zip code order.
    qrx.Key(key::PageDown);
    // The step that tells the two orders apart: after 33101 comes 36310 by zip code, but 43701 by
    // city.
    EXPECT_EQ(qrx.Boxes().zip, "36310");
    qrx.Key(key::PageDown);
    EXPECT_EQ(qrx.Boxes().zip, "43701");
    EXPECT_EQ(qrx.Boxes().index, "ZIP");
    qrx.Key(key::Home);
    // Home follows the current index as well: the lowest zip code, and not 29620, which is first
    // by city.
    EXPECT_EQ(qrx.Boxes().zip, "02127");
    qrx.Key(key::PageDown);
    EXPECT_EQ(qrx.Boxes().zip, "29620");
}

// Shared by the two change handlers: the text put into the box, and what the box holds once its
// handler has run.
struct ChangeCase {
    const char* name;
    const char* set;
    const char* shown;
};

class ZipCodeChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ZipCodeChange, KeepsAtMostFiveCharactersWithoutTrailingSpaces) {
    Program qrx;
    MakeFixture();
    qrx.Start();
    qrx.F().txtZipCode.SetText(GetParam().set);
    EXPECT_EQ(qrx.F().txtZipCode.Text(), GetParam().shown);
}

// The cut comes before the trimming: "1234 6789" is cut to "1234 ", and then loses the space. The
// other way round that space would stay. The last case has five characters of two bytes each and
// then an x; only the x may go, although the text is already ten bytes long without it.
INSTANTIATE_TEST_SUITE_P(Texts, ZipCodeChange,
                         ::testing::Values(ChangeCase{"NinePlusFour", "43701-1234", "43701"},
                                           ChangeCase{"TrailingSpaces", "123       ", "123"},
                                           ChangeCase{"OnlySpaces", "          ", ""},
                                           ChangeCase{"SpaceAtTheCut", "1234 6789", "1234"},
                                           ChangeCase{"LeadingSpacesStay", "  12", "  12"},
                                           ChangeCase{"CountsCharactersNotBytes",
                                                      "\xc3\x84\xc3\x96\xc3\x9c\xc3\x9f\xc3\xa9x",
                                                      "\xc3\x84\xc3\x96\xc3\x9c\xc3\x9f\xc3\xa9"}),
                         [](const auto& info) { return std::string(info.param.name); });

class TaxChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(TaxChange, DropsLeadingSpaces) {
    Program qrx;
    MakeFixture();
    qrx.Start();
    qrx.F().txtTax.SetText(GetParam().set);
    EXPECT_EQ(qrx.F().txtTax.Text(), GetParam().shown);
}

// Only the left end is trimmed, so trailing spaces stay here, unlike in the zip code box.
INSTANTIATE_TEST_SUITE_P(Texts, TaxChange,
                         ::testing::Values(ChangeCase{"Leading", "   4.5%", "4.5%"},
                                           ChangeCase{"TrailingStay", "4.5%   ", "4.5%   "},
                                           ChangeCase{"OnlySpaces", "    ", ""},
                                           ChangeCase{"InnerSpacesStay", "a  b", "a  b"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Typing a zip code into the box while it shows one gives that zip code, whether the cursor
// stands at the start of the box (clicked there) or the box was entered with Tab (its text
// selected).
TEST(ChangeHandlers, TypingAZipCodeOverTheOneShownGivesThatZipCode) {
    struct Case {
        const char* name;
        std::vector<screen::Event> reach;  // how the box is reached
    };
    // txtZipCode's text starts at screen row 3 + 7, column 8 + 16.
    const std::vector<Case> cases = {
        {"ClickAtItsStart", {screen::MouseEvent(3 + 7, 8 + 16)}},
        {"TabFromState", {screen::MouseEvent(3 + 5, 8 + 16), screen::KeyEvent(key::Tab)}},
        {"ShiftTabFromAreaCode",
         {screen::MouseEvent(3 + 7, 8 + 41), screen::KeyEvent(key::Tab, ShiftMask)}},
    };
    for (const Case& c : cases) {
        Program qrx;
        MakeFixture();
        qrx.Start();
        for (const auto& e : c.reach) qrx.Dispatch(e);
        // The route must end in the box with its text unchanged, or the typing below would prove
        // nothing.
        ASSERT_TRUE(qrx.F().txtZipCode.HasFocus()) << c.name;
        ASSERT_EQ(qrx.Boxes().zip, "29620") << c.name;
        // After the click each character goes in before the old text, and the handler cuts the
        // result to five: 29620 becomes 02962, 02296, 02129, 02122 and at last 02127. This works
        // only if the cursor keeps its place through each cut. After Tab the first character
        // replaces the selected text.
        qrx.Type("02127");
        EXPECT_EQ(qrx.F().txtZipCode.Text(), "02127") << c.name;
        EXPECT_EQ(qrx.F().txtZipCode.CursorPos(), 5u) << c.name;
        qrx.Type("9");  // a sixth character is cut at once
        EXPECT_EQ(qrx.F().txtZipCode.Text(), "02127") << c.name;
    }
}

TEST(ChangeHandlers, ALeadingSpaceTypedIntoTheUserFieldGoesAndTheCursorStays) {
    Program qrx;
    MakeFixture();
    qrx.Start();
    auto& tax = qrx.F().txtTax;
    tax.SetFocus();
    tax.SetText("abc");
    tax.SetCursorPos(0);
    // The box briefly holds the space before abc, with the cursor at 1. Dropping the space must
    // also take the cursor back to 0, or the x typed next would land behind the a.
    qrx.Type(" ");
    EXPECT_EQ(tax.Text(), "abc");
    EXPECT_EQ(tax.CursorPos(), 0u);
    qrx.Type("x");
    EXPECT_EQ(tax.Text(), "xabc");
}

}  // namespace
}  // namespace lookuptest
