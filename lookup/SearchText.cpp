/*
 * Prepares typed answers for searching: SplitAtComma cuts the raw text and passes each half
 * through Normalised, so "Berrien, mi" gives "BERRIEN" and "MI".
 */
#include "lookup/SearchText.h"

#include "base/Trim.h"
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
        // A malformed byte needs length 1 here: 0 would loop forever, more would drop bytes.
        i += c.length;
    }
    return std::string(base::TrimBlanks(upper));
}

std::optional<CommaParts> SplitAtComma(std::string_view text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    // With a trailing comma, comma + 1 equals the size, which substr accepts, giving an empty
    // second part.
    return CommaParts{Normalised(text.substr(0, comma)), Normalised(text.substr(comma + 1))};
}

}  // namespace lookup
