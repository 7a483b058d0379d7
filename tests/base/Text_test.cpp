// The text functions of the base layer: UTF-8 counting and cutting, Latin-1, cell widths,
// text made safe for a terminal, and blanks trimmed.

#include <gtest/gtest.h>

#include <string>

#include "base/CellWidth.h"
#include "base/Latin1.h"
#include "base/NoCase.h"
#include "base/SafeText.h"
#include "base/Trim.h"
#include "base/Utf8.h"

namespace {

using namespace std::string_literals;

// Length and DecodeAll share the same rows, so the count has to agree with the number of
// characters decoded. A byte outside any well-formed character becomes one U+FFFD: in "a\xE2\x82"
// the a and the two bytes of the cut-off character make 3.
TEST(Utf8, CountsMalformedBytesAsOneCharacterEach) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t length;
        std::u32string decoded;
    };
    const Case cases[] = {
        {"ascii", "Abc", 3, U"Abc"},
        {"twoAndThreeBytes", "é€", 2, U"é€"},
        {"fourBytes", "😀x", 2, U"😀x"},
        {"strayContinuation", "\x80z", 2, U"\uFFFDz"},
        {"overlong", "\xC0\xAF", 2, U"\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", 3, U"\uFFFD\uFFFD\uFFFD"},
        {"cutOff", "a\xE2\x82", 3, U"a\uFFFD\uFFFD"},
        {"beyondUnicode", "\xF4\x90\x80\x80", 4, U"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base::utf8::Length(c.text), c.length) << c.name;
        EXPECT_EQ(base::utf8::DecodeAll(c.text), c.decoded) << c.name;
    }
}

TEST(Utf8, FirstCharsNeverSplitsACharacterAndEncodeRoundTrips) {
    // The limit is in characters, not bytes: "Zü" takes 3 bytes, and a cut after 2 would leave
    // half of the ü.
    EXPECT_EQ(base::utf8::FirstChars("Zürich", 2), "Zü");
    EXPECT_EQ(base::utf8::FirstChars("ab", 5), "ab");
    const std::u32string all = U"aé€😀";
    EXPECT_EQ(base::utf8::DecodeAll(base::utf8::Encode(all)), all);
    EXPECT_EQ(base::utf8::UpperLatin1(U'é'), U'É');
    // The sign ÷ (U+00F7) stands among the small letters of Latin-1, 0x20 above × (U+00D7), so a
    // plain shift of the whole range would turn one sign into the other.
    EXPECT_EQ(base::utf8::UpperLatin1(U'÷'), U'÷');
}

TEST(Latin1, ConvertsBothWaysAndRefusesWhatIsNotLatin1) {
    EXPECT_EQ(base::latin1::ToUtf8("Espa\xF1ola"), "Española");
    std::string out;
    EXPECT_TRUE(base::latin1::FromUtf8("Española", out));
    EXPECT_EQ(out, "Espa\xF1ola");
    // Three reasons to refuse: € is well formed but lies above U+00FF, "a\xC3" ends after a lead
    // byte, and 0xFF does not occur in UTF-8.
    for (const std::string& bad : {"€"s, "a\xC3"s, "\xFF"s}) {
        std::string ignored;
        EXPECT_FALSE(base::latin1::FromUtf8(bad, ignored)) << bad;
    }
}

TEST(NoCase, ComparesAsciiLettersOnly) {
    EXPECT_TRUE(base::EqualNoCase("QRX.DBZ", "qrx.dbz"));
    EXPECT_FALSE(base::EqualNoCase("QRX.DBZ", "qrx.db"));
    EXPECT_FALSE(base::EqualNoCase("É", "é"));
    EXPECT_TRUE(base::StartsWithNoCase("sqlite_schema", "SQLITE_"));
    EXPECT_EQ(base::UpperAscii("develop é"), "DEVELOP é");
}

TEST(CellWidth, FollowsTheCLibrary) {
    struct Case {
        char32_t c;
        int width;
    };
    // A width of -1 marks a control character, 0 a mark that takes no cell of its own, 2 a wide
    // character.
    const Case cases[] = {
        {U'A', 1},   {U'é', 1},   {U'\t', -1},  {0x1B, -1},  {0x7F, -1},  {0x9B, -1},  {U'中', 2},
        {0x2B50, 2}, {0x231A, 2}, {0x1F600, 2}, {0x0670, 0}, {0x0301, 0}, {0x200B, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base::CellWidth(c.c), c.width) << std::hex << unsigned(c.c);
    }
    // Three letters, three wide signs and a colon: 3 + 3 * 2 + 1 = 10 cells.
    EXPECT_EQ(base::TextCells("Zip⭐⌚⭐:"), 10);
    EXPECT_EQ(base::TextCells("e\xCC\x81"), 1);  // e and a combining acute accent
}

TEST(SafeText, ReplacesControlsAndMalformedBytes) {
    struct Case {
        const char* name;
        std::string in, out;
    };
    // A control character gives one "?" whatever its length: the two bytes C2 9B become a single
    // one. That literal is split in two because the 3 and 1 after \x9B would otherwise be read as
    // more hexadecimal digits.
    const Case cases[] = {
        {"plain", "Saint Joseph, MI", "Saint Joseph, MI"},
        {"escapeSequence", "\x1b[2Jgone", "?[2Jgone"},
        {"tabAndNewline", "a\tb\nc", "a?b?c"},
        {"del", "x\x7fy", "x?y"},
        {"c1Control",
         "a\xC2\x9B"
         "31mb",
         "a?31mb"},
        {"malformed", "a\xFFz", "a\xEF\xBF\xBDz"},
        {"accentsKept", "Mayagüez ⭐", "Mayagüez ⭐"},
    };
    for (const Case& c : cases) EXPECT_EQ(base::SafeText(c.in), c.out) << c.name;
}

TEST(Trim, RemovesBlanksOnly) {
    struct Case {
        const char* name;
        std::string text, trailing, both;
    };
    // Only the space counts as a blank. A tab, a line end or a no-break space (C2 A0) stays and
    // also stops the trimming: "\tx \r\n " loses its last space but keeps the one before the line
    // end.
    const Case cases[] = {
        {"empty", "", "", ""},
        {"allBlanks", std::string(19, ' '), "", ""},
        {"noBlanks", "Niles", "Niles", "Niles"},
        {"bothSides", "  St. Joseph  ", "  St. Joseph", "St. Joseph"},
        // More than eight trailing blanks, and a text that ends in fewer after a long run.
        {"longPadding", "49085" + std::string(21, ' '), "49085", "49085"},
        {"blankInside", "a" + std::string(9, ' ') + "b ", "a" + std::string(9, ' ') + "b",
         "a" + std::string(9, ' ') + "b"},
        {"tabsAndLineEndsStay", "\tx \r\n ", "\tx \r\n", "\tx \r\n"},
        {"utf8", " Mayagüez\xC2\xA0 ", " Mayagüez\xC2\xA0", "Mayagüez\xC2\xA0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base::TrimTrailingBlanks(c.text), c.trailing) << c.name;
        EXPECT_EQ(base::TrimBlanks(c.text), c.both) << c.name;
    }
    EXPECT_EQ(base::TrimLeadingBlanks("  a "), "a ");
    EXPECT_EQ(base::TrimLeadingBlanks("   "), "");
}

}  // namespace
