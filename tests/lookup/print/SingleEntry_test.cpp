// The printout of one record: the fixed lines, the user field and notes split at their 50th
// character, the memo's lines and its form feeds.

#include "lookup/print/SingleEntry.h"

#include <gtest/gtest.h>

#include "tests/lookup/print/Golden.h"

namespace {

using printtest::Extra;
using printtest::Zip;
using Lines = std::vector<std::string>;

zipdb::MemoRecord Memo(std::string_view text) {
    zipdb::MemoRecord memo;
    memo.SetMemoText(text);
    return memo;
}

// Prints one record whose place fields are fixed, so the cases differ in caption, user field,
// notes and memo alone. The result keeps the form feeds, each as a line of its own.
Lines Printout(std::string_view caption, const zipdb::ExtraRecord& extra,
               std::string_view memoText = "") {
    print::PrintedLines printer;
    print::PrintSingleEntry(printer, caption,
                            Zip("49085", "MI", "Saint Joseph", "Saint Joseph", "Berrien", "269"),
                            extra, Memo(memoText));
    return printer.Lines();
}

// The lines after the place fields (from the user field on), without the closing form feed.
Lines Tail(const Lines& lines) {
    // Needs at least nine lines: the eight skipped at the front and the form feed dropped at the
    // end. The check only reports a missing form feed; the last line is cut off either way.
    EXPECT_EQ(lines.back(), "\f");
    return Lines(lines.begin() + 8, lines.end() - 1);
}

std::string Repeat(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST(SingleEntry, WholeRecord) {
    print::PrintedLines printer;
    printtest::PrintSampleEntry(printer);
    // Compares the printer's lines uncut, so this also covers the first eight lines, which Tail()
    // drops in the tests below.
    printtest::ExpectGolden(printer.Lines(), "single-entry.txt");
}

TEST(SingleEntry, UserFieldAndNotes) {
    // Positions count from 1. A field of 50 characters stays whole (4 * 10 + 10 here); a longer
    // one is split at the first space at or after the 50th.
    const std::string fifty = Repeat("abcdefghi ", 4) + "abcdefghij";       // 50, no space at 50
    const std::string sixty = Repeat("x", 54) + " " + Repeat("y", 5);       // space at 55
    const std::string spaceAt50 = Repeat("x", 49) + " " + Repeat("y", 20);  // space at 50
    // Its only spaces are the 6th and 12th characters, before the 50th, so all 72 characters stay
    // on one line.
    const std::string noSpace = "short words " + Repeat("z", 60);           // none at/after 50
    // 49 + 1 + 2 characters: the space is the 50th character but the 99th byte, as each "é" takes
    // two bytes in UTF-8.
    const std::string accents = Repeat("é", 49) + " " + "ab";               // 52 characters
    struct Case {
        const char* name;
        std::string caption, taxNum, notes;
        Lines lines;
    };
    // The caption is cut to 10 characters, trimmed and filled with dots to 11: "Sales Tax Number"
    // becomes "Sales Tax " and then "Sales Tax..". A split drops the space it falls on. A split
    // user field has four blanks after the first colon instead of two, and its second line puts
    // the colon after 13 blanks; for notes these are two and 11. An empty user field still prints
    // its line, while blank notes print none.
    const Case cases[] = {
        {"short value", "User:", "Exempt", "", {"User:......:  Exempt"}},
        {"value trimmed", "User:", "   Exempt   ", "", {"User:......:  Exempt"}},
        {"caption trimmed", "  Tax Rate  ", "6%", "", {"Tax Rate...:  6%"}},
        {"caption cut to 10", "Sales Tax Number", "6%", "", {"Sales Tax..:  6%"}},
        {"caption of 10", "ABCDEFGHIJ", "6%", "", {"ABCDEFGHIJ.:  6%"}},
        {"empty caption", "", "6%", "", {"...........:  6%"}},
        {"empty value, notes follow",
         "User:",
         "",
         "Notes of thirty characters ok.",
         {"User:......:  ", "Notes......:  Notes of thirty characters ok."}},
        {"exactly 50", "User:", fifty, "", {"User:......:  " + fifty}},
        {"split at the 55th",
         "User:",
         sixty,
         "",
         {"User:......:    " + Repeat("x", 54), "             :  yyyyy"}},
        {"space at the 50th",
         "User:",
         spaceAt50,
         "",
         {"User:......:    " + Repeat("x", 49), "             :  " + Repeat("y", 20)}},
        {"no space to split at", "User:", noSpace, "", {"User:......:  " + noSpace}},
        {"characters, not bytes",
         "User:",
         accents,
         "",
         {"User:......:    " + Repeat("é", 49), "             :  ab"}},
        {"long notes",
         "User:",
         "",
         sixty,
         {"User:......:  ", "Notes......:  " + Repeat("x", 54), "           :  yyyyy"}},
        {"long notes without a space",
         "User:",
         "",
         noSpace,
         {"User:......:  ", "Notes......:  " + noSpace}},
        {"blank notes", "User:", "", "     ", {"User:......:  "}},
        {"a form feed in a field is no page break",
         "User:",
         "a\fb",
         "before\fafter",
         {"User:......:  a?b", "Notes......:  before?after"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Tail(Printout(c.caption, Extra(c.taxNum, c.notes))), c.lines) << c.name;
    }
}

TEST(SingleEntry, EveryMemoLineIsPrinted) {
    // What stands before the memo's own lines: the empty user field, two empty lines, the heading
    // and one more empty line.
    const Lines head{"User:......:  ", "", "", "Memo:", ""};
    struct Case {
        const char* name;
        std::string memo;
        Lines lines;  // the memo's own lines
    };
    const Case cases[] = {
        {"two lines", "First\r\nSecond", {"First", "Second"}},
        {"a last line break adds no line", "First\r\nSecond\r\n", {"First", "Second"}},
        {"a last line of two characters", "First\r\nOK", {"First", "OK"}},
        {"a last line of one character", "First\r\nA", {"First", "A"}},
        {"lone CR, lone LF, empty line",
         "one\rtwo\nthree\r\n\r\nfive",
         {"one", "two", "three", "", "five"}},
        {"spaces around", "   padded   ", {"padded"}},
        {"a line break alone", "\r\n", {""}},
    };
    for (const Case& c : cases) {
        Lines expected = head;
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(Tail(Printout("User:", Extra(""), c.memo)), expected) << c.name;
    }
    // A memo of blanks alone drops the heading and its empty lines too, unlike the lone line break
    // above, which counts as a memo of one empty line.
    EXPECT_EQ(Tail(Printout("User:", Extra(""), "      ")), Lines{"User:......:  "});
}

// A form feed after the 41st memo line (the counter starts at 18 and passes 58), the next
// 59 lines on the second page, a form feed after the 100th, then the closing form feed.
TEST(SingleEntry, HundredLineMemo) {
    std::string memo;
    // The last line ends in CR LF as well, which adds no 101st line. The two pages hold 41 + 59 =
    // 100 lines, so the printout ends with two form feeds in a row.
    for (int i = 1; i <= 100; ++i) memo += "Memo line " + std::to_string(i) + "\r\n";
    printtest::ExpectGolden(Printout("User:", Extra("Exempt"), memo),
                            "single-entry-100-line-memo.txt");
}

}  // namespace
