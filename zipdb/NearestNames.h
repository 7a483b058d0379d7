#pragma once
// The names nearest to one that was not found, for a "did you mean" line: measured on the
// text comparison's weights (so case and accents do not count), by edit distance (a
// letter left out, added, changed or two swapped) and by the overlap of letter triples.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zipdb {

// At most `most` of `names` near `typed`, nearest first (fewest edits, then most triples
// shared, then in the comparison's order). A name counts as near when at most a third of
// its letters (at least one) need an edit, or when it shares at least two in five triples
// with `typed`. Names equal under the comparison are one name (the first spelling).
std::vector<std::string> NearestNames(std::string_view typed, const std::vector<std::string>& names,
                                      std::size_t most = 5);

}  // namespace zipdb
