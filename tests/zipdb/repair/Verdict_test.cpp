// The verdict on a file: sound or damaged, and why, in texts safe to show.
#include "zipdb/repair/Verdict.h"

#include <gtest/gtest.h>

#include "tests/zipdb/repair/TaxFile.h"
#include "zipdb/repair/FileHeader.h"

namespace zipdb::repair::test {
namespace {

using VerdictTest = TaxFileTest;

TEST_F(VerdictTest, SoundFileIsSoundAndLeftAlone) {
    const std::string before = Bytes(file);
    const CheckReport report = CheckDatabase(file);
    // The message is built only when the expectation fails, so front() is not called on the empty
    // list of a sound file.
    EXPECT_TRUE(report.Sound()) << report.problems.front();
    EXPECT_EQ(report.tableName, "TAXinfo");
    EXPECT_EQ(Bytes(file), before);
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"TAX.DBZ"});
}

TEST_F(VerdictTest, AnOverwrittenPageIsDamageWithSqlitesFindings) {
    std::string bytes = Bytes(file);
    const std::size_t page = RowsByPage(bytes).rbegin()->first;
    // 0x55 is no page type of SQLite's, so the page cannot pass for an empty one.
    std::fill_n(bytes.begin() + std::ptrdiff_t((page - 1) * pageSize), pageSize, '\x55');
    PutBytes(file, bytes);
    const CheckReport report = CheckDatabase(file);
    ASSERT_FALSE(report.Sound());
    EXPECT_LE(report.problems.size(), 5u);
    // The general phrase must not take the place of the specific findings.
    EXPECT_NE(report.problems.front(), "integrity check failed");  // SQLite's own words
    EXPECT_EQ(Bytes(file), bytes);
}

TEST(VerdictNamesTest, NamesAndFindingsFromTheFileAreSafeToShow) {
    testsupport::TempDir dir;
    const fs::path file = dir.Path() / "ODD.DBZ";
    const Layout layout({{ColumnKind::Text, 10, "Key"}});
    // Terminal control sequences: ESC ]0; up to BEL sets a window title, and the table's ESC [2J
    // clears the screen.
    const std::string index = "Key\x1b]0;owned\x07";
    {
        Engine engine;
        engine.OpenTable(file, "Odd\x1b[2J", 1, layout);
        Record row(layout);
        engine.BeginBulk(1);
        for (int i = 0; i < 3000; ++i) {
            row.SetField(0, "k" + std::to_string(i));
            engine.Insert(1, row);
        }
        engine.CommitBulk(1);
        engine.CreateIndex(1, index, false, {"Key"});
    }
    {
        // The index's root loses its entries: its rows are missing from it.
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_stmt* s = nullptr;
        // Automatic indexes have no SQL text, so the condition leaves the one created above.
        sqlite3_prepare_v2(
            db, "SELECT rootpage FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL", -1,
            &s, nullptr);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        const int root = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        sqlite3_close(db);
        std::string bytes = Bytes(file);
        const std::size_t pageSize = PageSizeOf(bytes);
        // Type 10 is an index leaf, and bytes 3 and 4 hold its cell count. The root now reads as a
        // valid but empty tree, so the damage shows only when the index is compared with the
        // table.
        bytes[(root - 1) * pageSize] = 10;  // an empty leaf
        bytes[(root - 1) * pageSize + 3] = 0;
        bytes[(root - 1) * pageSize + 4] = 0;
        PutBytes(file, bytes);
    }
    const CheckReport report = CheckDatabase(file);
    // The escape character becomes '?', while the printable rest stays.
    EXPECT_EQ(report.tableName, "Odd?[2J");
    ASSERT_FALSE(report.Sound());
    // A finding may quote the index's name, so neither of its control characters may come through.
    for (const std::string& problem : report.problems) {
        EXPECT_EQ(problem.find('\x1b'), std::string::npos) << problem;
        EXPECT_EQ(problem.find('\x07'), std::string::npos) << problem;
    }
}

}  // namespace
}  // namespace zipdb::repair::test
