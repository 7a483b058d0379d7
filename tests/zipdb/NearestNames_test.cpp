// The names suggested for one not found: near ones by edits or shared letter triples,
// nearest first, at most five, case and accents not counting.

#include "zipdb/NearestNames.h"

#include <gtest/gtest.h>

#include "zipdb/TextCompare.h"

namespace {

TEST(NearestNames, SuggestsTheNearOnesNearestFirst) {
    // Kalamazoo is listed twice, differing only in case. The first test case allows five names and
    // expects one, so equal names must be suggested once, in the spelling that comes first.
    const std::vector<std::string> michigan = {"Kalamazoo", "Kalkaska",     "Kaleva",   "Detroit",
                                               "Lansing",   "Saint Joseph", "KALAMAZOO"};
    struct Case {
        const char* name;
        std::string typed;
        std::vector<std::string> names;
        std::size_t most;
        std::vector<std::string> near;
    };
    // Saint Jo lacks four letters of Saint Joseph, so shared triples have to find it where edits
    // are many. Kalev is one letter short of Kaleva, and the limit of 1 keeps just that nearest
    // name.
    const Case cases[] = {
        {"letterLeftOut", "Kalamzoo", michigan, 5, {"Kalamazoo"}},
        {"lettersSwapped", "Detriot", michigan, 5, {"Detroit"}},
        {"caseAndAccentsDoNotCount", "lánsign", michigan, 5, {"Lansing"}},
        {"beginningSharesTriples", "Saint Jo", michigan, 5, {"Saint Joseph"}},
        {"nearestFirstAtMost", "Kalev", michigan, 1, {"Kaleva"}},
        {"nothingNear", "Zeeland", michigan, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zipdb::NearestNames(c.typed, c.names, c.most), c.near);
    }
}

TEST(TextStartsWith, ComparesTheBeginningAsTheComparisonDoes) {
    struct Case {
        const char* text;
        const char* prefix;
        bool starts;
    };
    // Blanks at the end of the prefix do not count, ü equals U, and ß equals SS, so STRASS ends
    // exactly after the ß of Straße.
    const Case cases[] = {
        {"Kalamazoo", "kal", true},   {"Mayagüez", "MAYAGU", true}, {"Kalamazoo", "", true},
        {"Kalamazoo", "kal  ", true}, {"Kal", "Kala", false},       {"Benton", "kal", false},
        {"Straße", "STRASS", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.prefix);
        EXPECT_EQ(zipdb::TextStartsWith(c.text, c.prefix), c.starts);
    }
}

}  // namespace
