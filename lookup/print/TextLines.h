#pragma once
// Text taken apart for printing: lines the way DOS text had them (CR LF, a lone CR and a
// lone LF each end a line).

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

}  // namespace print
