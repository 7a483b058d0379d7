#include "lookup/screen/TextLayout.h"

#include "base/CellWidth.h"

namespace screen {

int CharCells(char32_t ch) {
    if (ch >= 0x20 && ch < 0x7F) return 1;
    const int width = base::CellWidth(ch);
    return width < 0 ? 1 : width;
}

int TextCells(std::u32string_view text) {
    int cells = 0;
    for (char32_t ch : text) cells += CharCells(ch);
    return cells;
}

std::size_t CharAtCell(std::u32string_view text, std::size_t from, int cell) {
    int cells = 0;
    std::size_t i = from;
    for (; i < text.size(); ++i) {
        cells += CharCells(text[i]);
        if (cells > cell) break;
    }
    return i;
}

std::vector<TextLine> WrapText(const std::u32string& text, int columns) {
    const int width = columns < 1 ? 1 : columns;
    std::vector<TextLine> lines;
    std::size_t pos = 0;
    while (true) {
        std::size_t end = text.find(U"\r\n", pos);
        if (end == std::u32string::npos) end = text.size();
        // Cut the logical line [pos, end) into pieces of at most `width` cells, after a
        // space where there is one.
        while (true) {
            std::size_t fit = pos;  // [pos, fit) is what fits
            for (int cells = 0; fit < end; ++fit) {
                cells += CharCells(text[fit]);
                if (cells > width) break;
            }
            if (fit >= end) break;
            std::size_t cut = fit > pos ? fit : pos + 1;
            // The last space inside this piece only: searching further back would make a
            // long line without spaces cost the square of its length.
            std::size_t space = cut - 1;
            while (space > pos && text[space] != U' ') --space;
            if (space > pos) cut = space + 1;
            lines.push_back({pos, cut - pos, true});
            pos = cut;
        }
        lines.push_back({pos, end - pos, false});
        if (end == text.size()) break;
        pos = end + 2;
    }
    return lines;
}

std::size_t LineOf(const std::vector<TextLine>& lines, std::size_t cursor) {
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (cursor < lines[i + 1].start) return i;
    }
    return lines.size() - 1;
}

}  // namespace screen
