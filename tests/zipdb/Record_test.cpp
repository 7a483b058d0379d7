/*
 * Pins down how text is fitted to fixed-width record fields, where a width counts characters and
 * not bytes. One test sends a table of cases through FitText; the other drives the setters and
 * getters of the three record buffers and calls FitText again to build some of the expected
 * fields. Since a field keeps its character count while its byte count changes with the text, the
 * buffers are refilled with longer, shorter and multibyte texts in turn.
 */
#include "zipdb/Record.h"

#include <gtest/gtest.h>

#include "base/Utf8.h"

namespace zipdb {
namespace {

TEST(RecordTest, FitTextFillsOrCutsByCharacters) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t width;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"filled up", "NY", 5, "NY   "},
        {"exact", "10001", 5, "10001"},
        {"cut", "BROOKLYN", 5, "BROOK"},
        {"empty", "", 3, "   "},
        {"two-byte character counts once", "Montréal", 8, "Montréal"},
        {"cut before a two-byte character", "Montréal", 5, "Montr"},
        {"cut just after it", "Montréal", 6, "Montré"},
        {"four-byte character kept whole", "A\U0001F600B", 2, "A\U0001F600"},
        {"three-byte character padded by characters", "\u20AC", 3, "\u20AC  "},
        {"invalid bytes count one each", "\xFF\xFEZ", 2, "\xFF\xFE"},
        {"cut-off sequence is one character per byte", "\xC3", 2, "\xC3 "},
    };
    // The second check does not depend on the expected column: a stray byte has to count as one
    // character both in FitText and in Length, or the two would disagree on the width.
    for (const Case& c : cases) {
        EXPECT_EQ(FitText(c.text, c.width), c.expected) << c.name;
        EXPECT_EQ(base::utf8::Length(FitText(c.text, c.width)), c.width) << c.name;
    }
}

TEST(RecordTest, BuffersAreBlankAndFieldsKeepTheirWidths) {
    ZipRecord zip;
    ExtraRecord extra;
    MemoRecord memo;
    // Lengths are in characters over all fields of a record: the memo's 16394 are 16384 of text
    // and 10 of zip code.
    EXPECT_EQ(zip.Length(), 93u);
    EXPECT_EQ(extra.Length(), 230u);
    EXPECT_EQ(memo.Length(), 16394u);
    EXPECT_EQ(zip.City(), std::string(25, ' '));
    EXPECT_EQ(memo.MemoText().size(), 16384u);

    // The field holds 28 characters, so the two exclamation marks are cut off.
    zip.SetArea("A PLACE NAME OF THIRTY CHARS!!");  // 30 characters
    zip.SetState("NYC");
    EXPECT_EQ(zip.Area(), "A PLACE NAME OF THIRTY CHARS");
    EXPECT_EQ(zip.State(), "NY");
    zip.SetCity("Zürich");
    EXPECT_EQ(base::utf8::Length(zip.City()), 25u);
    EXPECT_EQ(zip.City().substr(0, 7), "Zürich");
    zip.SetCity(zip.City());  // assigning a field to itself keeps it
    EXPECT_EQ(zip.City().substr(0, 7), "Zürich");
    zip.SetCity("Bern");  // one byte a character again after a longer text
    EXPECT_EQ(zip.City(), "Bern" + std::string(21, ' '));
    // Dropping the first two characters leaves 26, so the setter has to move the text to the front
    // and blank the last two places.
    zip.SetArea(std::string_view(zip.Area()).substr(2));  // a part of the field itself
    EXPECT_EQ(zip.Area(), FitText("PLACE NAME OF THIRTY CHARS", 28));
    zip.SetArea(std::string_view());  // a text with no storage at all
    EXPECT_EQ(zip.Area(), std::string(28, ' '));

    // A wide field blanked after a long text, a longer one after a short, in a copy too.
    memo.SetMemoText(std::string(9000, 'x'));
    memo.SetMemoText("short");
    EXPECT_EQ(memo.MemoText(), FitText("short", 16384));
    memo.SetMemoText("Zürich" + std::string(12000, 'y'));
    // Copied while the field holds a multibyte text; the last check reads the original again to
    // show that writing to the copy left it alone.
    MemoRecord copy = memo;
    copy.SetMemoText("ab");
    EXPECT_EQ(copy.MemoText(), FitText("ab", 16384));
    copy.SetMemoText(std::string(20000, 'z'));
    EXPECT_EQ(copy.MemoText(), std::string(16384, 'z'));
    copy.SetMemoText("");
    EXPECT_EQ(copy.MemoText(), std::string(16384, ' '));
    EXPECT_EQ(memo.MemoText(), FitText("Zürich" + std::string(12000, 'y'), 16384));
}

}  // namespace
}  // namespace zipdb
