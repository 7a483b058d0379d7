/*
 * Checks the path of a stored data line into the database, step by step. DecodeLine undoes the
 * character shift, NextField cuts out one field, and Split gathers the fields of a line in a
 * LineFields. FillZipRecord then puts the first six into a record's columns, and LinePoint takes a
 * location from the fields after them together with that filled record. A LineFields is used again
 * for line after line without being cleared, so several tests split an earlier line first to show
 * that nothing of it leaks into the next.
 */
#include "generator/DataLine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "generator/GenerationError.h"
#include "zipdb/Record.h"

namespace {

using generator::DecodeLine;
using generator::LineFields;
using generator::NextField;

// The shift is 5: "," is 44 and becomes 49, which is "1"; "-" is 45 and becomes "2"; "0" is 48 and
// becomes "5".
TEST(DecodeLineTest, RaisesEveryOtherCharacterByTheShift) {
    EXPECT_EQ(DecodeLine(""), "");
    EXPECT_EQ(DecodeLine(",---0"), "12225");
    // CR, LF, blank and "|" stay; tab (9) and NUL-near codes are shifted like the rest.
    EXPECT_EQ(DecodeLine("\r\n |\x04"), std::string("\r\n |\t"));
    // The result is still a single Latin-1 byte, 236 + 5 = 241; the change to UTF-8 is checked in
    // SplitTest.
    EXPECT_EQ(DecodeLine("\xec"), "\xf1");  // a Latin-1 letter: n with tilde
    EXPECT_EQ(DecodeLine("\xfa"), "\xff");  // the highest code that decodes
}

// 0xfb is 251, and 251 + 5 = 256 no longer fits a byte. The second text shows that good characters
// before the bad one do not save the line: the call throws and returns nothing.
TEST(DecodeLineTest, CodeAbove255IsIllegalFunctionCall) {
    for (const char* stored : {"\xfb", "ab\xff"}) {
        try {
            DecodeLine(stored);
            ADD_FAILURE() << "no error for " << stored;
        } catch (const generator::GenerationError& error) {
            EXPECT_STREQ(error.what(), "Illegal function call");
        }
    }
}

// Every stored byte at every place of a line long enough to be decoded eight bytes at a
// time, against the rule byte by byte: kept bytes stay, the others rise by the shift, and a
// byte that would rise past 255 makes the line illegal.
TEST(DecodeLineTest, EveryByteAtEveryPlaceOfALongLine) {
    // The sum is not narrowed to a byte, so 251 gives 256 and can be told from a byte that wrapped
    // round to 0.
    auto decoded = [](unsigned code) {
        const bool kept = code == 13 || code == 10 || code == 32 || code == 124;
        return kept ? code : code + generator::ShiftAmount;
    };
    // The text holds all four kept bytes among shifted ones. With the inserted byte it is 23 long,
    // two groups of eight and seven left over, so the byte under test visits each place in a group
    // as well as the remainder.
    const std::string around = ",---0|.-+A B\r\n|,---0|\xea";  // 22 bytes
    for (unsigned code = 0; code < 256; ++code) {
        for (std::size_t at = 0; at <= around.size(); ++at) {
            std::string stored = around;
            stored.insert(at, 1, static_cast<char>(code));
            std::string expected;
            // The cast to uint8_t matters where char is signed: 0xea would otherwise turn into a
            // huge unsigned number. For an illegal code the text built here is wrong, but it is
            // not used.
            for (const char c : stored) expected += static_cast<char>(decoded(std::uint8_t(c)));
            if (decoded(code) > 255) {
                EXPECT_THROW(DecodeLine(stored), generator::GenerationError) << code << " " << at;
            } else {
                EXPECT_EQ(DecodeLine(stored), expected) << code << " at " << at;
            }
        }
    }
}

// Positions count from 1. positionAfter is the place just past the separator that ended the field,
// or the text's length plus one when the text ran out.
struct FieldCase {
    const char* name;
    std::string text;
    int position;
    std::string field;
    int positionAfter;
};

class NextFieldTest : public testing::TestWithParam<FieldCase> {};

TEST_P(NextFieldTest, GivesFieldAndAdvances) {
    const FieldCase& c = GetParam();
    // NextField moves the position it is given, so it works on a copy and the case itself stays
    // const.
    int position = c.position;
    EXPECT_EQ(NextField(position, c.text), c.field);
    EXPECT_EQ(position, c.positionAfter);
}

// In "12345|NY" the separator is character 6, so the first field leaves position 7; the last field
// leaves 9, the length 8 plus one, and a call from there gives an empty field and stays put. A
// position below 1 is read as 1. Blanks between separators are a field of their own, but blanks
// with nothing after them up to the end of the text count as empty. The text with a NUL is built
// with its length, as a plain literal would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(Cases, NextFieldTest,
                         testing::Values(FieldCase{"EmptyText", "", 1, "", 1},
                                         FieldCase{"FirstField", "12345|NY", 1, "12345", 7},
                                         FieldCase{"LastField", "12345|NY", 7, "NY", 9},
                                         FieldCase{"PastTheEnd", "12345|NY", 9, "", 9},
                                         FieldCase{"PositionBelowOne", "ab|c", -3, "ab", 4},
                                         FieldCase{"SeparatorAtStart", "|ab", 1, "", 2},
                                         FieldCase{"TwoSeparators", "a||b", 3, "", 4},
                                         FieldCase{"LeadingBlanksStay", "a| \tNY|b", 3, " \tNY", 8},
                                         FieldCase{"LeadingNulStays", std::string("a|\0X|", 5), 3,
                                                   std::string("\0X", 2), 6},
                                         FieldCase{"BlanksBetweenSeparators", "a|  |b", 3, "  ", 6},
                                         FieldCase{"BlanksAtTheEnd", "a| \t ", 3, "", 6},
                                         FieldCase{"TrailingSeparator", "a|", 1, "a", 3}),
                         [](const testing::TestParamInfo<FieldCase>& info) {
                             return info.param.name;
                         });

