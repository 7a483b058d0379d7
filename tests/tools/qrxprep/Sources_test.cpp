/*
 * Writes small source files into a temporary folder and reads them back with ReadAreaCodes and
 * ReadPostalCodes. One test covers a good area code file; the parameterized one runs a table of
 * bad contents, each paired with the reader to call and a part of the expected error. The readers
 * take a least size, so that a well-formed file with too few entries is refused as well.
 */
#include "tools/qrxprep/Sources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

#include "tests/support/Process.h"
#include "tools/qrxprep/PrepError.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder for each case.
class SourceFolder {
public:
    fs::path Write(const std::string& name, const std::string& content) const {
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file before its path reaches a reader.
        std::ofstream(dir_.Path() / name, std::ios::binary) << content;
        return dir_.Path() / name;
    }

private:
    testsupport::TempDir dir_;
};

const std::string AreaCodes = R"({
    "201": {"type": "local", "city": "Bayonne", "stateCode": "NJ",
            "location": {"latitude": 40.925692, "longitude": -74.073135}},
    "212": {"type": "local", "city": "New York", "stateCode": "NY",
            "location": {"latitude": 40.78, "longitude": -73.97}},
    "800": {"type": "toll-free", "city": null, "stateCode": null,
            "location": {"latitude": null, "longitude": null}}
})";

TEST(ReadAreaCodesTest, LocalCodesInCodeOrder) {
    SourceFolder folder;
    // The least size is codes first, then states. The file holds exactly 2 local codes of 2
    // states, so {2, 2} also shows that meeting the minimum is enough; the toll-free 800 does not
    // count.
    auto codes = qrxprep::ReadAreaCodes(folder.Write("codes.json", AreaCodes), {2, 2});
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_EQ(codes[0].code, "201");
    EXPECT_EQ(codes[0].stateCode, "NJ");
    EXPECT_DOUBLE_EQ(codes[0].longitude, -74.073135);
    EXPECT_EQ(codes[1].code, "212");
}

struct BadSourceCase {
    const char* name;
    std::string content;
    std::function<void(const fs::path&)> read;
    std::string message;  // a part of the error
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const BadSourceCase& c, std::ostream* os) { *os << c.name; }

class BadSourceTest : public testing::TestWithParam<BadSourceCase> {};

TEST_P(BadSourceTest, IsAnErrorNamingTheFile) {
    const BadSourceCase& c = GetParam();
    SourceFolder folder;
    try {
        c.read(folder.Write("source.txt", c.content));
        FAIL() << "no error";
    } catch (const qrxprep::PrepError& error) {
        std::string message = error.what();
        // Searching backwards from position 0 can match at the start alone, so this asks that the
        // message begin with the file name.
        EXPECT_EQ(message.rfind("source.txt", 0), 0u) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

// Binds the minimum by value, so the returned reader can be stored in a case and called later.
// Codes({}) leaves the minimum at its defaults.
const auto Codes = [](qrxprep::SourceSize least) {
    return [least](const fs::path& file) { qrxprep::ReadAreaCodes(file, least); };
};
const auto Postal = [](qrxprep::SourceSize least) {
    return [least](const fs::path& file) { qrxprep::ReadPostalCodes(file, {"US"}, least); };
};
// A valid line of 12 columns that the bad cases cut up. Its first 17 characters are "US", a tab,
// "10001", a tab and "New York", so substr(17) starts at the tab after the place name; substr(2)
// drops just the country.
const std::string PostalLine =
    "US\t10001\tNew York\tNew York\tNY\tNew York\t061\t\t\t40.75\t-73.99\t4\n";

INSTANTIATE_TEST_SUITE_P(
    Sources, BadSourceTest,
    testing::Values(
        BadSourceCase{"JsonCutOff", AreaCodes.substr(0, 120), Codes({}),
                      "not valid JSON: parse error"},
        BadSourceCase{"JsonNotAnObject", "[1, 2]", Codes({}), "expected an object"},
        BadSourceCase{"CodeWithoutLocation", R"({"212": {"type": "local", "stateCode": "NY"}})",
                      Codes({}), "area code 212 lacks a state or a location"},
        BadSourceCase{"NoLocalCodes", R"({"800": {"type": "toll-free"}})", Codes({}),
                      "holds no local area codes"},
        BadSourceCase{
            "FewerCodesThanExpected", AreaCodes, Codes({300, 1}),
            "2 local area codes of 2 states, far fewer than the 300 of 1 states expected"},
        BadSourceCase{"FewerStatesThanExpected", AreaCodes, Codes({1, 51}), "far fewer"},
        BadSourceCase{"EmptyTsv", "", Postal({}), "holds no postal codes"},
        BadSourceCase{"NotUtf8", PostalLine + "US\t10002\tNew \xff York" + PostalLine.substr(17),
                      Postal({}), "line 2: not UTF-8 text"},
        BadSourceCase{"OtherCountry", PostalLine + "PR" + PostalLine.substr(2), Postal({}),
                      "line 2: a postal code of another country (PR)"},
        BadSourceCase{"TooFewColumns", PostalLine + "US\t10002\tNew York\n", Postal({}),
                      "line 2: expected 12 tab-separated columns"},
        BadSourceCase{"BadLatitude", "US\t10001\tA\tB\tNY\tC\t061\t\t\t40,75\t-73.99\t4\n",
                      Postal({}), "line 1: bad latitude or longitude"}),
    [](const testing::TestParamInfo<BadSourceCase>& info) { return info.param.name; });

}  // namespace
