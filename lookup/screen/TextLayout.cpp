#include "lookup/screen/TextLayout.h"

namespace screen {

std::vector<TextLine> WrapText(const std::u32string& text, int columns) {
    const std::size_t width = columns < 1 ? 1 : static_cast<std::size_t>(columns);
    std::vector<TextLine> lines;
    std::size_t pos = 0;
    while (true) {
        std::size_t end = text.find(U"\r\n", pos);
        if (end == std::u32string::npos) end = text.size();
        // Cut the logical line [pos, end) into pieces of at most `width`, after a space
        // where there is one.
        while (end - pos > width) {
            std::size_t cut = pos + width;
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
