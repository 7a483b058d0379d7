// qrxprep as a user runs it, and its files read back by qrxgen.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "base/Trim.h"
#include "tests/generator/FolderSnapshot.h"
#include "tests/support/Files.h"
#include "tests/support/Process.h"
#include "zipdb/Coordinates.h"
#include "zipdb/Engine.h"
#include "zipdb/Layout.h"
#include "zipdb/Record.h"

namespace {

using testsupport::RunProcess;
namespace fs = std::filesystem;

const fs::path Qrxprep = QRXPREP_PATH;
const fs::path Qrxgen = QRXGEN_PATH;
const fs::path ShippedData = QRX_DATA_DIR;

using testsupport::ReadFile;

// The sources qrxprep reads, as shipped in data/, in the order it reads them.
const std::vector<std::string> SourceFiles = {
    "geonames-us-postal.txt", "geonames-territories-postal.txt",
    "zcta-localities.tsv",    "zip-area-codes.tsv",
    "nanp-area-codes.json",   "nanp-territory-area-codes.json"};

// Links every shipped source into `dir`, so that a test can replace one of them.
void LinkSources(const fs::path& dir) {
    for (const std::string& name : SourceFiles) fs::create_symlink(ShippedData / name, dir / name);
}

void Replace(const fs::path& file, const std::string& content) {
    fs::remove(file);
    std::ofstream(file, std::ios::binary) << content;
}

// Nine data files that must stay as they are when qrxprep fails.
void WriteOldDataFiles(const fs::path& dir) {
    for (int n = 1; n <= 9; ++n)
        std::ofstream(dir / ("QRX" + std::to_string(n) + ".DAT"), std::ios::binary)
            << "old " << n << "\r\n";
}

// The rows of one zip code, in the order qrxgen stored them, without trailing blanks.
std::vector<std::vector<std::string>> RowsOf(zipdb::Engine& engine, const std::string& zip) {
    std::vector<std::vector<std::string>> rows;
    zipdb::ZipRecord record;
    for (engine.SeekEqual(1, {zip}); !engine.AtEnd(1); engine.MoveNext(1)) {
        engine.Retrieve(1, record);
        std::vector<std::string> row;
        for (std::size_t c = 0; c < 6; ++c) {
            row.emplace_back(base::TrimTrailingBlanks(record.Field(c)));
        }
        if (row[0] != zip) break;
        rows.push_back(row);
    }
    return rows;
}

using Rows = std::vector<std::vector<std::string>>;

TEST(QrxprepTest, ShippedDataThroughQrxgen) {
    testsupport::TempDir run;
    auto prep = RunProcess(Qrxprep, {ShippedData.string(), "."}, run.Path());
    ASSERT_EQ(prep.exitStatus, 0) << prep.err;
    auto gen = RunProcess(Qrxgen, {}, run.Path(), "YES\n");
    ASSERT_EQ(gen.exitStatus, 0) << gen.out;

    testsupport::ScopedChdir inRun(run.Path());
    zipdb::Engine engine;
    engine.OpenTable("QRX.DBZ", "QRXInfo", 1, zipdb::QRXInfoLayout());
    engine.SetIndex(1, "ZIP");
    const std::vector<Rows> expected = {
        // A census locality that differs from the postal city gives a second line.
        {{"02127", "MA", "South Boston", "Boston", "Suffolk", "617"},
         {"02127", "MA", "Boston", "Boston", "Suffolk", "617"}},
        {{"88001", "NM", "Las Cruces", "Las Cruces",
          "Do\xc3\xb1"
          "a Ana",
          "575"}},
        // The exchange list's primary code (the nearest centroid is 934, an overlay).
        {{"00501", "NY", "Holtsville", "Holtsville", "Suffolk", "631"}},
        // Not in the exchange list: the nearest centroid of the state's codes.
        {{"20001", "DC", "Washington", "Washington", "District of Columbia", "202"}},
        {{"00610", "PR", "Anasco", "Anasco", "Anasco", "787"}},
        {{"00802", "VI", "St Thomas", "St Thomas", "St. Thomas", "340"}},
        // No county: the area code after it is kept all the same.
        {{"96799", "AS", "Pago Pago", "Pago Pago", "", "684"}},
        // Outside the numbering plan: no area code.
        {{"96941", "FM", "Pohnpei", "Pohnpei", "Pohnpei", ""}},
        // Military codes: the city as the postal service writes it, the state from the zip
        // code's range, which GeoNames' name ("APO AA") contradicts; no area code.
        {{"09001", "AE", "APO", "APO", "", ""}},
        {{"96201", "AP", "APO", "APO", "", ""}},
        {{"96365", "AP", "APO", "APO", "", ""}},  // "APO STA" in GeoNames
    };
    for (const Rows& rows : expected) EXPECT_EQ(RowsOf(engine, rows[0][0]), rows);
    EXPECT_EQ(engine.RecordCount(1), 41898);  // 41,711 zip codes, 187 of them twice
    engine.CloseAll();

    // Every zip code has its GeoNames location beside it.
    zipdb::Coordinates coordinates("QRX.DBZ");
    ASSERT_TRUE(coordinates.Present());
    const zipdb::ZipDistance stJosephToChicago = coordinates.Between("49085", "60601");
    ASSERT_TRUE(stJosephToChicago.Found());
    EXPECT_EQ(zipdb::TenthsText(zipdb::FromKm(stJosephToChicago.km, zipdb::DistanceUnit::Miles)),
              "59.8");
    EXPECT_EQ(zipdb::TenthsText(stJosephToChicago.km), "96.3");
    EXPECT_EQ(stJosephToChicago.from.zip.accuracy, 4);
    EXPECT_EQ(coordinates.Locate("09001").status, zipdb::GeoStatus::Found);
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
        std::string content = ReadFile(first.Path() / name);
        EXPECT_FALSE(content.empty()) << name;
        EXPECT_EQ(content, ReadFile(second.Path() / "out" / name)) << name;
        for (char c : content) lines += c == '\n';
    }
    EXPECT_EQ(lines, 41898u);
}

