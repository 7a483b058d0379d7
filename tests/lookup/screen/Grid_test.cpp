/*
 * Checks what text becomes on the fixed grid of cells, first on a bare Grid and then through an
 * Application painting into a HeadlessView. A wide character owns two cells but appears once in
 * RowText, so substr offsets count bytes while widths are measured with TextCells. Whatever is
 * written, cut or overwritten, a row must still add up to Grid::Columns.
 */
#include "lookup/screen/Grid.h"

#include <gtest/gtest.h>

#include "base/CellWidth.h"
#include "base/Utf8.h"
#include "lookup/screen/Application.h"
#include "lookup/screen/HeadlessView.h"

namespace screen {
namespace {

TEST(GridTest, EachCharacterTakesItsCellsAndControlsArePlaceholders) {
    struct Case {
        const char* name;
        std::string text;
        int maxWidth;
        std::string shown;  // the row as a terminal shows it
        int cells;          // cells written
    } const cases[] = {
        {"plain", "Zürich", 80, "Zürich", 6},
        {"c0", std::string("a\x1b[2Jb\x07", 7), 80, "a·[2Jb·", 7},
        {"crlfAndTab", "a\r\n\tb", 80, "a···b", 5},
        {"del", "a\x7f", 80, "a·", 2},
        {"c1", "a\xc2\x9b", 80, "a·", 2},
        {"malformed", "a\xff\xfe", 80, "a��", 3},
        {"lineSeparator", "a\u2028b", 80, "a?b", 3},
        {"wide", "a東b", 80, "a東b", 4},
        {"emoji", "Zip⭐⌚⭐:", 80, "Zip⭐⌚⭐:", 10},
        {"combiningDropped", "e\u0301\u0670x", 80, "ex", 2},
        {"zeroWidthDropped", "a\u200b\ufeffb", 80, "ab", 2},
        {"wideWhereOneCellIsLeft", "ab東c", 3, "ab?", 3},
    };
    for (const Case& c : cases) {
        Grid grid;
        EXPECT_EQ(grid.Write(0, 0, c.text, 0, 7, c.maxWidth), c.cells) << c.name;
        EXPECT_EQ(grid.RowText(0).substr(0, c.shown.size()), c.shown) << c.name;
        EXPECT_EQ(base::TextCells(grid.RowText(0)), Grid::Columns) << c.name;
    }
    // Only one cell is left, so the wide character becomes "?". The 79 blanks before it are one
    // byte each, which makes byte offset 79 the last column.
    Grid edge;  // at the screen's last column
    EXPECT_EQ(edge.Write(0, 79, "東", 0, 7), 1);
    EXPECT_EQ(edge.RowText(0).substr(79), "?");
}

TEST(GridTest, OverwritingHalfAWideCharacterLeavesABlank) {
    Grid grid;
    grid.Write(0, 0, "東東東", 0, 7);
    // The three characters hold columns 0-1, 2-3 and 4-5. Writing at 1 orphans column 0, writing
    // at 4 orphans column 5, and both turn blank.
    grid.Put(0, 1, U'x', 0, 7);  // the right half of the first
    grid.Put(0, 4, U'y', 0, 7);  // the left half of the third
    EXPECT_EQ(grid.RowText(0).substr(0, std::string(" x東y ").size()), " x東y ");
    EXPECT_EQ(base::TextCells(grid.RowText(0)), Grid::Columns);
}

TEST(GridTest, AFillCutsOnlyTheWideCharactersAcrossItsEnds) {
    Grid grid;
    grid.Write(0, 0, "東東東東", 0, 7);
    // The rectangle is row, column, height, width: rows 0-1, columns 1-4. Columns 0 and 5 lose
    // their other halves and go blank but keep background 0; the character at 6-7 is untouched.
    grid.Fill({0, 1, 2, 4}, U'x', 3,
              7);  // from the right half of the first to the left of the third
    EXPECT_EQ(grid.RowText(0).substr(0, std::string(" xxxx 東").size()), " xxxx 東");
    EXPECT_EQ(grid.At(0, 0).back, 0);
    EXPECT_EQ(grid.At(0, 4).back, 3);
    EXPECT_EQ(grid.At(0, 5).back, 0);
    EXPECT_EQ(grid.RowText(1).substr(0, 6), " xxxx ");
    // Of rows -1 to 1 and columns 78 to 82 only rows 0-1, columns 78-79 remain; row 2 stays blank
    // because the rectangle is cut, not moved.
    grid.Fill({-1, 78, 3, 5}, U'y', 2, 7);  // clipped to the screen
    EXPECT_EQ(grid.RowText(0).substr(grid.RowText(0).size() - 2), "yy");
    EXPECT_EQ(grid.RowText(1).substr(grid.RowText(1).size() - 2), "yy");
    EXPECT_EQ(grid.At(2, 79).ch, U' ');
    EXPECT_EQ(base::TextCells(grid.RowText(0)), Grid::Columns);
}

TEST(GridTest, ControlCharactersInTheModelNeverReachTheScreen) {
    HeadlessView view;
    Application app{view};
    Form& form = app.AddForm("frmA", "Tit\x1ble", 0, 0, 10, 40);
    Control& label = form.AddControl("lblA", ControlKind::Label, 0, 0, 1, 10, 0);
    Control& box = form.AddControl("txtA", ControlKind::TextBox, 1, 0, 3, 12, 1);
    label.SetCaption("x\ty");
    // The literal is split because a hex escape takes every hex digit that follows, so the 2 would
    // become part of it.
    box.SetText(
        "1\x1b"
        "2\r\n3");
    form.Show();
    view.Render(app);
    for (const std::string& row : view.Rows())
        for (char32_t ch : base::utf8::DecodeAll(row))
            EXPECT_TRUE(ch >= 0x20 && ch != 0x7f) << int(ch);
    EXPECT_EQ(view.TextAt(1, 1, 3), "x·y");
    EXPECT_EQ(view.TextAt(3, 2, 6), "1·2··3");
    EXPECT_NE(view.Row(0).find("Tit·le"), std::string::npos);
}

TEST(GridTest, JoinedFramesMeetAndOtherFramesDrawOver) {
    Grid grid;
    grid.Frame({0, 0, 3, 5}, 0, 7, Grid::Line::Joined);
    // The frames overlap on row 2: at column 2 a bottom edge meets a top-left corner (┬), at
    // column 4 a bottom-right corner meets a top edge (┴).
    grid.Frame({2, 2, 3, 5}, 0, 7, Grid::Line::Joined);
    EXPECT_EQ(grid.RowText(2).substr(0, std::string("└─┬─┴─┐").size()), "└─┬─┴─┐");
    grid.Frame({0, 0, 3, 5}, 0, 7);
    EXPECT_EQ(grid.RowText(2).substr(0, std::string("└───┘─┐").size()), "└───┘─┐");
}

}  // namespace
}  // namespace screen
