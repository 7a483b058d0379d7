// qrxprep as a user runs it, and its files read back by qrxgen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/Process.h"
#include "zipdb/Engine.h"
#include "zipdb/Layout.h"
#include "zipdb/Record.h"

namespace {

using testsupport::RunProcess;
namespace fs = std::filesystem;

const fs::path Qrxprep = QRXPREP_PATH;
const fs::path Qrxgen = QRXGEN_PATH;
const fs::path ShippedData = QRX_DATA_DIR;

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A small source folder in the shape of the shipped data.
void WriteFixture(const fs::path& dir, const std::string& extraCounty = "") {
    std::ofstream(dir / "geonames-us-postal.txt")
        << "US\t88001\tLas Cruces\tNew Mexico\tNM\tDo\xc3\xb1"
           "a Ana\t013\t\t\t32.3\t-106.7\t4\n"
        << "US\t02127\tBoston\tMassachusetts\tMA\tSuffolk" << extraCounty
        << "\t025\t\t\t42.33\t-71.05\t4\n"
        << "US\t09001\tAPO AE\t\t\t\t\t\t\t38.1\t15.6\t\n"
        << "US\t10001\tNew York\tNew York\tNY\tNew York\t061\t\t\t40.75\t-73.99\t4\n";
    std::ofstream(dir / "zcta-localities.tsv") << "zip\tlocality\tstate\tcounty\tcounties_all\n"
                                               << "02127\tSouth Boston\tMA\tSuffolk\tSuffolk\n"
                                               << "10001\tNew York\tNY\tNew York\tNew York\n";
    std::ofstream(dir / "nanp-area-codes.json") << R"({
        "212": {"type": "local", "city": "New York", "state": "New York", "stateCode": "NY",
                "location": {"latitude": 40.78, "longitude": -73.97}},
        "575": {"type": "local", "city": "Las Cruces", "state": "New Mexico", "stateCode": "NM",
                "location": {"latitude": 33.0, "longitude": -106.0}},
        "617": {"type": "local", "city": "Boston", "state": "Massachusetts", "stateCode": "MA",
                "location": {"latitude": 42.36, "longitude": -71.06}},
        "800": {"type": "toll-free", "city": null, "state": null, "stateCode": null,
                "location": {"latitude": null, "longitude": null}}
    })";
}

TEST(QrxprepTest, RoundTripThroughQrxgen) {
    testsupport::TempDir sources, run;
    WriteFixture(sources.Path());
    auto prep = RunProcess(Qrxprep, {sources.Path().string(), "."}, run.Path());
    ASSERT_EQ(prep.exitStatus, 0) << prep.err;
    auto gen = RunProcess(Qrxgen, {}, run.Path(), "YES\n");
    ASSERT_EQ(gen.exitStatus, 0) << gen.out;

    testsupport::ScopedChdir inRun(run.Path());
    zipdb::Engine engine;
    engine.OpenTable("QRX.DBZ", "QRXInfo", 1, zipdb::QRXInfoLayout());
    std::vector<std::vector<std::string>> rows;
    zipdb::ZipRecord record;
    for (engine.MoveFirst(1); !engine.AtEnd(1); engine.MoveNext(1)) {
        engine.Retrieve(1, record);
        std::vector<std::string> row;
        for (std::size_t c = 0; c < 6; ++c) {
            std::string v = record.Field(c);
            row.push_back(v.substr(0, v.find_last_not_of(' ') + 1));
        }
        rows.push_back(row);
    }
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{
                        {"02127", "MA", "South Boston", "Boston", "Suffolk", "617"},
                        {"02127", "MA", "Boston", "Boston", "Suffolk", "617"},
                        {"09001", "AE", "APO AE", "APO AE", "", ""},
                        {"10001", "NY", "New York", "New York", "New York", "212"},
                        {"88001", "NM", "Las Cruces", "Las Cruces",
                         "Do\xc3\xb1"
                         "a Ana",
                         "575"},
                    }));
}

TEST(QrxprepTest, ShippedDataIsTheSameByteForByteOnEveryRun) {
    testsupport::TempDir first, second;
    ASSERT_EQ(
        RunProcess(Qrxprep, {ShippedData.string(), first.Path().string()}, first.Path()).exitStatus,
        0);
    ASSERT_EQ(RunProcess(Qrxprep, {ShippedData.string(), "out"}, second.Path()).exitStatus, 0);
    std::size_t lines = 0;
    for (int n = 1; n <= 9; ++n) {
        std::string name = "QRX" + std::to_string(n) + ".DAT";
        std::string content = Read(first.Path() / name);
        EXPECT_FALSE(content.empty()) << name;
        EXPECT_EQ(content, Read(second.Path() / "out" / name)) << name;
        for (char c : content) lines += c == '\n';
    }
    EXPECT_GT(lines, 41000u);  // one per zip code and some second place names
}

TEST(QrxprepTest, UnencodableCharacterStopsBeforeWritingAnything) {
    testsupport::TempDir sources, run;
    WriteFixture(sources.Path(), " 100%");
    auto prep = RunProcess(Qrxprep, {sources.Path().string(), "."}, run.Path());
    EXPECT_EQ(prep.exitStatus, 1);
    EXPECT_NE(prep.err.find("QRX1.DAT line 1"), std::string::npos) << prep.err;
    EXPECT_NE(prep.err.find("geonames-us-postal.txt line 2"), std::string::npos) << prep.err;
    EXPECT_TRUE(fs::is_empty(run.Path()));
}

TEST(QrxprepTest, MissingSourceAndWrongArguments) {
    testsupport::TempDir empty;
    auto missing = RunProcess(Qrxprep, {empty.Path().string(), "."}, empty.Path());
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_NE(missing.err.find("geonames-us-postal.txt"), std::string::npos);
    EXPECT_EQ(RunProcess(Qrxprep, {"only-one"}, empty.Path()).exitStatus, 2);
    auto help = RunProcess(Qrxprep, {"--help"}, empty.Path());
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.out.find("qrxprep ../data ."), std::string::npos);
    EXPECT_EQ(RunProcess(Qrxprep, {"--version"}, empty.Path()).out, "qrxprep " QRX_VERSION "\n");
}

}  // namespace
