#pragma once
// The 80-by-25 text screen as cells of a character and two palette colours. The renderer
// draws the model into a grid once per event; the headless view keeps it for tests and the
// terminal view copies it to the terminal.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "lookup/screen/Layout.h"

namespace screen {

// The right half of a character two cells wide: its cell holds this instead of a character.
// A wide character's cell is always followed by such a cell, and such a cell always
// follows a wide character.
constexpr char32_t WideRest = 0;

struct Cell {
    char32_t ch = U' ';                // as drawn (see Shown), or WideRest
    unsigned char back = 0, fore = 7;  // text palette 0 to 15
    bool underline = false;            // access keys
    // Fills what would be padding, so that rows of cells compare as bytes (memcmp).
    unsigned char spare = 0;
};
static_assert(std::has_unique_object_representations_v<Cell>);

class Grid {
public:
    static constexpr int Rows = ScreenRows, Columns = ScreenColumns;

    // The rows open to drawing, bit r for row r (all by default): Clear, Fill, Write, Frame
    // and Put leave the other rows as they are, so that a picture can be drawn again on a
    // few rows only. Every operation changes cells of its own rows only, so drawing the same
    // things in the same order gives an open row the same cells as a drawing of all rows.
    using RowSet = std::uint32_t;
    static_assert(Rows < 32);
    static constexpr RowSet AllRows = (RowSet{1} << Rows) - 1;
    // The rows from `top`, `height` of them, within the screen.
    static RowSet RowsOf(int top, int height);
    void OpenRows(RowSet rows) { openRows_ = rows & AllRows; }
    RowSet OpenRows() const { return openRows_; }
    bool RowOpen(int row) const { return row >= 0 && row < Rows && ((openRows_ >> row) & 1); }
    bool AnyOpen(int top, int height) const { return (RowsOf(top, height) & openRows_) != 0; }

    Cell& At(int row, int column) { return cells_[row * Columns + column]; }
    const Cell& At(int row, int column) const { return cells_[row * Columns + column]; }
    void Clear(int back, int fore);  // the open rows; the cursor hidden
    void Fill(const Rect& rect, char32_t ch, int back, int fore);
    // Writes the characters in turn from (row, column), clipped to the screen and to
    // `maxWidth` cells when given; returns the cells written. Characters take the cells
    // CharCells gives them: a wide one two (a one-cell placeholder where only one is
    // left), a zero-width one none (it is dropped, so nothing after it moves). Characters
    // that must not reach a terminal become placeholders (see Shown).
    int Write(int row, int column, std::u32string_view text, int back, int fore,
              int maxWidth = Columns);
    int Write(int row, int column, std::string_view utf8, int back, int fore,
              int maxWidth = Columns);
    // A frame of box-drawing lines. Joined: where it meets lines already drawn (text boxes
    // sharing a frame row) the lines join; Single and Double draw over what is there.
    enum class Line { Single, Joined, Double };
    void Frame(const Rect& rect, int back, int fore, Line line = Line::Single);
    // One character at a cell (two for a wide one); a wide character it cuts in half
    // leaves a blank.
    void Put(int row, int column, char32_t ch, int back, int fore);

    // The terminal cursor: shown in a focused text box.
    int cursorRow = 0, cursorColumn = 0;
    bool cursorVisible = false;
    bool cursorOverwrite = false;  // typing replaces the character under the cursor

    std::string RowText(int row) const;  // UTF-8, as a terminal shows the row

private:
    void Unpair(int row, int column);  // the cell is about to be overwritten
    // Put of a character already as shown (see Shown) that takes `cells` cells.
    void Place(int row, int column, char32_t ch, int cells, int back, int fore);
    struct Stroke;
    std::array<Cell, Rows * Columns> cells_{};
    RowSet openRows_ = AllRows;
};

// What a character looks like on the screen: control characters (C0, DEL, C1) become a
// middle dot and characters the terminal cannot show (unassigned, line and paragraph
// separators) "?", so that nothing but printable characters reaches the terminal and the
// grid's cells and the terminal's always line up.
char32_t Shown(char32_t ch);

}  // namespace screen
