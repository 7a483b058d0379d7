#pragma once
// The table engine's text comparison, used for index order, seeks and every equality test
// on keys: the first 255 characters count, trailing spaces are ignored, case is ignored for
// ASCII and Latin-1 letters, accented Latin letters rank with their base letter, and letters
// rank after digits and punctuation. Texts are UTF-8.

#include <string_view>

namespace zipdb {

// Less than zero, zero or greater than zero.
int CompareText(std::string_view a, std::string_view b);
inline bool TextEqual(std::string_view a, std::string_view b) { return CompareText(a, b) == 0; }
// Character by character, case counting.
inline bool ExactEqual(std::string_view a, std::string_view b) { return a == b; }

}  // namespace zipdb
