#pragma once
// How a text box lays out its text: the shown lines of a multi-line box (logical lines
// separated by CR LF, wrapped at spaces to the box's width) and the line of a cursor.
// The model scrolls and moves the cursor with it; the renderer draws with it.

#include <cstddef>
#include <string>
#include <vector>

namespace screen {

struct TextLine {
    std::size_t start = 0, length = 0;  // in characters; the CR LF ending a line is not counted
    bool wrapped = false;               // continues on the next line (no CR LF between)
};

// At least one line, also for the empty text.
std::vector<TextLine> WrapText(const std::u32string& text, int columns);
// The line holding the cursor: at a wrap the cursor belongs to the next line.
std::size_t LineOf(const std::vector<TextLine>& lines, std::size_t cursor);

}  // namespace screen
