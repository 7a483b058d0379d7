// The sqlite3 shell reads a database file through its indexes once the text comparison is
// loaded as an extension.
#include <gtest/gtest.h>

#include "tests/support/Process.h"
#include "zipdb/Engine.h"

namespace zipdb {
namespace {

using testsupport::RunProcess;
using testsupport::TempDir;

TEST(ShellExtension, TheShellCountsAndSearchesThroughTheIndexes) {
    TempDir dir;
    {
        // The inner block destroys the engine before the shell starts, so the shell works on a
        // file the engine has let go of.
        Engine engine;
        engine.OpenTable((dir.Path() / "QRX.DBZ").string(), "QRXInfo", 1, QRXInfoLayout());
        for (const auto& [zip, city] :
             {std::pair{"02108", "Boston"}, {"H2X", "Montréal"}, {"10001", "New York"}}) {
            ZipRecord rec;
            rec.SetZipCode(zip);
            rec.SetCity(city);
            engine.Insert(1, rec);
        }
        engine.CreateIndex(1, "City", false, {"City", "ZipCode"});
    }
    // The second query matches the stored Montréal although accent, case and trailing blanks
    // differ. Descending city order is New York, Montréal, Boston, hence 10001, H2X, 02108.
    const std::string sql =
        "SELECT count(*) FROM QRXInfo;"
        "SELECT ZipCode FROM QRXInfo WHERE City = 'MONTREAL  ';"
        "SELECT ZipCode FROM QRXInfo ORDER BY City DESC;"
        "EXPLAIN QUERY PLAN SELECT * FROM QRXInfo WHERE City = 'boston';";
    // The -cmd option runs the load before the SQL, so the comparison is registered when the first
    // query needs it.
    auto r =
        RunProcess(SQLITE3_SHELL, {"-cmd", ".load " QRXTEXT_EXTENSION, "QRX.DBZ", sql}, dir.Path());
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // Text before the plan holds the rows of the first three queries; the plan itself is searched
    // just for the index name.
    EXPECT_EQ(r.out.substr(0, r.out.find("QUERY PLAN")), "3\nH2X\n10001\nH2X\n02108\n");
    EXPECT_NE(r.out.find("USING INDEX City"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace zipdb
