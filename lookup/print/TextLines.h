#pragma once
// Text taken apart for printing: lines the way DOS text had them (CR LF, a lone CR and a
// lone LF each end a line), and fields without their blanks.

#include <string_view>

namespace print {

// The first line of `rest`, without its line end; `rest` goes on after the line end. A
// text without a line end is one line and leaves `rest` empty.
inline std::string_view TakeLine(std::string_view& rest) {
    const std::size_t end = rest.find_first_of("\r\n");
    const std::string_view line = rest.substr(0, end);
    if (end == std::string_view::npos) {
        rest = {};
    } else {
        const bool crLf = rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n';
        rest.remove_prefix(end + (crLf ? 2 : 1));
    }
    return line;
}

// The text without its leading and trailing spaces.
inline std::string_view TrimSpaces(std::string_view text) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return {};
    return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

}  // namespace print
