// isamrepr killed at every point of its writes (a kill table): whatever the moment, the
// file holds its old content or the repaired one, a backup once it was made, and the next
// run removes the killed run's hidden files and finishes the repair.
//
// ctest runs a few points; QRX_KILL_POINTS=N runs N points spread over all the writes
// (tests/tools/isam/kill-table.sh runs every one).
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/zipdb/repair/TaxFile.h"

namespace zipdb::repair::test {
namespace {

class KilledRepairTest : public TaxFileTest {
protected:
    void SetUp() override {
        TaxFileTest::SetUp();
        LeaveHotJournal();
        // A page of the ZipCode index, which the killed write did not touch: the file is
        // damaged also once its journal is rolled back.
        std::string bytes = Bytes(file);
        for (std::size_t page = 2; page * pageSize <= bytes.size(); ++page) {
            const std::string content = Page(bytes, page);
            if (std::uint8_t(content[0]) == 10 && content.find("tax ") == std::string::npos &&
                content.find("1001") != std::string::npos) {
                std::fill_n(bytes.begin() + std::ptrdiff_t((page - 1) * pageSize), pageSize, 'x');
                break;
            }
        }
        PutBytes(file, bytes);
        damaged = bytes;
        journal = Bytes(JournalPath());
    }
    fs::path JournalPath() const { return file.string() + "-journal"; }
    void Restore() {
        for (const auto& entry : fs::directory_iterator(dir.Path())) fs::remove(entry.path());
        PutBytes(file, damaged);
        PutBytes(JournalPath(), journal);
    }
    testsupport::ProcessResult Repair(const std::string& killAt, const std::string& countTo = "") {
        setenv("LD_PRELOAD", KILL_SHIM_PATH, 1);
        setenv("QRX_KILL_AT", killAt.c_str(), 1);
        if (!countTo.empty()) setenv("QRX_KILL_COUNT", countTo.c_str(), 1);
        auto result = testsupport::RunProcess(ISAMREPR_PATH, {"TAX.DBZ", "tax.bak"}, dir.Path());
        unsetenv("LD_PRELOAD");
        unsetenv("QRX_KILL_AT");
        unsetenv("QRX_KILL_COUNT");
        EXPECT_FALSE(result.timedOut);
        return result;
    }
    std::string damaged, journal;
};

TEST_F(KilledRepairTest, EveryKillLeavesTheOldFileOrTheNewAndTheNextRunFinishes) {
    testsupport::TempDir scratch;
    const fs::path countFile = scratch.Path() / "count";
    const auto reference = Repair("0", countFile.string());
    ASSERT_EQ(reference.exitStatus, 0) << reference.err;
    const auto expectedRows = NotesThrough(file, "");
    ASSERT_EQ(expectedRows.size(), std::size_t(kRowCount));  // the index page holds no row
    const long calls = std::stol(Bytes(countFile));
    ASSERT_GT(calls, 20);

    const char* wanted = std::getenv("QRX_KILL_POINTS");
    const long points = std::min(calls, wanted ? std::atol(wanted) : 12L);
    for (long i = 0; i < points; ++i) {
        const long killAt = 1 + i * (calls - 1) / std::max(points - 1, 1L);
        SCOPED_TRACE("killed before call " + std::to_string(killAt) + " of " +
                     std::to_string(calls));
        Restore();
        const auto killed = Repair(std::to_string(killAt));
        ASSERT_EQ(killed.exitStatus, 128 + SIGKILL) << killed.out << killed.err;

        // The old file with its journal, or, once the backup holds both, the file rolled
        // back or replaced.
        if (Bytes(file) == damaged) {
            EXPECT_EQ(Bytes(JournalPath()), journal);
        } else {
            EXPECT_EQ(Bytes(backup), damaged);
            EXPECT_EQ(Bytes(backup.string() + "-journal"), journal);
            if (fs::exists(JournalPath())) {
                EXPECT_EQ(Bytes(JournalPath()), journal);  // killed while rolling back
            }
        }

        const auto next = Repair("0");
        ASSERT_EQ(next.exitStatus, 0) << next.out << next.err;
        EXPECT_EQ(NotesThrough(file, ""), expectedRows);
        for (const std::string& name : Names(dir.Path())) {
            EXPECT_TRUE(name == "TAX.DBZ" || name == "tax.bak" || name == "tax.bak-journal")
                << name;
        }
    }
}

}  // namespace
}  // namespace zipdb::repair::test
