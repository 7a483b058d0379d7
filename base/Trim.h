#pragma once
// Texts without their leading or trailing blanks (the space character only: tabs and line
// ends are text). Fixed-width fields are filled up with blanks, so most texts that are
// trimmed end in many of them.

#include <cstdint>
#include <cstring>
#include <string_view>

namespace base {

inline std::string_view TrimTrailingBlanks(std::string_view text) {
    // Eight blanks at a time first: a field is mostly the blanks that fill it up. A blank
    // byte is never part of a UTF-8 character, so a cut never splits one.
    std::size_t n = text.size();
    for (std::uint64_t word; n >= 8; n -= 8) {
        std::memcpy(&word, text.data() + n - 8, 8);
        if (word != 0x2020202020202020) break;
    }
    while (n > 0 && text[n - 1] == ' ') --n;
    return text.substr(0, n);
}

inline std::string_view TrimLeadingBlanks(std::string_view text) {
    const std::size_t start = text.find_first_not_of(' ');
    return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

inline std::string_view TrimBlanks(std::string_view text) {
    return TrimLeadingBlanks(TrimTrailingBlanks(text));
}

}  // namespace base
