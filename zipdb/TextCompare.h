#pragma once
// The table engine's text comparison, used for index order, seeks and every equality test
// on keys: the first 255 characters count, trailing spaces are ignored, case is ignored for
// ASCII and Latin-1 letters, accented Latin letters rank with their base letter, and letters
// rank after digits and punctuation. Texts are UTF-8.

#include <cstdint>
#include <string_view>
#include <vector>

namespace zipdb {

// Less than zero, zero or greater than zero.
int CompareText(std::string_view a, std::string_view b);
inline bool TextEqual(std::string_view a, std::string_view b) { return CompareText(a, b) == 0; }
// Whether `text` begins with `prefix` under the comparison (the prefix's trailing spaces do
// not count; an empty prefix begins every text). The texts that begin so are next to one
// another in the comparison's order.
bool TextStartsWith(std::string_view text, std::string_view prefix);
// The weights the comparison compares, in order: two texts are equal exactly when their
// weights are, so a distance between names can be measured on them.
std::vector<std::uint32_t> TextWeights(std::string_view text);
// Character by character, case counting.
inline bool ExactEqual(std::string_view a, std::string_view b) { return a == b; }

}  // namespace zipdb