// qrxprep alone: the sources installed beside the programs (in the build folder as once
// installed), into the current folder; one folder given is the sources, the output here.
TEST(QrxprepTest, WithoutFoldersTheInstalledSourcesRefreshTheCurrentFolder) {
    testsupport::TempDir alone, one, both;
    ASSERT_EQ(RunProcess(Qrxprep, {}, alone.Path()).exitStatus, 0);
    ASSERT_EQ(RunProcess(Qrxprep, {ShippedData.string()}, one.Path()).exitStatus, 0);
    ASSERT_EQ(RunProcess(Qrxprep, {ShippedData.string(), "out"}, both.Path()).exitStatus, 0);
    for (int n = 1; n <= 9; ++n) {
        const std::string name = "QRX" + std::to_string(n) + ".DAT";
        const std::string content = ReadFile(both.Path() / "out" / name);
        EXPECT_FALSE(content.empty()) << name;
        EXPECT_EQ(ReadFile(alone.Path() / name), content) << name;
        EXPECT_EQ(ReadFile(one.Path() / name), content) << name;
    }
    for (const auto& folder : {alone.Path(), one.Path()}) {
        EXPECT_FALSE(std::filesystem::exists(folder / "sources"));
    }
}

TEST(QrxprepTest, UnencodableCharacterStopsBeforeWritingAnything) {
    testsupport::TempDir sources, run;
    LinkSources(sources.Path());
    Replace(sources.Path() / "geonames-us-postal.txt",
            ReadFile(ShippedData / "geonames-us-postal.txt") +
                "US\t99999\tSomewhere\tAlaska\tAK\t100% County\t000\t\t\t60.0\t-150.0\t4\n");
    WriteOldDataFiles(run.Path());
    const auto before = generatortest::FolderSnapshot(run.Path());
    auto prep = RunProcess(Qrxprep, {sources.Path().string(), "."}, run.Path());
    EXPECT_EQ(prep.exitStatus, 1);
    EXPECT_NE(prep.err.find("QRX9.DAT line "), std::string::npos) << prep.err;
    EXPECT_NE(prep.err.find("geonames-us-postal.txt line 41491"), std::string::npos) << prep.err;
    EXPECT_EQ(generatortest::FolderSnapshot(run.Path()), before);
}

// Every source, broken every way: a clear message naming it, exit 1, and the data files
// that were there stay exactly as they were.
enum class Breakage { Damaged, Truncated, Empty, Foreign, Swapped, Folder, Fifo, DevZero };

