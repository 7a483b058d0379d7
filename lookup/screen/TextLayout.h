#pragma once
// How text takes the screen's cells, and how a text box lays out its text: the cells of a
// character as drawn, the shown lines of a multi-line box (logical lines separated by CR LF,
// wrapped at spaces to the box's width in cells) and the line of a cursor. The model
// scrolls and moves the cursor with it; the renderer draws with it; both count cells alike.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace screen {

// The cells a character takes as drawn: base::CellWidth, with control characters and
// characters the terminal cannot show taking the one cell of their placeholder. 2 for a
// wide character, 0 for a zero-width one (a combining mark, a format character).
int CharCells(char32_t ch);
int TextCells(std::u32string_view text);
// The index of the character that covers cell `cell` (counted from 0) of the text drawn
// from index `from`; text.size() when the text ends before that cell.
std::size_t CharAtCell(std::u32string_view text, std::size_t from, int cell);

struct TextLine {
    std::size_t start = 0, length = 0;  // in characters; the CR LF ending a line is not counted
    bool wrapped = false;               // continues on the next line (no CR LF between)
};

// At least one line, also for the empty text. Each line takes at most `columns` cells (a
// character wider than that stands alone on its line).
std::vector<TextLine> WrapText(const std::u32string& text, int columns);
// The line holding the cursor: at a wrap the cursor belongs to the next line.
std::size_t LineOf(const std::vector<TextLine>& lines, std::size_t cursor);

}  // namespace screen
