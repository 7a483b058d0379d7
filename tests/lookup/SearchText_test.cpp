/*
 * Checks how search text is cut at its first comma and how each part is trimmed of blanks and put
 * in capitals, the same normalising being tried on single texts as well.
 */
#include "lookup/SearchText.h"

#include <gtest/gtest.h>

namespace {

TEST(SearchText, CutsAtTheFirstCommaAndNormalisesEachPart) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<lookup::CommaParts> parts;
    };
    using P = lookup::CommaParts;
    const Case cases[] = {
        {"plain", "saint joseph, mi", P{"SAINT JOSEPH", "MI"}},
        {"noBlank", "Saint Joseph,MI", P{"SAINT JOSEPH", "MI"}},
        {"blanksAround", " saint joseph , mi ", P{"SAINT JOSEPH", "MI"}},
        {"laterCommasStayInTheSecond", "a,b,c", P{"A", "B,C"}},
        {"emptyParts", ",", P{"", ""}},
        {"latin1Letters", "mayagüez, pr", P{"MAYAGÜEZ", "PR"}},
        {"noComma", "MI", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto parts = lookup::SplitAtComma(c.text);
        ASSERT_EQ(parts.has_value(), c.parts.has_value()) << c.name;
        // Both sides are empty here, as the assertion above found them alike; reading the parts of
        // an empty optional would be undefined.
        if (!parts) continue;
        EXPECT_EQ(parts->first, c.parts->first) << c.name;
        EXPECT_EQ(parts->second, c.parts->second) << c.name;
    }
    EXPECT_EQ(lookup::Normalised("  united  "), "UNITED");
    EXPECT_EQ(lookup::Normalised("   "), "");
    EXPECT_EQ(lookup::Normalised("\tmi"), "\tMI");  // only blanks are trimmed
}

}  // namespace
