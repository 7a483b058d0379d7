/*
 * Drives a ListBox through an Application and a HeadlessView: a test sets rows and queues keys,
 * clicks, wheel turns or actions, Run handles them, and the checks then read the painted cells,
 * the current and top rows and the recorded callbacks. Input has to be queued before Run, as the
 * assertions come after it returns. The current row and the top row are separate state: keys move
 * the first and pull the second along, while the wheel and the scroll bar move only the second.
 */
#include "lookup/screen/ListBox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lookup/screen/Application.h"
#include "lookup/screen/HeadlessView.h"

namespace screen {
namespace {

// Rows "00000 City 0 0.0", ... counting how often a row is asked for.
struct CountingRows : ListRows {
    std::size_t count;
    // Mutable because Cells is const and still has to count its calls.
    mutable std::size_t asked = 0;
    explicit CountingRows(std::size_t n) : count(n) {}
    std::size_t Count() const override { return count; }
    std::vector<std::string> Cells(std::size_t row) const override {
        ++asked;
        std::string zip = std::to_string(row);
        // Pads to five digits, 12 giving "00012"; the min keeps the unsigned subtraction from
        // wrapping when the number is longer. The last cell has one decimal, 12 giving "1.2".
        return {std::string(5 - std::min<std::size_t>(5, zip.size()), '0') + zip,
                "City " + std::to_string(row),
                std::to_string(row / 10) + "." + std::to_string(row % 10)};
    }
};

// Cells given as they stand.
struct FixedRows : ListRows {
    std::vector<std::vector<std::string>> rows;
    std::size_t Count() const override { return rows.size(); }
    std::vector<std::string> Cells(std::size_t row) const override { return rows.at(row); }
};

// A window with a framed list of three columns and a scroll bar. On the screen: the frame at
// rows 3 and 14, the heads at row 4, the line under them at row 5, eight rows from row 6 to
// 13, text from column 3 (37 cells) and the scroll bar at column 40.
constexpr int FirstRow = 6, Shown = 8, TextLeft = 3, BarColumn = 40;

// Members are initialised in the order they are declared, and it matters here: app is built from
// view, form comes from app, and list and button come from form. The rows exist before the
// constructor body hands them to the list.
struct ListBoxTest : ::testing::Test {
    HeadlessView view;
    Application app{view};
    Form& form = app.AddForm("frmList", "List", 1, 1, 20, 60);
    ListBox& list = form.AddListBox("lstRows", 1, 0, 12, 40, 0);
    Control& button = form.AddControl("cmdClose", ControlKind::CommandButton, 14, 0, 3, 12, 1);
    std::shared_ptr<CountingRows> rows = std::make_shared<CountingRows>(100);
    std::vector<std::string> events;

