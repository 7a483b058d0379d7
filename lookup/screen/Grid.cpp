#include "lookup/screen/Grid.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/CellWidth.h"
#include "base/Utf8.h"
#include "lookup/screen/TextLayout.h"

namespace screen {

namespace {

// Single box-drawing lines as the directions they reach, so that frames can join.
constexpr int Up = 1, Right = 2, Down = 4, Left = 8;
constexpr char32_t singleLines[16] = {0, 0,    0,    U'└', 0,    U'│', U'┌', U'├',
                                      0, U'┘', U'─', U'┴', U'┐', U'┤', U'┬', U'┼'};

// The lines of a single box-drawing character (0 for any other character), from a table of
// the block they are in: a joined frame asks it for each of its cells.
int LinesOf(char32_t ch) {
    static const auto lines = [] {
        std::array<unsigned char, 0x40> all{};
        for (int bits = 0; bits < 16; ++bits)
            if (singleLines[bits] != 0)
                all[singleLines[bits] - 0x2500] = static_cast<unsigned char>(bits);
        return all;
    }();
    return ch >= 0x2500 && ch < 0x2540 ? lines[ch - 0x2500] : 0;
}

}  // namespace

// A frame character as drawn and the cells it takes, worked out once: a frame is drawn on
// every event, and Shown and CharCells for each of its cells would cost more than the rest
// of the frame.
struct Grid::Stroke {
    char32_t ch;
    int cells;
    static Stroke Of(char32_t ch) {
        const char32_t shown = Shown(ch);
        return {shown, CharCells(shown)};
    }
};

char32_t Shown(char32_t ch) {
    if (ch >= 0x20 && ch < 0x7F) return ch;
    if (ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch < 0xA0)) return U'·';
    if (ch == 0xAD) return U'-';  // soft hyphen: invisible on most terminals
    if (base::CellWidth(ch) < 0) return U'?';
    return ch;
}

Grid::RowSet Grid::RowsOf(int top, int height) {
    const int from = std::max(top, 0), to = std::min(top + height, Rows);
    if (from >= to) return 0;
    return ((RowSet{1} << (to - from)) - 1) << from;
}

namespace {

// Cells from `first`, `count` of them, made `cell`. A cell is eight bytes without padding:
// stored as one word each, which the compiler turns into wide stores.
void FillCells(Cell* first, int count, const Cell& cell) {
    static_assert(sizeof(Cell) == sizeof(std::uint64_t));
    std::uint64_t word;
    std::memcpy(&word, &cell, sizeof word);
    for (int i = 0; i < count; ++i) std::memcpy(static_cast<void*>(first + i), &word, sizeof word);
}

}  // namespace

void Grid::Clear(int back, int fore) {
    const Cell blank{U' ', static_cast<unsigned char>(back), static_cast<unsigned char>(fore),
                     false};
    for (int r = 0; r < Rows; ++r)
        if (RowOpen(r)) FillCells(&At(r, 0), Columns, blank);
    cursorVisible = false;
}

void Grid::Unpair(int row, int column) {
    Cell& cell = At(row, column);
    if (cell.ch == WideRest) {
        if (column > 0) At(row, column - 1).ch = U' ';
    } else if (column + 1 < Columns && At(row, column + 1).ch == WideRest) {
        At(row, column + 1).ch = U' ';
    }
}

void Grid::Put(int row, int column, char32_t ch, int back, int fore) {
    ch = Shown(ch);
    Place(row, column, ch, CharCells(ch), back, fore);
}

void Grid::Place(int row, int column, char32_t ch, int cells, int back, int fore) {
    if (!RowOpen(row) || column < 0 || column >= Columns || cells == 0) return;
    if (cells == 2 && column + 1 >= Columns) ch = U'?', cells = 1;
    const Cell drawn{ch, static_cast<unsigned char>(back & 15),
                     static_cast<unsigned char>(fore & 15), false};
    Unpair(row, column);
    At(row, column) = drawn;
    if (cells == 2) {
        Unpair(row, column + 1);
        Cell rest = drawn;
        rest.ch = WideRest;
        At(row, column + 1) = rest;
    }
}

void Grid::Fill(const Rect& rect, char32_t ch, int back, int fore) {
    const char32_t shown = Shown(ch);
    const int cells = CharCells(shown);
    if (cells != 1) {
        for (int r = rect.top; r < rect.top + rect.height; ++r)
            for (int c = rect.left; c < rect.left + rect.width; ++c)
                Place(r, c, shown, cells, back, fore);
        return;
    }
    // One cell each: only a wide character across either end of a row is cut in half;
    // every cell between is simply replaced (the renderer fills whole windows each event).
    const int top = std::max(rect.top, 0), bottom = std::min(rect.top + rect.height, Rows);
    const int left = std::max(rect.left, 0), right = std::min(rect.left + rect.width, Columns);
    if (left >= right) return;
    const Cell drawn{shown, static_cast<unsigned char>(back & 15),
                     static_cast<unsigned char>(fore & 15), false};
    for (int r = top; r < bottom; ++r) {
        if (!RowOpen(r)) continue;
        Unpair(r, left);
        Unpair(r, right - 1);
        FillCells(&At(r, left), right - left, drawn);
    }
}

