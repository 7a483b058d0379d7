// The printer stream: text made printable, column templates, form-feed lines.

#include "lookup/print/Printer.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(PrinterText, LineEndsTabsAndControlCharacters) {
    struct Case {
        const char* name;
        std::string text, printed;
    };
    // A carriage return is dropped only as the last character; inside a text, a CR and LF pair
    // becomes one "?". Each malformed byte gets its own "?". The text with a NUL is built with its
    // length, 5, or it would end at the NUL. The C1 literal is in two pieces because a hexadecimal
    // escape would take the "b" as another digit.
    const Case cases[] = {
        {"plain", "Saint Joseph  MI", "Saint Joseph  MI"},
        {"utf-8 kept", "Cañon City, Zürich", "Cañon City, Zürich"},
        {"CR at the line's end", "From a DOS file\r", "From a DOS file"},
        {"CR before an LF inside", "a\r\nb", "a?b"},
        {"lone CR", "a\rb", "a?b"},
        {"LF inside", "a\nb", "a?b"},
        {"tab at the start", "\tx", "        x"},
        {"tab to the next multiple of 8", "abc\tx", "abc     x"},
        {"tab after 8 columns", "12345678\tx", "12345678        x"},
        {"tabs count characters", "ñññ\tx\ty", "ñññ     x       y"},
        {"form feed alone", "\f", "?"},
        {"form feed inside a text", "before\fafter", "before?after"},
        {"escape sequence", "\x1b[2J", "?[2J"},
        {"NUL, BEL, DEL", std::string("a\0b\x07\x7f", 5), "a?b??"},
        {"C1 control",
         "a\xc2\x9b"
         "b",
         "a?b"},
        {"malformed UTF-8", "a\xff\xc3", "a??"},
    };
    for (const Case& c : cases) EXPECT_EQ(print::PrinterText(c.text), c.printed) << c.name;
}

TEST(ColumnTemplate, FieldsArePaddedOrCutByCharacters) {
    struct Case {
        const char* name;
        std::string pattern;
        std::vector<std::string_view> values;
        std::string line;
    };
    // A field runs from one backslash to the next and is as wide as both with the spaces between:
    // one space makes 3 columns, so "Berrien" becomes "Ber", and two adjacent backslashes make 2.
    const Case cases[] = {
        {"a field of n + 2", "\\ \\|", {"MI"}, "MI |"},
        {"padded", "[\\    \\]", {"ab"}, "[ab    ]"},
        {"cut", "[\\ \\]", {"Berrien"}, "[Ber]"},
        {"cut never splits a character", "\\  \\", {"ÄÖÜß"}, "ÄÖÜß"},
        {"cut after the width in characters", "\\ \\", {"ÄÖÜß"}, "ÄÖÜ"},
        {"literal text between", "City: \\  \\ St: \\\\!", {"Bangor", "MI"}, "City: Bang St: MI!"},
        {"a lone backslash is literal", "a\\b \\  \\", {"x"}, "a\\b x   "},
        {"no fields", "plain", {}, "plain"},
    };
    for (const Case& c : cases) {
        const print::ColumnTemplate layout(c.pattern);
        ASSERT_EQ(layout.FieldCount(), c.values.size()) << c.name;
        std::string line;
        // The values are passed as a braced list, whose length is fixed in the source, so each
        // count in the table needs its own call.
        switch (c.values.size()) {
            case 0:
                line = layout.Fill({});
                break;
            case 1:
                line = layout.Fill({c.values[0]});
                break;
            default:
                line = layout.Fill({c.values[0], c.values[1]});
                break;
        }
        EXPECT_EQ(line, c.line) << c.name;
    }
    // Two backslashes are the narrowest field, so a width of 1 is refused. Fill also refuses fewer
    // values than fields.
    EXPECT_EQ(print::TemplateField(3), "\\ \\");
    EXPECT_EQ(print::ColumnTemplate(print::TemplateField(31)).Fill({"x"}).size(), 31u);
    EXPECT_THROW(print::TemplateField(1), std::invalid_argument);
    EXPECT_THROW(print::ColumnTemplate("\\ \\ \\ \\").Fill({"one"}), std::invalid_argument);
}

TEST(Printer, EveryStatementIsOneCleanLine) {
    print::PrintedLines printer;
    printer.Print("Title\r");
    printer.Print();
    // The tab is expanded in the finished line, not in its field. The field holds "a", the tab,
    // "b" and three spaces; the tab stands at column 5 of the line and becomes three spaces up to
    // column 8.
    printer.Print(print::ColumnTemplate("\\ \\ \\    \\"), {"MI", "a\tb"});
    printer.PrintFormFeed();
    EXPECT_EQ(printer.Lines(), (std::vector<std::string>{"Title", "", "MI  a   b   ", "\f"}));
}

}  // namespace
