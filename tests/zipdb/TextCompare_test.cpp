#include "zipdb/TextCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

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
        {"typographic apostrophe before letters", "O\u2019Neill", "OA", -1},
        {"dash beyond Latin-1 before letters", "\u2013", "a", -1},
        {"currency sign beyond Latin-1 before letters", "\u20AC5", "A", -1},
        {"dash beyond Latin-1 after ASCII punctuation", "-", "\u2013", -1},
        {"only 255 characters count", a255 + "x", a255 + "y", 0},
        {"the 255th character counts", std::string(254, 'a') + "x", std::string(254, 'a') + "y",
         -1},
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
        "",     " ",    "0",     "9",     "-",          "A",  "a",      "á",      "AB",
        "Ab ",  "ÆON",  "AEON",  "B",     "ß",          "SS", "ST",     "z",      "Ω",
        "\xFF", "\xC3", "A\xC3", "10001", "10001-1234", "~",  "\u00BF", "\u2019", "\u20AC",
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

// Random texts built from pieces that stress the comparison: equal letters in other
// spellings, ligatures, trailing spaces beside control characters, whole and cut-off
// multibyte characters, stray bytes, and lengths around the 255-character cut.
std::string RandomText(std::mt19937& random, std::size_t maxPieces) {
    static const std::vector<std::string> pieces = {
        "a",
        "A",
        "\u00E1",
        "\u00C1",
        "e",
        "\u00E9",
        "s",
        "S",
        "ss",
        "\u00DF",
        "ae",
        "\u00C6",
        " ",
        "  ",
        "\x01",
        "\t",
        "\x1F",
        "0",
        "9",
        "-",
        "~",
        "\u00BF",
        "\u00D7",
        "\u03A9",
        "\U0001F600",
        "\xC3",
        "\xA9",
        "\xE2\x82",
        "\xFF",
        "\xF4\x90\x80\x80",
        "\xED\xA0\x80",
        std::string(1, '\0'),
        "z",
        "Z",
        "\u2019",
    };
    std::uniform_int_distribution<std::size_t> count(0, maxPieces), which(0, pieces.size() - 1);
    std::string out;
    for (std::size_t n = count(random); n > 0; --n) out += pieces[which(random)];
    return out;
}

TEST(TextCompareTest, IsATotalOrderOnRandomTexts) {
    std::mt19937 random(20240611);
    std::vector<std::string> texts;
    for (int i = 0; i < 400; ++i) texts.push_back(RandomText(random, i % 4 == 0 ? 300 : 6));
    // Long texts that differ only after the cut, or only in trailing spaces.
    for (int i = 0; i < 20; ++i) {
        const std::string head = RandomText(random, 6) + std::string(255, '\xC3');
        texts.push_back(head + RandomText(random, 3));
        texts.push_back(RandomText(random, 4) + std::string(std::size_t(i), ' '));
    }
    std::ranges::sort(
        texts, [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(CompareText(texts[i], texts[i]), 0);
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            const int forward = Sign(CompareText(texts[i], texts[j]));
            // A sorted list is in order between every pair only when the order is transitive.
            ASSERT_LE(forward, 0) << i << " / " << j;
            ASSERT_EQ(Sign(CompareText(texts[j], texts[i])), -forward) << i << " / " << j;
        }
    }
}

TEST(TextCompareTest, ByteShortcutAgreesWithCharacterByCharacterComparison) {
    // The comparison skips equal bytes and compares ASCII bytes directly; putting "\u00E9"
    // before one text and "e" (the same weight) before the other makes it decode every
    // character instead. Both must give the same answer.
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        const std::string a = RandomText(random, 8);
        std::string b = i % 3 == 0 ? a : RandomText(random, 8);
        if (i % 3 == 0 && !b.empty()) b.back() = i % 2 ? 'A' : '\xA9';
        ASSERT_EQ(Sign(CompareText("\u00E9" + a, "e" + b)), Sign(CompareText(a, b)))
            << "case " << i;
    }
}

// The definition the comparison's shortcuts must keep: the texts' weights, compared one by
// one, a text that runs out first being the smaller.
int ByWeights(std::string_view a, std::string_view b) {
    const std::vector<std::uint32_t> wa = TextWeights(a), wb = TextWeights(b);
    return Sign(std::lexicographical_compare(wa.begin(), wa.end(), wb.begin(), wb.end())
                    ? -1
                    : std::lexicographical_compare(wb.begin(), wb.end(), wa.begin(), wa.end()));
}