    ListBoxTest() {
        list.columns = {{"Zip", 5, false}, {"City", 20, false}, {"Miles", 6, true}};
        list.scrollBar = true;
        list.backColor = 7;
        list.foreColor = 0;
        list.SetRows(rows);
        list.Click = [this] { events.push_back("click " + std::to_string(list.CurrentRow())); };
        list.Choose = [this] { events.push_back("choose " + std::to_string(list.CurrentRow())); };
        form.Show();
    }
    void Run() { app.Run(form); }
    // The row shown at screen row FirstRow + i, its text cells.
    std::string RowText(int i) const { return view.TextAt(FirstRow + i, TextLeft, 37); }
};

TEST_F(ListBoxTest, ThousandsOfRowsOpenAtOnceAskingOnlyForTheRowsShown) {
    auto many = std::make_shared<CountingRows>(3000);
    list.SetRows(many);
    // End makes row 2999 current with 2992 on top; PageUp takes both back by eight, to 2991 and
    // 2984, which puts the current row on the last shown line.
    view.PressKey(key::End);
    view.PressKey(key::PageUp);
    Run();
    // Each paint asks for the eight shown rows, whatever the length of the list.
    EXPECT_EQ(view.Renders(), 3);
    // One paint on opening and one after each key make three, so 24 requests.
    EXPECT_EQ(many->asked, 3u * Shown);
    EXPECT_EQ(list.CurrentRow(), 2991u);
    EXPECT_EQ(RowText(7).substr(0, 16), "02991 City 2991 ");
}

TEST_F(ListBoxTest, DrawsHeadsColumnsTheCurrentRowReversedAndTheScrollBar) {
    view.PressKey(key::Down);
    Run();
    // Widths 5, 20 and 6 with a blank between columns make 33 cells; the third column is
    // right-aligned, its head included.
    EXPECT_EQ(view.TextAt(4, TextLeft, 33), "Zip   City                  Miles");
    EXPECT_EQ(
        view.TextAt(5, 2, 40), "├" + [] {
            std::string line;
            for (int i = 0; i < 37; ++i) line += "─";
            return line;
        }() + "─┤");
    EXPECT_EQ(RowText(0).substr(0, 33), "00000 City 0                  0.0");
    EXPECT_EQ(RowText(1).substr(0, 33), "00001 City 1                  0.1");
    // The current row, and only it, in the list's colours reversed, across the row.
    for (int column : {TextLeft, TextLeft + 36}) {
        EXPECT_EQ(view.BackColorAt(FirstRow + 1, column), 0);
        EXPECT_EQ(view.ForeColorAt(FirstRow + 1, column), 7);
        EXPECT_EQ(view.BackColorAt(FirstRow, column), 7);
    }
    EXPECT_EQ(view.TextAt(FirstRow, BarColumn, 1), "▲");
    EXPECT_EQ(view.TextAt(FirstRow + 1, BarColumn, 1), "█");
    EXPECT_EQ(view.TextAt(FirstRow + Shown - 1, BarColumn, 1), "▼");
}

TEST_F(ListBoxTest, RowTextIsSafeTakesItsCellWidthAndIsCutBetweenCharacters) {
    auto fixed = std::make_shared<FixedRows>();
    // The second cell needs 23 cells and its column has 20: the a and nine wide characters fill
    // 19, and the tenth would need two, so it becomes "?". The first literal is split so that the
    // b is not read as part of the hex escape.
    fixed->rows = {{"a\x01"
                    "b",
                    "a東京東京東京東京東京東", "12345678"},
                   {"\xff", "Zürich\tZH", ""},
                   {"1"}};  // fewer cells than columns
    list.SetRows(fixed);
    Run();
    // A control character shows as a middle dot; a wide character that would cross the
    // column's end is a one-cell "?", and the next column stands where it always does.
    EXPECT_EQ(RowText(0), "a·b   a東京東京東京東京東? 123456    ");
    EXPECT_EQ(view.TextAt(FirstRow + 1, TextLeft, 15), "\xEF\xBF\xBD     Zürich·ZH");
    EXPECT_EQ(view.TextAt(FirstRow + 2, TextLeft, 8), "1       ");
}

TEST_F(ListBoxTest, AListWithoutColumnsShowsOneTextARowWithoutAHead) {
    auto fixed = std::make_shared<FixedRows>();
    fixed->rows = {{"first line"}, {std::string(50, 'x')}};
    // Without columns the head and the line under it go, so rows start at screen row 4, not 6. The
    // 50 characters are cut at 37, and the cell after them belongs to the scroll bar.
    list.columns.clear();
    list.SetRows(fixed);
    Run();
    EXPECT_FALSE(list.HasHead());
    EXPECT_EQ(view.TextAt(4, TextLeft, 12), "first line  ");
    EXPECT_EQ(view.TextAt(5, TextLeft, 38), std::string(37, 'x') + "█");
}

struct MoveCase {
    const char* name;
    std::size_t count;
    std::size_t startRow;  // made current before the events
    std::vector<Event> events;
    std::size_t current, top;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class ListMoveTest : public ListBoxTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(ListMoveTest, MovesTheCurrentRowAndScrolls) {
    const MoveCase& c = GetParam();
    list.SetRows(std::make_shared<CountingRows>(c.count));
    list.SetCurrentRow(c.startRow);
    for (const Event& e : c.events) view.Push(e);
    Run();
    EXPECT_EQ(list.CurrentRow(), c.current);
    EXPECT_EQ(list.TopRow(), c.top);
    // Moving and scrolling raise neither Click nor Choose, even for a click on the scroll bar or
    // Enter in an empty list.
    EXPECT_TRUE(events.empty());
}

const Event Wheel(int rows) { return WheelEvent(FirstRow + 2, TextLeft + 5, rows); }

// With eight of 100 rows shown the top can be at most 92. A single step scrolls only as far as
// needed: from 7, two Downs reach 9 with top 2. A page shifts both by eight, 3 and 0 becoming 11
// and 8, until an end stops it. After a wheel turn of 30 the current row 1 is above the view, and
// Down makes row 2 both current and top. On the bar, two down arrows and one up leave top 1.
INSTANTIATE_TEST_SUITE_P(
    Keys, ListMoveTest,
    ::testing::Values(
        MoveCase{"DownOne", 100, 0, {KeyEvent(key::Down)}, 1, 0},
        MoveCase{"DownPastTheLastShownScrollsOne",
                 100,
                 7,
                 {KeyEvent(key::Down), KeyEvent(key::Down)},
                 9,
                 2},
        MoveCase{"UpAtTheStartStays", 100, 0, {KeyEvent(key::Up)}, 0, 0},
        MoveCase{"DownAtTheEndStays", 100, 99, {KeyEvent(key::Down)}, 99, 92},
        MoveCase{"PageDownKeepsTheRowsPlace", 100, 3, {KeyEvent(key::PageDown)}, 11, 8},
        MoveCase{"PageDownAtTheEndGoesToTheLast", 100, 95, {KeyEvent(key::PageDown)}, 99, 92},
        MoveCase{"PageUpKeepsTheRowsPlace",
                 100,
                 3,
                 {KeyEvent(key::PageDown), KeyEvent(key::PageDown), KeyEvent(key::PageUp)},
                 11,
                 8},
        MoveCase{"PageUpAtTheStartGoesToTheFirst", 100, 2, {KeyEvent(key::PageUp)}, 0, 0},
        MoveCase{"End", 100, 40, {KeyEvent(key::End)}, 99, 92},
        MoveCase{"Home", 100, 40, {KeyEvent(key::Home)}, 0, 0},
        MoveCase{"CtrlEnd", 100, 0, {KeyEvent(key::End, CtrlMask)}, 99, 92},
        MoveCase{
            "AShortListNeverScrolls", 5, 0, {KeyEvent(key::End), KeyEvent(key::PageDown)}, 4, 0},
        MoveCase{"AnEmptyListTakesEveryKey",
                 0,
                 0,
                 {KeyEvent(key::Down), KeyEvent(key::End), KeyEvent(key::PageDown),
                  KeyEvent(key::Enter)},
                 0,
                 0},
        MoveCase{"TheWheelScrollsAndLeavesTheCurrentRow", 100, 1, {Wheel(3), Wheel(3)}, 1, 6},
        MoveCase{"AKeyAfterTheWheelBringsTheCurrentRowBack",
                 100,
                 1,
                 {Wheel(30), KeyEvent(key::Down)},
                 2,
                 2},
        MoveCase{"TheWheelStopsAtTheStart", 100, 0, {Wheel(-3)}, 0, 0},
        MoveCase{"TheWheelStopsAtTheEnd", 100, 0, {Wheel(300)}, 0, 92},
        MoveCase{"TheWheelElsewhereScrollsNothing", 100, 0, {WheelEvent(20, 50, 3)}, 0, 0},
        MoveCase{"TheScrollBarsArrows",
                 100,
                 0,
                 {MouseEvent(FirstRow + Shown - 1, BarColumn),
                  MouseEvent(FirstRow + Shown - 1, BarColumn), MouseEvent(FirstRow, BarColumn)},
                 0,
                 1},
        MoveCase{"TheScrollBarsTrackBelowTheThumb",
                 100,
                 0,
                 {MouseEvent(FirstRow + Shown - 2, BarColumn)},
                 0,
                 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListBoxTest, AClickSelectsARowAndADoubleClickOrEnterChoosesIt) {
    // The top becomes 10 while row 0 stays current, so the clicks show that a row is counted from
    // the top row: the third line is row 12. One double-click event raises Click and then Choose,
    // while Enter raises only Choose.
    view.PushAction([&] { list.ScrollBy(10); });
    view.Click(FirstRow + 2, TextLeft + 20);              // row 12
    view.Push(DoubleClickEvent(FirstRow + 4, TextLeft));  // row 14
    view.PressKey(key::Down);
    view.PressKey(key::Enter);
    view.Click(4, TextLeft);                  // the heads: nothing
    view.Click(FirstRow + 3, BarColumn + 1);  // the frame: nothing
    Run();
    EXPECT_EQ(events, (std::vector<std::string>{"click 12", "click 14", "choose 14", "choose 15"}));
    EXPECT_TRUE(list.HasFocus());
}

TEST_F(ListBoxTest, AClickBelowTheLastRowSelectsNothing) {
    list.SetRows(std::make_shared<CountingRows>(3));
    // Three rows fill the first three lines, so the sixth is inside the list but on no row.
    view.Click(FirstRow + 5, TextLeft);
    Run();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(list.CurrentRow(), 0u);
}

// Escape and every other key the list has no use for are the program's, through KeyDown,
// as Change tells it where the current row went.
TEST_F(ListBoxTest, KeysTheListDoesNotUseReachTheProgramAndChangeFollowsTheCurrentRow) {
    std::vector<int> seen;
    // Called for the arrows too, although the list uses them; the second Up moves nothing, so it
    // arrives here but raises no Change.
    list.KeyDown = [&](int& code, int&) {
        seen.push_back(code);
        if (code == key::Escape) form.Hide();
    };
    list.Change = [&] { events.push_back("change " + std::to_string(list.CurrentRow())); };
    view.PressKey(key::Down);
    view.PressKey(key::Up);
    view.PressKey(key::Up);  // already on the first row: no change
    view.PressKey(key::Escape);
    Run();
    EXPECT_EQ(seen, (std::vector<int>{key::Down, key::Up, key::Up, key::Escape}));
    EXPECT_EQ(events, (std::vector<std::string>{"change 1", "change 0"}));
    EXPECT_FALSE(form.Visible());
}

TEST_F(ListBoxTest, TabMovesTheFocusOnAndBack) {
    view.PressKey(key::Tab);
    // Queued between the two Tabs, since the focus in between can be seen only while Run is going.
    // With two controls the second Tab wraps round to the list.
    view.PushAction([&] { EXPECT_TRUE(button.HasFocus()); });
    view.PressKey(key::Tab);
    Run();
    EXPECT_TRUE(list.HasFocus());
}

}  // namespace
}  // namespace screen
