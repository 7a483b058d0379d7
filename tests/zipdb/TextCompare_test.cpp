#include "zipdb/TextCompare.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zipdb {
namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

TEST(TextCompareTest, Cases) {
    struct Case {
        const char* name;
        std::string a, b;
        int expected;  // sign of CompareText(a, b)
    };
    const std::string a255(255, 'a');
    const std::vector<Case> cases = {
        {"small letters equal capitals with trailing spaces", "new york", "NEW YORK   ", 0},
        {"zip differs from zip+4", "10001", "10001-1234", -1},
        {"five digits equal five digits and spaces", "10001", "10001     ", 0},
        {"leading spaces count", " A", "A", -1},
        {"both empty", "", "   ", 0},
        {"shorter first", "AB", "ABC", -1},
        {"digits before letters", "9", "A", -1},
        {"ASCII punctuation after Z in code still before letters", "~", "a", -1},
        {"brackets before letters", "[", "A", -1},
        {"space before digits", " ", "0", -1},
        {"Latin-1 sign before letters", "\u00BF", "A", -1},
        {"accented letter equals its base letter", "Montréal", "MONTREAL", 0},
        {"accented capital equals small base letter", "ÉCOLE", "ecole", 0},
        {"accent does not move a letter", "é", "f", -1},
        {"Latin Extended-A folds", "Łódź", "LODZ", 0},
        {"sharp s is SS", "Straße", "STRASSE", 0},
        {"ligature AE", "Æsop", "AESOP", 0},
        {"ordinal indicator ranks as A", "\u00AA", "a", 0},
        {"letters beyond Latin after Latin letters", "\u03B1", "z", 1},
        {"multiplication sign is not a letter", "\u00D7", "A", -1},
        {"only 255 characters count", a255 + "x", a255 + "y", 0},
        {"the 255th character counts", std::string(254, 'a') + "x", std::string(254, 'a') + "y", -1},
        {"invalid byte after every valid character", "\xFF", "\u03B1", 1},
        {"identical prefix then differing multibyte letter", "caf\u00E9s", "caf\u00E8t", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(CompareText(c.a, c.b)), c.expected) << c.name;
        EXPECT_EQ(Sign(CompareText(c.b, c.a)), -c.expected) << c.name << " (reversed)";
    }
}

TEST(TextCompareTest, CutAt255CharactersCountsMultibyteCharacters) {
    std::string accented;
    for (int i = 0; i < 255; ++i) accented += "é";  // 510 bytes, 255 characters
    EXPECT_EQ(CompareText(accented + "x", std::string(255, 'E') + "y"), 0);
}

TEST(TextCompareTest, IsATotalOrderOnASample) {
    const std::vector<std::string> sample = {
        "", " ", "0", "9", "-", "A", "a", "á", "AB", "Ab ", "ÆON", "AEON", "B", "ß", "SS",
        "ST", "z", "Ω", "\xFF", "\xC3", "A\xC3", "10001", "10001-1234", "~", "\u00BF",
    };
    for (const auto& x : sample) {
        for (const auto& y : sample) {
            EXPECT_EQ(Sign(CompareText(x, y)), -Sign(CompareText(y, x))) << x << " / " << y;
            for (const auto& z : sample) {
                if (CompareText(x, y) <= 0 && CompareText(y, z) <= 0) {
                    EXPECT_LE(CompareText(x, z), 0) << x << " / " << y << " / " << z;
                }
            }
        }
    }
}

TEST(TextCompareTest, ExactComparisonCountsCase) {
    EXPECT_TRUE(TextEqual("Zip", "ZIP"));
    EXPECT_FALSE(ExactEqual("Zip", "ZIP"));
    EXPECT_TRUE(ExactEqual("ZIP", "ZIP"));
}

}  // namespace
}  // namespace zipdb
