/*
 * Builds the folder of data files that the qrxfind tests look things up in, runs the program there
 * and records the folder's contents. MakeFixture writes the database first, since the coordinates
 * are added to it, and then the companion files if they are wanted. A test takes a Snapshot before
 * and after its runs of Qrxfind and compares the two.
 */
#include "tests/find/FindFixture.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "tests/lookup/Fixture.h"
#include "zipdb/Coordinates.h"

namespace findtest {

void MakeFixture(const std::filesystem::path& dir, bool companions, bool coordinates) {
    // The file names below are relative, so `dir` has to be the current folder before the first
    // file is written.
    testsupport::ScopedChdir in(dir);
    // The columns are zip code, state, place, city, county and area code: Shoreham is a place
    // whose city is Saint Joseph. The rows are not in zip code order, so an ordered answer cannot
    // come from the order of writing alone.
    lookuptest::MakeZipDatabase(
        "QRX.DBZ", {
                       {"49085", "MI", "Saint Joseph", "Saint Joseph", "Berrien", "269"},
                       {"49085", "MI", "Shoreham", "Saint Joseph", "Berrien", "269"},
                       {"49007", "MI", "Kalamazoo", "Kalamazoo", "Kalamazoo", "269"},
                       {"49008", "MI", "Kalamazoo", "Kalamazoo", "Kalamazoo", "269"},
                       {"49022", "MI", "Benton Harbor", "Benton Harbor", "Berrien", "269"},
                       {"60601", "IL", "Chicago", "Chicago", "Cook", "312"},
                       {"00680", "PR", "Mayagüez", "Mayagüez", "Mayagüez", "787"},
                       {"43701-1234", "OH", "Zanesville", "Zanesville", "Muskingum", "740"},
                       {"60602", "IL", "Chicago", "Chicago", "Cook", "312"},
                   });
    // Every zip code but 43701-1234 has its coordinates.
    if (coordinates)
        zipdb::WriteCoordinates("QRX.DBZ", {{"49085", {42.0640, -86.4783}, 6},
                                            {"49022", {42.1086, -86.4234}, 6},
                                            {"49007", {42.2917, -85.5872}, 6},
                                            {"49008", {42.2622, -85.6096}, 6},
                                            {"60601", {41.8858, -87.6181}, 6},
                                            {"60602", {41.8829, -87.6321}, 6},
                                            {"00680", {18.2011, -67.1397}, 6}});
    if (!companions) return;
    lookuptest::AddExtra("TAX.DBZ", "49085", "東京 6%", "call first");
    lookuptest::AddExtra("TAX.DBZ", "49007", "A, \"B\"", "tab\there \x1b[31mred");
    lookuptest::AddMemo("MEMO.DBZ", "49085", "line one\r\nline, \"two\"");
    lookuptest::WriteFile("QRX.LBL", "Tax rate:\r\n");
}

testsupport::ProcessResult Qrxfind(const std::filesystem::path& dir,
                                   const std::vector<std::string>& args) {
    return testsupport::RunProcess(QRXFIND_BIN, args, dir);
}

std::vector<std::pair<std::string, std::string>> Snapshot(const std::filesystem::path& dir) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        files.emplace_back(entry.path().filename().string(), lookuptest::ReadFile(entry.path()));
    // The directory is listed in no fixed order; without sorting, two snapshots of the same files
    // could differ.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace findtest
