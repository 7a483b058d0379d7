/*
 * Checks the layouts of the three tables, the byte form that Serialize writes and Parse reads, the
 * lookup of columns and the index definitions. The expected bytes are written out by hand, so a
 * change in the stored form shows even when Serialize and Parse still agree with each other.
 */
#include "zipdb/Layout.h"

#include <gtest/gtest.h>

#include "zipdb/Engine.h"

namespace zipdb {
namespace {

using namespace std::string_literals;

TEST(LayoutTest, TheThreeTablesHaveTheirRowLengths) {
    // The row length is the sum of the column widths: 10 + 2 + 28 + 25 + 25 + 3 = 93 here, and 10
    // + 16384 = 16394 for MEMO.
    EXPECT_EQ(QRXInfoLayout().RowLength(), 93u);
    EXPECT_EQ(TAXinfoLayout().RowLength(), 230u);
    EXPECT_EQ(MEMOLayout().RowLength(), 16394u);
    EXPECT_EQ(MEMOLayout().Columns()[1], (Column{ColumnKind::LongText, 16384, "MemoText"}));
    EXPECT_EQ(QRXInfoLayout().Columns()[2], (Column{ColumnKind::Text, 28, "Area"}));
}

TEST(LayoutTest, SerializesCountKindWidthLowByteFirstAndZeroEndedNames) {
    // The s suffix keeps the zero bytes; a plain literal turned into a string would end at the
    // first.
    const std::string expected =
        "\x02\x00"s                   // two columns
        "\x0C\x0A\x00ZipCode\x00"s    // text, width 10
        "\x08\x00\x40MemoText\x00"s;  // long text, width 16384 = 0x4000
    EXPECT_EQ(MEMOLayout().Serialize(), expected);
    for (const Layout* l : {&QRXInfoLayout(), &TAXinfoLayout(), &MEMOLayout()}) {
        EXPECT_EQ(Layout::Parse(l->Serialize()), *l);
    }
}

TEST(LayoutTest, ParseRefusesMalformedInput) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Some literals are split after \x00 because the next letter, A or C, is a hex digit and would
    // be taken into the escape.
    const std::vector<Case> cases = {
        {"empty", ""s},
        {"half a count", "\x01"s},
        {"no columns", "\x00\x00"s},
        {"column missing",
         "\x02\x00\x0C\x01\x00"
         "A\x00"s},
        {"width cut short", "\x01\x00\x0C\x01"s},
        {"name without zero byte",
         "\x01\x00\x0C\x01\x00"
         "AB"s},
        {"unknown kind",
         "\x01\x00\x07\x01\x00"
         "A\x00"s},
        {"zero width",
         "\x01\x00\x0C\x00\x00"
         "A\x00"s},
        {"empty name", "\x01\x00\x0C\x01\x00\x00"s},
        {"duplicate names ignoring case",
         "\x02\x00\x0C\x01\x00"
         "City\x00\x0C\x01\x00"
         "CITY\x00"s},
        {"trailing bytes",
         "\x01\x00\x0C\x01\x00"
         "A\x00\x00"s},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(Layout::Parse(c.bytes), EngineError) << c.name;
    }
}

TEST(LayoutTest, FindColumnIgnoresCase) {
    EXPECT_EQ(QRXInfoLayout().FindColumn("ZIPCODE"), 0);
    EXPECT_EQ(QRXInfoLayout().FindColumn("areacode"), 5);
    EXPECT_EQ(QRXInfoLayout().FindColumn("Zip"), -1);
}

TEST(LayoutTest, TheSixIndexesInCreationOrderOnExistingColumns) {
    std::vector<std::string> names;
    for (const IndexDef& index : QRXInfoIndexes()) {
        names.push_back(index.name);
        for (const std::string& column : index.columns) {
            // FindColumn gives -1 for an unknown name and counts columns from 0, so 0 or more
            // means found.
            EXPECT_GE(QRXInfoLayout().FindColumn(column), 0) << index.name << " " << column;
        }
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"ZIP", "STATE", "Place", "City", "County", "AreaCode"}));
    EXPECT_EQ(QRXInfoIndexes()[5].columns,
              (std::vector<std::string>{"AreaCode", "State", "City", "ZipCode"}));
}

}  // namespace
}  // namespace zipdb
