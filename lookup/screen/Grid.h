#pragma once
// The 80-by-25 text screen as cells of a character and two palette colours. The renderer
// draws the model into a grid once per event; the headless view keeps it for tests and the
// terminal view copies it to the terminal.

#include <array>
#include <string>
#include <string_view>

#include "lookup/screen/Layout.h"

namespace screen {

struct Cell {
    char32_t ch = U' ';
    unsigned char back = 0, fore = 7;  // text palette 0 to 15
    bool underline = false;            // access keys
};

class Grid {
public:
    static constexpr int Rows = ScreenRows, Columns = ScreenColumns;

    Cell& At(int row, int column) { return cells_[row * Columns + column]; }
    const Cell& At(int row, int column) const { return cells_[row * Columns + column]; }
    void Clear(int back, int fore);
    void Fill(const Rect& rect, char32_t ch, int back, int fore);
    // Writes the characters in turn from (row, column), clipped to the screen and to
    // `maxWidth` cells when given. Characters that must not reach a terminal become
    // placeholders (see Shown).
    void Write(int row, int column, std::u32string_view text, int back, int fore,
               int maxWidth = Columns);
    void Write(int row, int column, std::string_view utf8, int back, int fore,
               int maxWidth = Columns);
    // A frame of box-drawing lines. Joined: where it meets lines already drawn (text boxes
    // sharing a frame row) the lines join; Single and Double draw over what is there.
    enum class Line { Single, Joined, Double };
    void Frame(const Rect& rect, int back, int fore, Line line = Line::Single);
    void Put(int row, int column, char32_t ch, int back, int fore);

    // The terminal cursor: shown in a focused text box.
    int cursorRow = 0, cursorColumn = 0;
    bool cursorVisible = false;
    bool cursorOverwrite = false;  // typing replaces the character under the cursor

    std::string RowText(int row) const;  // UTF-8

private:
    std::array<Cell, Rows * Columns> cells_{};
};

// What a character looks like on the screen: control characters (C0, DEL, C1) become a
// middle dot, and characters that do not take exactly one cell (combining marks, wide
// East Asian characters, unassigned ranges) become "?", so that the grid's cells and the
// terminal's always line up.
char32_t Shown(char32_t ch);

}  // namespace screen
