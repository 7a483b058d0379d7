#pragma once
// Reading frmMain's boxes off a real terminal's screen (tmux rows, UTF-8: the frames are not
// ASCII), for the end-to-end tests of qrx.

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/lookup/Fixture.h"
#include "tests/support/Tmux.h"

namespace lookuptest {

// Screen cells on an 80-by-25 terminal: frmMain's inside starts at row 3, column 8; a text
// box's text starts one cell inside its frame.
struct Cell {
    int row, column;
    std::size_t length;  // the cells inside the frame
};
constexpr Cell kCity{3 + 0 + 1, 8 + 15 + 1, 26};
constexpr Cell kPlace{3 + 2 + 1, 8 + 15 + 1, 34};
constexpr Cell kZip{3 + 6 + 1, 8 + 15 + 1, 10};
constexpr Cell kTax{3 + 11 + 1, 8 + 15 + 1, 46};
constexpr Cell kNotes{3 + 13 + 1, 8 + 15 + 1, 46};
constexpr Cell kStatus{3 + 0 + 1, 8 + 52 + 1, 10};
constexpr Cell kIndex{3 + 3, 8 + 52, 12};
constexpr Cell kNext{3 + 17, 8 + 52, 1};  // middle of cmdNext

// The text of a cell's `length` cells, trailing blanks dropped, on a screen whose 80-by-25
// window is moved by `dRow` rows and `dColumn` columns (a larger terminal centres it).
inline std::string TextAt(const std::vector<std::string>& screen, Cell c, int dRow = 0,
                          int dColumn = 0) {
    const std::size_t length = c.length;
    std::size_t row = c.row + dRow;
    if (row >= screen.size()) return "";
    const std::string& text = screen[row];
    std::size_t column = 0, i = 0, start = std::string::npos;
    auto atCellStart = [&] { return i >= text.size() || (text[i] & 0xC0) != 0x80; };
    for (; i <= text.size(); ++i) {
        if (!atCellStart()) continue;
        if (column == std::size_t(c.column + dColumn)) start = i;
        if (column == std::size_t(c.column + dColumn) + length || i == text.size()) break;
        ++column;
    }
    if (start == std::string::npos) return "";
    return TrimRight(text.substr(start, i - start));
}

// Waits until the cell shows `text` ("" for an empty cell); false after ten seconds.
inline bool WaitCell(const testsupport::TmuxSession& session, Cell c, const std::string& text,
                     int dRow = 0, int dColumn = 0) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
        if (TextAt(session.Screen(), c, dRow, dColumn) == text) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

}  // namespace lookuptest