// The columns are written without regard to padding; the test fits each to its column's width
// before comparing.
struct SplitCase {
    const char* name;
    std::string decoded;
    std::vector<std::string> columns;  // ZipCode, State, Area, City, County, AreaCode
};

class SplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, FillsTheSixColumns) {
    const SplitCase& c = GetParam();
    LineFields fields;
    // A full earlier line, so that left-over entries would show.
    fields.Split("99999|ZZ|Old Place|Old City|Old County|999|old7|old8");
    // This split must come second: the line before it has eight entries, more than the six
    // columns, so each column would show a left-over.
    fields.Split(c.decoded);
    zipdb::ZipRecord record;
    generator::FillZipRecord(fields, record);
    for (std::size_t column = 0; column < 6; ++column) {
        const auto& def = zipdb::QRXInfoLayout().Columns()[column];
        EXPECT_EQ(record.Field(column), zipdb::FitText(c.columns[column], def.width)) << def.name;
    }
}

// The long fields show the widths 10, 2, 28, 25, 25 and 3. A leading blank uses up width, so " NY"
// is stored as " N". A field of one blank is not empty and the split goes on, while a truly empty
// one ends it: City, County and 212 are dropped though they stand in the line. The literals with a
// Latin-1 letter are broken in two because the "a" after the escape would be read as another hex
// digit.
INSTANTIATE_TEST_SUITE_P(
    Lines, SplitTest,
    testing::Values(SplitCase{"SixFields",
                              "10001|NY|New York|New York|New York|212",
                              {"10001", "NY", "New York", "New York", "New York", "212"}},
                    SplitCase{"TrailingSeparator",
                              "10001|NY|New York|New York|New York|212|",
                              {"10001", "NY", "New York", "New York", "New York", "212"}},
                    SplitCase{"SeventhFieldNotStored",
                              "10001|NY|New York|New York|New York|212|extra",
                              {"10001", "NY", "New York", "New York", "New York", "212"}},
                    SplitCase{"LeadingBlankBelongsToField",
                              "10001| NY|A|B|C|212",
                              {"10001", " N", "A", "B", "C", "212"}},
                    SplitCase{"FiveFieldsBlankAreaCode",
                              "09001|AE|APO AE|APO|Unknown",
                              {"09001", "AE", "APO AE", "APO", "Unknown", ""}},
                    SplitCase{"LongFieldsCut",
                              "123456789012|NYC|" + std::string(30, 'P') + "|" +
                                  std::string(26, 'C') + "|" + std::string(27, 'K') + "|2125",
                              {"1234567890", "NY", std::string(28, 'P'), std::string(25, 'C'),
                               std::string(25, 'K'), "212"}},
                    SplitCase{"BlankFieldKeepsSplitting",
                              "10001|NY| |New York|New York|212",
                              {"10001", "NY", "", "New York", "New York", "212"}},
                    // After the first empty field nothing of the earlier line may remain.
                    SplitCase{"EmptyFieldEndsLine",
                              "10001|NY||City|County|212",
                              {"10001", "NY", "", "", "", ""}},
                    SplitCase{"EmptyLine", "", {"", "", "", "", "", ""}},
                    SplitCase{"Latin1BecomesUtf8",
                              "88001|NM|Las Cruces|Las Cruces|Do\xf1"
                              "a Ana|575",
                              {"88001", "NM", "Las Cruces", "Las Cruces",
                               "Do\xc3\xb1"
                               "a Ana",
                               "575"}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

// Entries count from 1, and Filled includes the empty entry that ended the split. After "x" it is
// 2, "x" and the empty one, while entry 3 still holds text of the earlier line, so a reader has to
// check Filled before trusting an entry.
TEST(LineFieldsTest, KeepsEntriesUpToTheFirstEmptyField) {
    LineFields fields;
    fields.Split("a|b|c|d");
    EXPECT_EQ(fields.Filled(), 5);  // four fields and the empty one that ends the split
    EXPECT_EQ(fields.Entry(4), "d");
    EXPECT_EQ(fields.Entry(5), "");
    fields.Split("x");
    EXPECT_EQ(fields.Filled(), 2);
    EXPECT_EQ(fields.Entry(3), "c");  // not cleared, but no longer part of the line
}

// Fields 21 to 25 are left out without an error. No empty entry closes a full list, so Filled is
// not always one more than the number of fields.
TEST(LineFieldsTest, StopsAtTwentyEntries) {
    std::string line;
    for (int k = 1; k <= 25; ++k) line += std::to_string(k) + "|";
    LineFields fields;
    fields.Split(line);
    EXPECT_EQ(fields.Filled(), LineFields::Capacity);
    EXPECT_EQ(fields.Entry(20), "20");
}

// Fields 7 to 9: the zip code's latitude, longitude and accuracy mark, or no location.
TEST(LinePointTest, CoordinatesAfterTheSixthField) {
    // The coordinates and the accuracy are compared only where located is true; in the other cases
    // the zeros are fillers.
    struct PointCase {
        const char* name;
        std::string line;
        bool located;
        double latitude, longitude;
        int accuracy;
    };
    // The limits themselves are allowed, -90 and 180, while 91 and -180.5 give no location. An
    // unreadable accuracy mark costs only the mark, which becomes 0, but an unreadable coordinate
    // costs the whole point. Blank fields let the split reach field 7; an empty third field stops
    // it before the coordinates.
    const std::vector<PointCase> cases = {
        {"with accuracy", "49085|MI|A|B|C|269|42.1097|-86.4804|4", true, 42.1097, -86.4804, 4},
        {"without accuracy", "49085|MI|A|B|C|269|42.1097|-86.4804", true, 42.1097, -86.4804, 0},
        {"blank fields before", "09001|AE|APO|APO| | |38.1105|15.6613|6", true, 38.1105, 15.6613,
         6},
        {"an odd accuracy mark", "49085|MI|A|B|C|269|42.1|-86.5|x", true, 42.1, -86.5, 0},
        {"the poles and the 180th meridian", "00000|AK|A|B|C|907|-90|180", true, -90, 180, 0},
        {"six fields (old data files)", "49085|MI|A|B|C|269", false, 0, 0, 0},
        {"a seventh field only", "10001|NY|A|B|C|212|extra", false, 0, 0, 0},
        {"not numbers", "10001|NY|A|B|C|212|north|west", false, 0, 0, 0},
        {"out of range", "10001|NY|A|B|C|212|91|-74", false, 0, 0, 0},
        {"longitude out of range", "10001|NY|A|B|C|212|40|-180.5", false, 0, 0, 0},
        {"an empty field ends the line first", "10001|NY||B|C|212|40.7|-74", false, 0, 0, 0},
        {"no zip code", " |NY|A|B|C|212|40.7|-74", false, 0, 0, 0},
    };
    for (const PointCase& c : cases) {
        LineFields fields;
        fields.Split(c.line);
        zipdb::ZipRecord record;
        // The record has to be filled from the same fields before LinePoint is given both. Neither
        // function is named in a using above: both are found through the namespace of their
        // LineFields argument.
        FillZipRecord(fields, record);
        const std::optional<zipdb::ZipPoint> point = LinePoint(fields, record);
        ASSERT_EQ(point.has_value(), c.located) << c.name;
        // Cases without a location are done here, before point is dereferenced.
        if (!point) continue;
        EXPECT_EQ(point->zipCode, c.line.substr(0, 5)) << c.name;
        // Exact equality is meant: the text must be read as the very double that the literal in
        // the table stands for.
        EXPECT_EQ(point->point.latitude, c.latitude) << c.name;
        EXPECT_EQ(point->point.longitude, c.longitude) << c.name;
        EXPECT_EQ(point->accuracy, c.accuracy) << c.name;
    }
}

}  // namespace
