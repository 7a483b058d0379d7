#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "base/CellWidth.h"
#include "base/Utf8.h"
#include "lookup/screen/Application.h"
#include "lookup/screen/Form.h"
#include "lookup/screen/HeadlessView.h"

namespace screen {
namespace {

// One form with a one-line box, a multi-line box and a button.
struct ControlTest : ::testing::Test {
    HeadlessView view;
    Application app{view};
    Form& form = app.AddForm("frmTest", "Test", 1, 1, 20, 60);
    Control& box = form.AddControl("txtOne", ControlKind::TextBox, 0, 0, 3, 12, 0);
    Control& memo = form.AddControl("txtMemo", ControlKind::TextBox, 3, 0, 6, 13, 1);
    Control& button = form.AddControl("cmdGo", ControlKind::CommandButton, 10, 0, 3, 12, 2);
    std::vector<std::string> changes;

    ControlTest() {
        memo.multiLine = memo.scrollBar = true;
        button.SetCaption("&Go");
        box.Change = [this] { changes.push_back(box.Text()); };
        form.Show();
    }
    void Run() { app.Run(form); }
};

TEST_F(ControlTest, SettingADifferentTextRunsChangeBeforeReturningAndMovesTheCursorHome) {
    box.SetText("abc");
    box.SetCursorPos(3);
    std::string seenInside;
    box.Change = [&] { seenInside = box.Text() + "@" + std::to_string(box.CursorPos()); };
    box.SetText("xyz");
    EXPECT_EQ(seenInside, "xyz@0");
    EXPECT_EQ(box.CursorPos(), 0u);
}

TEST_F(ControlTest, SettingTheSameTextFiresNothing) {
    box.SetText("abc");
    changes.clear();
    box.SetText("abc");
    EXPECT_TRUE(changes.empty());
}

TEST_F(ControlTest, AChangeHandlerThatSetsTheTextEndsAfterOneMoreChange) {
    // The zip code rule: keep the first five characters.
    int runs = 0;
    box.Change = [&] {
        ++runs;
        box.SetText(box.Text().substr(0, 5));
    };
    view.TypeText("123456");
    Run();
    EXPECT_EQ(box.Text(), "12345");
    EXPECT_EQ(box.CursorPos(), 5u);  // where typing left it, within the text cut back
    EXPECT_EQ(runs, 7);              // six typed, one more for the cut
}

struct CutCase {
    const char* name;
    std::string (*rule)(const std::string&);  // what the Change handler makes of the text
    std::string text;
    std::size_t cursor;
    std::string typed;
    std::string expectText;
    std::size_t expectCursor;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

std::string FirstFive(const std::string& t) {
    std::string cut = t.substr(0, t.find_last_not_of(' ') + 1);
    return std::string(base::utf8::FirstChars(cut, 5));
}
std::string NoLeadingSpaces(const std::string& t) {
    auto start = t.find_first_not_of(' ');
    return start == std::string::npos ? "" : t.substr(start);
}
std::string Upper(const std::string& t) {
    std::string u = t;
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

class CutTest : public ControlTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CutTest, ATextTheChangeHandlerCutsKeepsTheCursorWhereTypingLeftIt) {
    const CutCase& c = GetParam();
    box.SetText(c.text);
    box.SetCursorPos(c.cursor);
    box.Change = [&] { box.SetText(c.rule(box.Text())); };
    view.TypeText(c.typed);
    Run();
    EXPECT_EQ(box.Text(), c.expectText);
    EXPECT_EQ(box.CursorPos(), c.expectCursor);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, CutTest,
    ::testing::Values(CutCase{"OverAFullZipCodeFromItsStart", FirstFive, "16820", 0, "02127",
                              "02127", 5},
                      CutCase{"ASixthCharacterAtTheEnd", FirstFive, "1234", 4, "56", "12345", 5},
                      CutCase{"InTheMiddle", FirstFive, "12345", 2, "9", "12934", 3},
                      CutCase{"ATrailingSpace", FirstFive, "123", 3, " ", "123", 3},
                      CutCase{"ALeadingSpaceRemoved", NoLeadingSpaces, "abc", 0, " ", "abc", 0},
                      CutCase{"TheWholeTextChanged", Upper, "ab", 1, "x", "AXB", 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControlTest, TabIntoAOneLineBoxSelectsItsTextAndTypingReplacesIt) {
    button.SetFocus();
    box.SetText("16820");
    memo.SetText("hello");
    view.PressKey(key::Tab);
    view.PushAction([&] { EXPECT_TRUE(box.AllSelected()); });
    view.TypeText("02127");
    view.PressKey(key::Tab);
    view.PushAction([&] { EXPECT_FALSE(memo.AllSelected()); });  // a multi-line box: nothing
    view.TypeText("!");
    Run();
    EXPECT_EQ(box.Text(), "02127");
    EXPECT_EQ(memo.Text(), "!hello");
}

TEST_F(ControlTest, TypingRunsChangeAndKeepsTheCursorAfterTheCharacter) {
    view.TypeText("ab");
    Run();
    EXPECT_EQ(changes, (std::vector<std::string>{"a", "ab"}));
    EXPECT_EQ(box.CursorPos(), 2u);
}

TEST_F(ControlTest, KeyDownSeesCodeAndShiftAndZeroDiscardsTheKey) {
    std::vector<std::pair<int, int>> seen;
    box.KeyDown = [&](int& code, int& shift) {
        seen.emplace_back(code, shift);
        if (code == key::Home || code == 'X') code = 0;
    };
    box.SetText("hello");
    box.SetCursorPos(5);
    view.PressKey(key::Home, CtrlMask);
    view.TypeText("xy");
    view.PressKey(key::End, ShiftMask);
    Run();
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{
                        {key::Home, CtrlMask}, {'X', 0}, {'Y', 0}, {key::End, ShiftMask}}));
    EXPECT_EQ(box.Text(), "helloy");  // Home and "x" never reached the box
    EXPECT_EQ(box.CursorPos(), 6u);
}

TEST_F(ControlTest, KeyDownCanTurnAKeyIntoAnother) {
    box.SetText("abc");
    box.KeyDown = [](int& code, int&) {
        if (code == key::Down) code = key::Home;
    };
    box.SetCursorPos(2);
    view.PressKey(key::Down);
    Run();
    EXPECT_EQ(box.CursorPos(), 0u);
}

TEST_F(ControlTest, PunctuationIsNeverTakenForANavigationKey) {
    int codes = 0;
    box.KeyDown = [&](int& code, int&) { codes += code; };
    view.TypeText("!\"#$%&'(");  // characters 33 to 40
    Run();
    EXPECT_EQ(codes, 0);
    EXPECT_EQ(box.Text(), "!\"#$%&'(");
}

struct EditCase {
    const char* name;
    std::string text;
    std::size_t cursor;
    std::vector<Event> keys;
    std::string expectText;
    std::size_t expectCursor;
};

class EditTest : public ControlTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditTest, EditsTheBox) {
    const EditCase& c = GetParam();
    Control& target = c.text.find("\r\n") != std::string::npos || c.name[0] == 'm' ? memo : box;
    target.SetFocus();
    target.SetText(c.text);
    target.SetCursorPos(c.cursor);
    for (const Event& e : c.keys) view.Push(e);
    Run();
    EXPECT_EQ(target.Text(), c.expectText);
    EXPECT_EQ(target.CursorPos(), c.expectCursor);
}

// Multi-line cases start with "m"; the memo box shows 10 characters a line, 4 lines.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditTest,
    ::testing::Values(
        EditCase{"insert", "ac", 1, {CharEvent(U'b')}, "abc", 2},
        EditCase{"utf8",
                 "aé",
                 2,
                 {CharEvent(U'ü'), KeyEvent(key::Left), KeyEvent(key::Backspace)},
                 "aü",
                 1},
        EditCase{"backspaceAtStart", "ab", 0, {KeyEvent(key::Backspace)}, "ab", 0},
        EditCase{"delete", "abc", 1, {KeyEvent(key::Delete)}, "ac", 1},
        EditCase{"deleteAtEnd", "abc", 3, {KeyEvent(key::Delete)}, "abc", 3},
        EditCase{"homeEnd", "abc", 1, {KeyEvent(key::End)}, "abc", 3},
        EditCase{"rightStopsAtEnd", "ab", 2, {KeyEvent(key::Right)}, "ab", 2},
        EditCase{"overwrite",
                 "abc",
                 0,
                 {KeyEvent(key::Insert), CharEvent(U'X'), KeyEvent(key::Insert), CharEvent(U'Y')},
                 "XYbc",
                 2},
        EditCase{"enterInOneLineBox", "ab", 2, {KeyEvent(key::Enter)}, "ab", 2},
        EditCase{"mEnterInsertsCrLf", "ab", 1, {KeyEvent(key::Enter)}, "a\r\nb", 3},
        EditCase{"mBackspaceJoinsLines", "a\r\nb", 3, {KeyEvent(key::Backspace)}, "ab", 1},
        EditCase{"mDeleteJoinsLines", "a\r\nb", 1, {KeyEvent(key::Delete)}, "ab", 1},
        EditCase{
            "mEndOfAWrappedLine", "aaaa bbbb cccc", 1, {KeyEvent(key::End)}, "aaaa bbbb cccc", 9},
        EditCase{"mCtrlEndOfTheText", "ab\r\ncd", 0, {KeyEvent(key::End, CtrlMask)}, "ab\r\ncd", 6},
        EditCase{"mLeftSkipsTheLineBreak", "a\r\nb", 3, {KeyEvent(key::Left)}, "a\r\nb", 1},
        EditCase{"mDownKeepsTheColumn", "abc\r\nde", 2, {KeyEvent(key::Down)}, "abc\r\nde", 7},
        EditCase{"mUpFromSecondLine", "abc\r\ndefg", 8, {KeyEvent(key::Up)}, "abc\r\ndefg", 3},
        EditCase{"mHomeOfTheLine", "abc\r\ndefg", 8, {KeyEvent(key::Home)}, "abc\r\ndefg", 5},
        // "aaaa bbbb " wraps before "cccc": Down goes to the wrapped line.
        EditCase{"mDownIntoWrappedLine",
                 "aaaa bbbb cccc",
                 1,
                 {KeyEvent(key::Down)},
                 "aaaa bbbb cccc",
                 11},
        EditCase{"mPageDownMovesFourLines",
                 "1\r\n2\r\n3\r\n4\r\n5\r\n6",
                 0,
                 {KeyEvent(key::PageDown)},
                 "1\r\n2\r\n3\r\n4\r\n5\r\n6",
                 12}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

struct LimitCase {
    const char* name;
    std::string text;
    std::size_t cursor;
    std::vector<Event> keys;
    std::string expectText;
    int bells;
};

class LimitTest : public ControlTest, public ::testing::WithParamInterface<LimitCase> {};

// The memo box takes at most six characters as the text holds them (CR LF is two).
TEST_P(LimitTest, TypingBeyondTheLimitChangesNothingAndRingsTheBell) {
    const LimitCase& c = GetParam();
    memo.maxLength = 6;
    memo.SetFocus();
    memo.SetText(c.text);
    memo.SetCursorPos(c.cursor);
    for (const Event& e : c.keys) view.Push(e);
    Run();
    EXPECT_EQ(memo.Text(), c.expectText);
    EXPECT_EQ(view.Bells(), c.bells);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, LimitTest,
    ::testing::Values(
        LimitCase{"UpToTheLimit",
                  "abcd",
                  4,
                  {CharEvent(U'e'), CharEvent(U'f'), CharEvent(U'g')},
                  "abcdef",
                  1},
        LimitCase{"ALineBreakNeedsTwo", "abcde", 2, {KeyEvent(key::Enter)}, "abcde", 1},
        LimitCase{"ALineBreakThatFits", "abcd", 2, {KeyEvent(key::Enter)}, "ab\r\ncd", 0},
        LimitCase{"OverwritingAtTheLimit",
                  "abcdef",
                  0,
                  {KeyEvent(key::Insert), CharEvent(U'X'), KeyEvent(key::Insert)},
                  "Xbcdef",
                  0},
        LimitCase{"BackspaceMakesRoom",
                  "a\r\ncde",
                  3,
                  {KeyEvent(key::Backspace), CharEvent(U'b'), CharEvent(U'!')},
                  "ab!cde",
                  0},
        LimitCase{
            "AWideCharacterIsOne", "abcde", 5, {CharEvent(U'東'), CharEvent(U'x')}, "abcde東", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControlTest, APasteIsHandledWholeAndDrawnOnce) {
    memo.maxLength = 40;
    memo.SetFocus();
    const std::string text = "one line\nand another, which goes past the limit";
    const int before = view.Renders();
    view.Paste(text);
    Run();
    // One drawing while the program waits for the paste, one once all of it is handled.
    EXPECT_EQ(view.Renders() - before, 2);
    EXPECT_EQ(memo.Text(), "one line\r\nand another, which goes past t");
    EXPECT_EQ(view.Bells(), 8);        // one per character refused; a terminal rings once
    EXPECT_EQ(memo.FirstShown(), 2u);  // the cursor on the last of the six lines, four shown
    EXPECT_EQ(view.Screen().cursorRow, 9);

    memo.SetText("");
    const int typed = view.Renders();
    view.TypeText("abc");  // keys typed one by one: drawn after each
    Run();
    EXPECT_EQ(view.Renders() - typed, 4);
    EXPECT_EQ(memo.Text(), "abc");
}

TEST_F(ControlTest, TheMultiLineBoxScrollsToKeepTheCursorShown) {
    memo.SetFocus();
    std::string text;
    for (int i = 0; i < 10; ++i) text += std::to_string(i) + "\r\n";
    memo.SetText(text);
    for (int i = 0; i < 6; ++i) view.PressKey(key::Down);
    Run();
    EXPECT_EQ(memo.FirstShown(), 3u);  // line 6 is the last of four shown
    // Rows 1..6 of the form's inside: frame, lines 3 to 6, frame; the scroll bar at the right.
    EXPECT_EQ(view.TextAt(6, 3, 2), "3 ");
    EXPECT_EQ(view.TextAt(9, 3, 2), "6 ");
    EXPECT_EQ(view.TextAt(6, 13, 1), "▲");
    EXPECT_EQ(view.TextAt(9, 13, 1), "▼");
}

TEST_F(ControlTest, TheCursorStaysShownAfterALineThatFillsTheMultiLineBox) {
    memo.SetFocus();
    memo.SetText("abcdefghij\r\nk");  // ten characters: the whole width
    memo.SetCursorPos(10);
    view.Render(app);
    EXPECT_TRUE(view.Screen().cursorVisible);
    EXPECT_EQ(view.Screen().cursorRow, 6);
    EXPECT_EQ(view.Screen().cursorColumn, 13);  // just right of the text
}

TEST_F(ControlTest, AFullMemoWithControlCharactersAndMalformedBytesIsShownAndEdited) {
    const std::string pieces[] = {"word ",  "\x1b[2J", "\xff\xc3",          "\r\n",
                                  "\t\x07", "é",       std::string(25, 'x')};
    std::string text;
    for (std::size_t i = 0; base::utf8::Length(text) < 16384; ++i) text += pieces[i % 7];
    memo.SetFocus();
    memo.SetText(text);
    view.PressKey(key::End, CtrlMask);
    view.PressKey(key::Backspace);
    view.TypeText("Z");
    Run();
    std::u32string expect = base::utf8::DecodeAll(text);  // malformed bytes become U+FFFD
    expect.back() = U'Z';
    EXPECT_EQ(base::utf8::DecodeAll(memo.Text()), expect);
    EXPECT_TRUE(view.Screen().cursorVisible);
    EXPECT_EQ(view.TextAt(view.Screen().cursorRow, view.Screen().cursorColumn - 1, 1), "Z");
    for (const std::string& row : view.Rows())
        for (char32_t ch : base::utf8::DecodeAll(row))
            EXPECT_TRUE(ch >= 0x20 && ch != 0x7F && !(ch >= 0x80 && ch < 0xA0)) << int(ch);
    view.PressKey(key::Home, CtrlMask);
    view.PressKey(key::PageDown);
    Run();
    EXPECT_EQ(memo.FirstShown(), 1u);  // Page Down moved four lines and scrolled by one
}

TEST_F(ControlTest, AButtonIsPressedByEnterSpaceItsLetterAndTheMouse) {
    int clicks = 0;
    button.Click = [&] { ++clicks; };
    button.SetFocus();
    view.PressKey(key::Enter);
    view.PressKey(key::Space);
    view.PressKey('G');  // its access letter, as the button has the focus
    Run();
    box.SetFocus();
    view.PressKey('G');  // typed into the box
    view.PressKey('G', AltMask);
    view.Click(13, 7);  // the button's middle row (screen cells)
    Run();
    EXPECT_EQ(clicks, 5);
    EXPECT_EQ(box.Text(), "g");
}

TEST_F(ControlTest, AClickInATextBoxFocusesItAndPlacesTheCursor) {
    box.SetText("abcdef");
    button.SetFocus();
    view.Click(3, 6);  // the box's text row, fourth character
    Run();
    EXPECT_TRUE(box.HasFocus());
    EXPECT_EQ(box.CursorPos(), 3u);
}

// The box's text starts at screen row 3, column 3 (10 cells, the right frame at column 13);
// the memo's at row 6, column 3 (10 cells, the scroll bar at 13, the frame at 14).
TEST_F(ControlTest, WideAndZeroWidthCharactersTakeTheirCellsAndNeverMoveAFrame) {
    auto frameIntact = [&] {
        EXPECT_EQ(view.TextAt(2, 13, 1) + view.TextAt(3, 13, 1) + view.TextAt(4, 13, 1), "┐│┘");
        EXPECT_EQ(view.TextAt(6, 13, 2), "▲│");
        for (int row = 0; row < 25; ++row) EXPECT_EQ(base::TextCells(view.Row(row)), 80) << row;
    };
    // Fourteen cells in a box of ten: it scrolls in cells, the cursor stays inside.
    box.SetFocus();
    box.SetText("東東東東東東東");
    view.PressKey(key::End);
    Run();
    frameIntact();
    EXPECT_EQ(box.FirstShown(), 3u);
    EXPECT_EQ(view.TextAt(3, 3, 10), "東東東東  ");
    EXPECT_EQ(view.Screen().cursorRow, 3);
    EXPECT_EQ(view.Screen().cursorColumn, 3 + 8);
    view.Click(3, 3 + 3);  // the right half of the second shown character: before it
    Run();
    EXPECT_EQ(box.CursorPos(), 4u);

    // Combining marks and a zero-width space take no cell: dropped from the picture only.
    box.SetText("e\u0301\u0670x\u200By");
    Run();
    frameIntact();
    EXPECT_EQ(view.TextAt(3, 3, 4), "exy ");

    // The memo wraps at ten cells: five wide characters a line; the cursor in cells.
    memo.SetFocus();
    memo.SetText("東東東東東東");
    view.PressKey(key::End, CtrlMask);
    Run();
    frameIntact();
    EXPECT_EQ(view.TextAt(6, 3, 10), "東東東東東");
    EXPECT_EQ(view.TextAt(7, 3, 3), "東 ");
    EXPECT_EQ(view.Screen().cursorRow, 7);
    EXPECT_EQ(view.Screen().cursorColumn, 3 + 2);
    memo.SetText("abcdefghi東");  // a wide character where one cell is left: next line
    Run();
    EXPECT_EQ(view.TextAt(6, 3, 10), "abcdefghi ");
    EXPECT_EQ(view.TextAt(7, 3, 1), "東");
}

TEST_F(ControlTest, AOneLineBoxScrollsSidewaysWithTheCursor) {
    box.SetFocus();
    view.TypeText("abcdefghijklm");  // 13 characters in a box showing 10
    Run();
    EXPECT_EQ(box.FirstShown(), 4u);
    EXPECT_EQ(view.TextAt(3, 3, 10), "efghijklm ");
}

TEST_F(ControlTest, TypingOverASelectedLongTextShowsItFromTheStart) {
    button.SetFocus();
    box.SetText("abcdefghijklmnopqrst");  // 20 characters in a box showing 10
    view.PressKey(key::Tab);              // selects it all, the cursor at its end
    view.TypeText("xy");
    Run();
    EXPECT_EQ(box.Text(), "xy");
    EXPECT_EQ(box.FirstShown(), 0u);
    EXPECT_EQ(view.TextAt(3, 3, 10), "xy        ");
}

}  // namespace
}  // namespace screen