int Grid::Write(int row, int column, std::u32string_view text, int back, int fore, int maxWidth) {
    if (!RowOpen(row)) return 0;
    if (column < Columns) maxWidth = std::min(maxWidth, Columns - column);
    int n = 0;
    for (char32_t ch : text) {
        const char32_t shown = Shown(ch);
        const int cells = CharCells(shown);
        if (cells == 0) continue;
        if (n + cells > maxWidth) {
            if (n < maxWidth) Place(row, column + n++, U'?', 1, back, fore);  // half a wide one
            break;
        }
        Place(row, column + n, shown, cells, back, fore);
        n += cells;
    }
    return n;
}

int Grid::Write(int row, int column, std::string_view text, int back, int fore, int maxWidth) {
    if (!RowOpen(row)) return 0;
    return Write(row, column, base::utf8::DecodeAll(text), back, fore, maxWidth);
}

void Grid::Frame(const Rect& rect, int back, int fore, Line line) {
    if (rect.height < 2 || rect.width < 2) return;
    const int top = rect.top, bottom = rect.top + rect.height - 1;
    const int left = rect.left, right = rect.left + rect.width - 1;
    auto put = [&](int r, int c, const Stroke& s) { Place(r, c, s.ch, s.cells, back, fore); };
    // The strokes between the corners of row r, each the one `strokeOf` gives for the
    // character there. Strokes of one cell (`narrow`) replace the cells between the ends as
    // Fill does (only a wide character across an end is cut); wider ones go one by one.
    auto across = [&](int r, bool narrow, auto strokeOf) {
        const int from = std::max(left + 1, 0), to = std::min(right, Columns);
        if (!RowOpen(r) || from >= to) return;
        if (!narrow) {
            for (int c = from; c < to; ++c) put(r, c, strokeOf(At(r, c).ch));
            return;
        }
        Unpair(r, from);
        Unpair(r, to - 1);
        for (int c = from; c < to; ++c) {
            Cell& cell = At(r, c);
            cell = Cell{strokeOf(cell.ch).ch, static_cast<unsigned char>(back & 15),
                        static_cast<unsigned char>(fore & 15), false};
        }
    };
    if (line == Line::Double) {
        static const Stroke horizontal = Stroke::Of(U'═'), down = Stroke::Of(U'║'),
                            topLeft = Stroke::Of(U'╔'), topRight = Stroke::Of(U'╗'),
                            bottomLeft = Stroke::Of(U'╚'), bottomRight = Stroke::Of(U'╝');
        auto same = [](char32_t) -> const Stroke& { return horizontal; };
        across(top, horizontal.cells == 1, same);
        across(bottom, horizontal.cells == 1, same);
        for (int r = top + 1; r < bottom; ++r) {
            if (!RowOpen(r)) continue;
            put(r, left, down);
            put(r, right, down);
        }
        put(top, left, topLeft);
        put(top, right, topRight);
        put(bottom, left, bottomLeft);
        put(bottom, right, bottomRight);
        return;
    }
    static const auto strokes = [] {
        std::array<Stroke, 16> all{};
        for (int bits = 0; bits < 16; ++bits) all[bits] = Stroke::Of(singleLines[bits]);
        return all;
    }();
    static const bool narrow = std::all_of(strokes.begin() + 1, strokes.end(),
                                           [](const Stroke& s) { return s.cells == 1; });
    // Joined: each cell gets the lines of this frame added to the lines already there.
    const bool joined = line == Line::Joined;
    auto join = [&](int r, int c, int bits) {
        if (!RowOpen(r) || c < 0 || c >= Columns) return;
        if (joined) bits |= LinesOf(At(r, c).ch);
        put(r, c, strokes[bits]);
    };
    auto horizontal = [&](char32_t ch) -> const Stroke& {
        return strokes[Left | Right | (joined ? LinesOf(ch) : 0)];
    };
    across(top, narrow, horizontal);
    across(bottom, narrow, horizontal);
    for (int r = top + 1; r < bottom; ++r) {
        join(r, left, Up | Down);
        join(r, right, Up | Down);
    }
    join(top, left, Right | Down);
    join(top, right, Left | Down);
    join(bottom, left, Right | Up);
    join(bottom, right, Left | Up);
}

std::string Grid::RowText(int row) const {
    std::u32string text;
    for (int c = 0; c < Columns; ++c)
        if (At(row, c).ch != WideRest) text.push_back(At(row, c).ch);
    return base::utf8::Encode(text);
}

}  // namespace screen
