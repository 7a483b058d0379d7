#include "lookup/screen/Grid.h"

#include "base/Utf8.h"

namespace screen {

namespace {

// Single box-drawing lines as the directions they reach, so that frames can join.
constexpr int Up = 1, Right = 2, Down = 4, Left = 8;
constexpr char32_t singleLines[16] = {0, 0,    0,    U'└', 0,    U'│', U'┌', U'├',
                                      0, U'┘', U'─', U'┴', U'┐', U'┤', U'┬', U'┼'};

int LinesOf(char32_t ch) {
    for (int bits = 0; bits < 16; ++bits)
        if (singleLines[bits] != 0 && singleLines[bits] == ch) return bits;
    return 0;
}

struct Range {
    char32_t first, last;
};

// Characters that take no cell or two cells on a terminal.
constexpr Range notOneCell[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489},   {0x0591, 0x05C7},   {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x0E31, 0x0E3A}, {0x1100, 0x115F},   {0x1AB0, 0x1AFF},   {0x1DC0, 0x1DFF}, {0x200B, 0x200F},
    {0x2028, 0x202E}, {0x2060, 0x206F},   {0x20D0, 0x20FF},   {0x2E80, 0x303E}, {0x3041, 0x33FF},
    {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F}, {0xAC00, 0xD7A3},
    {0xD800, 0xDFFF}, {0xE000, 0xF8FF},   {0xF900, 0xFAFF},   {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
    {0xFE30, 0xFE4F}, {0xFEFF, 0xFEFF},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6}, {0xFFF0, 0xFFFC},
    {0xFFFE, 0xFFFF}, {0x1F000, 0x1FAFF}, {0x20000, 0x10FFFF}};

}  // namespace

char32_t Shown(char32_t ch) {
    if (ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch < 0xA0)) return U'·';
    if (ch == 0xAD) return U'-';  // soft hyphen: invisible on most terminals
    for (const Range& r : notOneCell)
        if (ch >= r.first && ch <= r.last) return U'?';
    return ch;
}

void Grid::Clear(int back, int fore) {
    for (Cell& c : cells_)
        c = Cell{U' ', static_cast<unsigned char>(back), static_cast<unsigned char>(fore), false};
    cursorVisible = false;
}

void Grid::Put(int row, int column, char32_t ch, int back, int fore) {
    if (row < 0 || row >= Rows || column < 0 || column >= Columns) return;
    At(row, column) = Cell{Shown(ch), static_cast<unsigned char>(back & 15),
                           static_cast<unsigned char>(fore & 15), false};
}

void Grid::Fill(const Rect& rect, char32_t ch, int back, int fore) {
    for (int r = rect.top; r < rect.top + rect.height; ++r)
        for (int c = rect.left; c < rect.left + rect.width; ++c) Put(r, c, ch, back, fore);
}

void Grid::Write(int row, int column, std::u32string_view text, int back, int fore, int maxWidth) {
    int n = 0;
    for (char32_t ch : text) {
        if (n >= maxWidth) break;
        Put(row, column + n, ch, back, fore);
        ++n;
    }
}

void Grid::Write(int row, int column, std::string_view text, int back, int fore, int maxWidth) {
    Write(row, column, base::utf8::DecodeAll(text), back, fore, maxWidth);
}

void Grid::Frame(const Rect& rect, int back, int fore, Line line) {
    if (rect.height < 2 || rect.width < 2) return;
    const int top = rect.top, bottom = rect.top + rect.height - 1;
    const int left = rect.left, right = rect.left + rect.width - 1;
    if (line == Line::Double) {
        for (int c = left + 1; c < right; ++c) {
            Put(top, c, U'═', back, fore);
            Put(bottom, c, U'═', back, fore);
        }
        for (int r = top + 1; r < bottom; ++r) {
            Put(r, left, U'║', back, fore);
            Put(r, right, U'║', back, fore);
        }
        Put(top, left, U'╔', back, fore);
        Put(top, right, U'╗', back, fore);
        Put(bottom, left, U'╚', back, fore);
        Put(bottom, right, U'╝', back, fore);
        return;
    }
    // Joined: each cell gets the lines of this frame added to the lines already there.
    auto join = [&](int r, int c, int bits) {
        if (r < 0 || r >= Rows || c < 0 || c >= Columns) return;
        if (line == Line::Joined) bits |= LinesOf(At(r, c).ch);
        Put(r, c, singleLines[bits], back, fore);
    };
    for (int c = left + 1; c < right; ++c) {
        join(top, c, Left | Right);
        join(bottom, c, Left | Right);
    }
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
    for (int c = 0; c < Columns; ++c) text.push_back(At(row, c).ch);
    return base::utf8::Encode(text);
}

}  // namespace screen