// Plain ASCII texts are compared eight bytes at a time up to their first difference. Pairs
// that differ in and around each of the first three words, after equal letters in the
// other case, at a blank, or at a byte beyond ASCII.
TEST(TextCompareTest, WordAtATimeShortcutKeepsTheOrder) {
    struct Case {
        const char* name;
        std::string a, b;
        int expected;  // sign of CompareText(a, b)
    };
    const std::string p7 = "SPRINGF", p8 = "SPRINGFI", p16 = "SPRINGFIELD CITY";
    const std::vector<Case> cases = {
        {"differ at the eighth byte", p7 + "A", p7 + "B", -1},
        {"differ at the ninth byte", p8 + "B", p8 + "A", 1},
        {"differ at the seventeenth byte", p16 + "Z", p16 + "A", 1},
        {"case only in the first word, difference in the second", "springfiELD A", "SPRINGFIELD B",
         -1},
        {"case only throughout two words", "springfield city", p16, 0},
        {"case only, then a digit before a letter", "springfi9", p8 + "a", -1},
        {"letter after punctuation that comes later in code", p8 + "a", p8 + "~", 1},
        {"small letter after capital that comes earlier in code", p8 + "Z", p8 + "a", 1},
        {"trailing blanks after a full word", p8 + "   ", p8, 0},
        {"blank inside against a letter", p8 + " X", p8 + "X", -1},
        {"trailing blanks against a control character", p8 + "  ", p8 + " \x01", -1},
        {"accented letter in the second word", p8 + "\u00C9", p8 + "e", 0},
        {"Latin-1 byte in the second word", p8 + "\xE9", p8 + "F", 1},
        {"shorter text ends mid-word", p7, p8, -1},
        {"longer text ends in blanks only", p7 + "       ", p7, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(CompareText(c.a, c.b)), c.expected) << c.name;
        EXPECT_EQ(Sign(CompareText(c.b, c.a)), -c.expected) << c.name << " (reversed)";
        EXPECT_EQ(ByWeights(c.a, c.b), c.expected) << c.name << " (by weights)";
    }
}

// Many pairs of mostly ASCII texts with shared prefixes of every length, letters in both
// cases, blanks inside and at the end, Latin-1 bytes and UTF-8 letters: the comparison
// agrees with comparing the weights one by one.
TEST(TextCompareTest, AgreesWithTheWeightsOnRandomPairs) {
    static const std::vector<std::string> pieces = {
        "a",      "A",      "m",  "M",    "z",    "Z",      "0",      "9",
        " ",      "  ",     "-",  "'",    "~",    "[",      "\x01",   "\u00E9",
        "\u00C9", "\u00DF", "ss", "\xE9", "\xC3", "\u2019", "\u03A9",
    };
    std::mt19937 random(424242);
    std::uniform_int_distribution<std::size_t> which(0, pieces.size() - 1), length(0, 24);
    auto text = [&](std::size_t count) {
        std::string out;
        for (; count > 0; --count) {
            // Three pieces in four are plain ASCII letters, digits and signs.
            std::size_t piece = which(random);
            if (random() % 4 != 0) piece %= 14;
            out += pieces[piece];
        }
        return out;
    };
    for (int i = 0; i < 100000; ++i) {
        const std::string prefix = text(length(random));
        std::string a = prefix + text(length(random) / 4);
        std::string b = prefix + text(length(random) / 4);
        if (i % 5 == 0) a += std::string(random() % 10, ' ');
        if (i % 7 == 0) b = a + std::string(random() % 3, ' ');
        ASSERT_EQ(Sign(CompareText(a, b)), ByWeights(a, b)) << '"' << a << "\" / \"" << b << '"';
    }
}

TEST(TextCompareTest, ExactComparisonCountsCase) {
    EXPECT_TRUE(TextEqual("Zip", "ZIP"));
    EXPECT_FALSE(ExactEqual("Zip", "ZIP"));
    EXPECT_TRUE(ExactEqual("ZIP", "ZIP"));
}

}  // namespace
}  // namespace zipdb
