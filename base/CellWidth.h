#pragma once
// How many terminal cells a character takes, the way the terminal (and ncursesw) counts
// them: the C library's wcwidth under a UTF-8 locale, whatever locale the program runs in.

#include <string_view>

namespace base {

// 1 for most characters, 2 for wide ones (CJK, most emoji), 0 for combining marks and
// other zero-width characters, -1 for control characters and code points the terminal
// cannot show (they need a placeholder).
int CellWidth(char32_t c);

// The cells a UTF-8 text takes, each character counted by CellWidth, a character of
// width -1 counted as one cell (the placeholder it is drawn as).
int TextCells(std::string_view utf8Text);

}  // namespace base
