#include "lookup/SearchText.h"

#include "base/Utf8.h"

namespace lookup {

std::string Normalised(std::string_view text) {
    std::string upper;
    upper.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const base::utf8::Char c = base::utf8::Decode(text, i);
        if (c.valid) {
            base::utf8::Append(upper, base::utf8::UpperLatin1(c.codePoint));
        } else {
            upper.push_back(text[i]);  // a malformed byte stays as it was
        }
        i += c.length;
    }
    const std::size_t end = upper.find_last_not_of(' ');
    if (end == std::string::npos) return {};
    upper.erase(end + 1);
    return upper.substr(upper.find_first_not_of(' '));
}

std::optional<CommaParts> SplitAtComma(std::string_view text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    return CommaParts{Normalised(text.substr(0, comma)), Normalised(text.substr(comma + 1))};
}

}  // namespace lookup
