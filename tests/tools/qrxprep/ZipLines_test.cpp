/*
 * Checks the steps that turn postal codes into zip lines, first singly and then together.
 * MilitaryState and MilitaryCity work on a place name and zip code, NearestAreaCode picks a code
 * by state and position, and BuildZipLines combines these with localities and primary area codes
 * into sorted output. The inputs are small tables built in the tests, so each expected value can
 * be worked out by hand.
 */
#include "tools/qrxprep/ZipLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/qrxprep/AreaCodes.h"
#include "tools/qrxprep/PrepError.h"

namespace {

struct MilitaryCase {
    const char* place;
    const char* zip;
    const char* state;
    const char* city;
};

// An empty expected state means the place is not military. The two functions are checked on the
// same rows, but the city comes from the place name alone, while the state needs the zip code too.
TEST(MilitaryStateTest, StateFromRangeElseFromPlaceNameCityFromFirstWord) {
    const std::vector<MilitaryCase> cases = {
        {"APO AA", "34002", "AA", "APO"},
        {"FPO AE", "09418", "AE", "FPO"},
        {"APO AP", "96201", "AP", "APO"},
        {"DPO AE", "09498", "AE", "DPO"},
        {"APO STA", "96365", "AP", "APO"},
        {"APO STA", "09100", "AE", "APO"},
        {"APO", "34099", "AA", "APO"},
        // The range wins over a name that says otherwise.
        {"APO AA", "96201", "AP", "APO"},
        {"FPO AA", "09501", "AE", "FPO"},
        {"FPO AA", "96860", "AA", "FPO"},  // outside the ranges: the name tells
        {"Somewhere", "12345", "", "Somewhere"},
        {"APOLLO", "12345", "", "APOLLO"},  // only the whole word counts
    };
    for (const MilitaryCase& c : cases) {
        EXPECT_EQ(qrxprep::MilitaryState(c.place, c.zip), c.state) << c.place << " " << c.zip;
        EXPECT_EQ(qrxprep::MilitaryCity(c.place), c.city) << c.place << " " << c.zip;
    }
}

TEST(NearestAreaCodeTest, NearestCentroidOfTheSameState) {
    qrxprep::NearestAreaCode codes({{"212", "NY", 40.78, -73.97},
                                    {"716", "NY", 42.89, -78.88},
                                    {"201", "NJ", 40.74, -74.03},  // nearer, other state
                                    {"646", "NY", 40.78, -73.97},  // tie with 212
                                    {"907", "AK", 61.2, -149.9}});
    // 201 is closer to this point (0.01 and 0.03 degrees off, against 0.03 and 0.03 for 212) but
    // belongs to NJ. 646 shares 212's centroid, and 212, listed earlier, is the answer.
    EXPECT_EQ(codes.For("NY", 40.75, -74.0), "212");
    EXPECT_EQ(codes.For("NY", 42.9, -78.8), "716");
    EXPECT_EQ(codes.For("AK", 21.3, -157.8), "907");  // far away, still the state's own
    EXPECT_EQ(codes.For("MH", 7.1, 171.4), "");       // a state without area codes
    EXPECT_EQ(codes.For("", 38.1, 15.6), "");         // military
}

qrxprep::PostalCode Postal(const std::string& zip, const std::string& place,
                           const std::string& state, int line) {
    return {zip,
            place,
            state,
            state.empty() ? "" : "Some County",
            40.7,
            -74.0 - line / 10.0,
            line == 3 ? "" : "4",
            "postal.txt",
            line};
}

TEST(BuildZipLinesTest, OrderDuplicatesAndSecondPlaceNames) {
    std::vector<qrxprep::PostalCode> postal = {
        Postal("10003", "New York", "NY", 1),
        Postal("02127", "Boston", "MA", 2),
        Postal("96860", "Jbphh", "HI", 3),
        Postal("96860", "FPO AA", "", 4),  // listed twice: the first entry counts
        Postal("09001", "APO AE", "", 5),
        Postal("10001", "New York", "NY", 6),
    };
    std::map<std::string, qrxprep::Locality> localities = {
        {"02127", {"South Boston", "MA"}},
        {"10001", {"New York", "NY"}},
        {"10003", {"Elsewhere", "NJ"}},  // another state: not this zip code's locality
    };
    qrxprep::NearestAreaCode areaCodes({{"617", "MA", 42.3, -71.0}, {"212", "NY", 40.7, -74.0}});
    // The exchange list wins over the nearest centroid; a military code gets none.
    std::map<std::string, std::string> primaries = {{"10003", "646"}, {"09001", "314"}};
    auto lines = qrxprep::BuildZipLines(postal, localities, primaries, areaCodes);
    std::vector<std::string> got;
    // std::to_string writes six decimals, hence -74.200000 in the expected texts.
    for (const auto& l : lines)
        got.push_back(l.zipCode + "|" + l.state + "|" + l.area + "|" + l.city + "|" + l.county +
                      "|" + l.areaCode + "|" + std::to_string(l.longitude) + "|" + l.accuracy);
    // Both lines of a zip code carry its location.
    EXPECT_EQ(got, (std::vector<std::string>{
                       "02127|MA|South Boston|Boston|Some County|617|-74.200000|4",
                       "02127|MA|Boston|Boston|Some County|617|-74.200000|4",
                       "09001|AE|APO|APO|||-74.500000|4",
                       "10001|NY|New York|New York|Some County|212|-74.600000|4",
                       "10003|NY|New York|New York|Some County|646|-74.100000|4",
                       "96860|HI|Jbphh|Jbphh|Some County||-74.300000|",
                   }));
}

TEST(BuildZipLinesTest, NoStateAtAllIsAnError) {
    // Zip code 12345 is in no military range and "Nowhere" names no military state, so nothing can
    // fill in the empty state.
    qrxprep::NearestAreaCode none({});
    EXPECT_THROW(qrxprep::BuildZipLines({Postal("12345", "Nowhere", "", 9)}, {}, {}, none),
                 qrxprep::PrepError);
}

}  // namespace