std::string BreakageName(Breakage b) {
    const char* names[] = {"Damaged", "Truncated", "Empty", "Foreign",
                           "Swapped", "Folder",    "Fifo",  "DevZero"};
    return names[static_cast<int>(b)];
}

void Break(const fs::path& sources, const std::string& name, Breakage breakage) {
    const fs::path file = sources / name;
    std::string shipped = ReadFile(ShippedData / name);
    fs::remove(file);
    switch (breakage) {
        case Breakage::Damaged:
            shipped.replace(shipped.size() / 2, 16, std::string(16, '\xff'));
            return Replace(file, shipped);
        case Breakage::Truncated:
            return Replace(file, shipped.substr(0, shipped.size() * 3 / 5));
        case Breakage::Empty:
            return Replace(file, "");
        case Breakage::Foreign:  // not a data file at all: a program
            return Replace(file, ReadFile(Qrxprep));
        case Breakage::Swapped: {  // the next source in its place
            auto at = std::find(SourceFiles.begin(), SourceFiles.end(), name) - SourceFiles.begin();
            return Replace(file,
                           ReadFile(ShippedData / SourceFiles[(at + 1) % SourceFiles.size()]));
        }
        case Breakage::Folder:
            fs::create_directory(file);
            return;
        case Breakage::Fifo:
            mkfifo(file.c_str(), 0644);
            return;
        case Breakage::DevZero:
            fs::create_symlink("/dev/zero", file);
            return;
    }
}

class BadSourceTest : public testing::TestWithParam<std::tuple<std::string, Breakage>> {};

TEST_P(BadSourceTest, NamesTheFileAndChangesNothing) {
    const auto& [name, breakage] = GetParam();
    testsupport::TempDir sources, run;
    LinkSources(sources.Path());
    Break(sources.Path(), name, breakage);
    WriteOldDataFiles(run.Path());
    const auto before = generatortest::FolderSnapshot(run.Path());
    auto prep = RunProcess(Qrxprep, {sources.Path().string(), "."}, run.Path(), "",
                           std::chrono::seconds(10));
    ASSERT_FALSE(prep.timedOut);
    EXPECT_EQ(prep.exitStatus, 1);
    EXPECT_EQ(prep.err.rfind("qrxprep: ", 0), 0u) << prep.err;
    EXPECT_NE(prep.err.find(name), std::string::npos) << prep.err;
    EXPECT_EQ(prep.err.find('\n'), prep.err.size() - 1) << prep.err;  // one line, no junk
    EXPECT_EQ(generatortest::FolderSnapshot(run.Path()), before);
}

INSTANTIATE_TEST_SUITE_P(Sources, BadSourceTest,
                         testing::Combine(testing::ValuesIn(SourceFiles),
                                          testing::Values(Breakage::Damaged, Breakage::Truncated,
                                                          Breakage::Empty, Breakage::Foreign,
                                                          Breakage::Swapped, Breakage::Folder,
                                                          Breakage::Fifo, Breakage::DevZero)),
                         [](const testing::TestParamInfo<std::tuple<std::string, Breakage>>& info) {
                             std::string name;
                             for (char c : std::get<0>(info.param))
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name + BreakageName(std::get<1>(info.param));
                         });

TEST(QrxprepTest, WrongArgumentsHelpAndVersion) {
    testsupport::TempDir empty;
    auto missing = RunProcess(Qrxprep, {empty.Path().string(), "."}, empty.Path());
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_NE(missing.err.find("geonames-us-postal.txt"), std::string::npos);
    auto wrong = RunProcess(Qrxprep, {"one", "two", "three"}, empty.Path());
    EXPECT_EQ(wrong.exitStatus, 1);
    EXPECT_EQ(wrong.err.rfind(
                  "qrxprep: unexpected argument three\nUsage: qrxprep [SOURCE_DIR] [OUT_DIR]\n", 0),
              0u)
        << wrong.err;
    auto help = RunProcess(Qrxprep, {"--help"}, empty.Path());
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.out.find("qrxprep alone refreshes the data files of the current folder"),
              std::string::npos);
    EXPECT_NE(help.out.find("or on wrong arguments"), std::string::npos);
    EXPECT_EQ(RunProcess(Qrxprep, {"--version"}, empty.Path()).out, "qrxprep " QRX_VERSION "\n");
}

}  // namespace
