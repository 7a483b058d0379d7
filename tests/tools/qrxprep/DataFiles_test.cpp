/*
 * Checks how zip code lines become the text of nine data files: fields are separated by "|", lines
 * end in CRLF, and each storable character except the blank has its Latin-1 code lowered by 5. The
 * EncodeField cases pin down that lowering for a single field, including the characters it must
 * refuse with a reason. The BuildDataFiles tests make their input with Line() and check the spread
 * over the files, the stored bytes, empty fields and the error for a character that cannot be
 * stored.
 */
#include "tools/qrxprep/DataFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/qrxprep/PrepError.h"

namespace {

using qrxprep::EncodeField;

struct EncodeCase {
    const char* name;
    std::string utf8;
    bool storable;
    std::string stored;
};

class EncodeFieldTest : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeFieldTest, LowersOrRefuses) {
    const EncodeCase& c = GetParam();
    std::string stored, reason;
    EXPECT_EQ(EncodeField(c.utf8, stored, reason), c.storable) << reason;
    if (c.storable) {
        EXPECT_EQ(stored, c.stored);
    } else {
        EXPECT_FALSE(reason.empty());
    }
}

// "A" has code 65 and is stored as 60, "<"; U+00F1 goes from 0xF1 to 0xEC. The literal starting
// with "Do" is split because the "a" after \xb1 would otherwise be read as a further hex digit.
INSTANTIATE_TEST_SUITE_P(Characters, EncodeFieldTest,
                         testing::Values(EncodeCase{"Letters", "Akutan", true, "<fpo\\i"},
                                         EncodeCase{"BlankKept", "Cold Bay", true, ">jg_ =\\t"},
                                         EncodeCase{"Digits", "99553", true, "4400."},
                                         EncodeCase{"Latin1Letter",
                                                    "Do\xc3\xb1"
                                                    "a",
                                                    true, "?j\xec\\"},
                                         EncodeCase{"HighestLatin1", "\xc3\xbf", true, "\xfa"},
                                         // Lowered by 5 it would read back as a blank.
                                         EncodeCase{"PercentSign", "100%", false, ""},
                                         EncodeCase{"Separator", "a|b", false, ""},
                                         EncodeCase{"ControlCharacter", "a\tb", false, ""},
                                         // U+0081 would be lowered onto "|".
                                         EncodeCase{"LoweredOntoSeparator", "\xc2\x81", false, ""},
                                         EncodeCase{"OutsideLatin1",
                                                    "\xc5\x81"
                                                    "odz",
                                                    false, ""},
                                         EncodeCase{"BrokenUtf8", "\xc3", false, ""}),
                         [](const testing::TestParamInfo<EncodeCase>& info) {
                             return info.param.name;
                         });

qrxprep::ZipLine Line(const std::string& zip, const std::string& area = "Place") {
    return {zip,          "NY",    area,     "City", "County",
            "212",        42.1097, -86.4804, "4",    qrxprep::AreaCodeFrom::Centroid,
            "postal.txt", 1};
}

TEST(BuildDataFilesTest, SpreadsZipCodesEvenlyAndKeepsTheirLinesTogether) {
    std::vector<qrxprep::ZipLine> lines;
    for (int z = 10; z < 21; ++z) lines.push_back(Line("100" + std::to_string(z)));
    // 10010 has a second place name; 11 zip codes: the first two files get two each.
    lines.insert(lines.begin() + 1, Line("10010", "City"));
    auto files = qrxprep::BuildDataFiles(lines);
    std::vector<std::size_t> counts;
    // The last line ends in CRLF too, so the number of pairs is the number of lines. Searching on
    // from at + 2 steps past the pair just found.
    for (const std::string& file : files) {
        std::size_t n = 0;
        for (std::size_t at = file.find("\r\n"); at != std::string::npos;
             at = file.find("\r\n", at + 2))
            ++n;
        counts.push_back(n);
    }
    EXPECT_EQ(counts, (std::vector<std::size_t>{3, 2, 1, 1, 1, 1, 1, 1, 1}));
    // Latitude 42.1097, longitude -86.4804 and accuracy mark 4 follow the six fields.
    EXPECT_EQ(files[0].substr(0, files[0].find("\r\n")),
              ",++,+|IT|Kg\\^`|>dot|>jpiot|-,-|/-),+42|(31)/3+/|/");
}

TEST(BuildDataFilesTest, EmptyFieldBeforeAnotherIsOneBlank) {
    qrxprep::ZipLine samoa = Line("96799", "Pago Pago");
    samoa.county = "";
    samoa.areaCode = "684";
    qrxprep::ZipLine military = Line("09001", "APO AE");
    military.county = "";
    military.areaCode = "";
    military.accuracy = "";  // none given: the line ends after the longitude
    auto files = qrxprep::BuildDataFiles({samoa, military});
    // The two zip codes go one to a file in input order, 96799 before 09001. An empty county or
    // area code becomes one blank because a field with text follows; the empty accuracy comes last
    // and adds nothing after its separator. Area code 684 is stored as "13/".
    EXPECT_EQ(files[0], "41244|IT|K\\bj K\\bj|>dot| |13/|/-),+42|(31)/3+/|/\r\n");
    EXPECT_EQ(files[1], "+4++,|IT|<KJ <@|>dot| | |/-),+42|(31)/3+/|\r\n");
}

// Nine entries come back even so, and the unused ones hold not even a line end.
TEST(BuildDataFilesTest, FewerThanNineZipCodesLeaveLastFilesEmpty) {
    auto files = qrxprep::BuildDataFiles({Line("10001"), Line("10002")});
    EXPECT_FALSE(files[0].empty());
    EXPECT_FALSE(files[1].empty());
    for (std::size_t k = 2; k < 9; ++k) EXPECT_TRUE(files[k].empty());
}

TEST(BuildDataFilesTest, UnstorableCharacterNamesFileAndLine) {
    std::vector<qrxprep::ZipLine> lines;
    // The 18 zip codes, 10010 to 10027, fill nine files with two each, so lines[3], zip code
    // 10013, is the second line of the second file.
    for (int z = 10; z < 28; ++z) lines.push_back(Line("100" + std::to_string(z)));
    lines[3].county = "50% County";  // second file, second line
    lines[3].sourceLine = 77;
    try {
        qrxprep::BuildDataFiles(lines);
        // FAIL records the failure and returns from the test; it does not end up in the handler
        // below.
        FAIL() << "no error";
    } catch (const qrxprep::PrepError& error) {
        std::string message = error.what();
        EXPECT_NE(message.find("QRX2.DAT line 2"), std::string::npos) << message;
        EXPECT_NE(message.find("zip code 10013"), std::string::npos) << message;
        EXPECT_NE(message.find("line 77"), std::string::npos) << message;
        // The message quotes the character as it was given, not the blank it would be lowered to.
        EXPECT_NE(message.find("\"%\""), std::string::npos) << message;
    }
}

}  // namespace
