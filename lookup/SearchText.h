#pragma once
// What the searches and the listings do with a typed answer: two values on one line are cut
// at the first comma, and each is normalised (what happens without a comma is each
// command's own).

#include <optional>
#include <string>
#include <string_view>

namespace lookup {

// The text in capitals (ASCII and Latin-1 letters), then without trailing and then leading
// spaces.
std::string Normalised(std::string_view text);

struct CommaParts {
    std::string first;   // everything before the first comma, normalised
    std::string second;  // everything after it (later commas included), normalised
};
// The text cut at its first comma; nullopt when it holds none.
std::optional<CommaParts> SplitAtComma(std::string_view text);

}  // namespace lookup
