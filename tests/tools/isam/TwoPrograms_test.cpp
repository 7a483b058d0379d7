// isampack and isamrepr run while another program commits writes to the same file, as real
// processes on one folder: every write the other program was told is committed is in the
// file afterwards, and a file that is busy is reported as busy, never as damaged.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "tests/zipdb/repair/TaxFile.h"
#include "zipdb/repair/Verdict.h"

namespace {

using namespace zipdb::repair::test;

constexpr int kMaxWrites = 20000;  // the writer's bound; it stops when told to
constexpr int kRuns = 3;           // runs of the program while the writer writes, at least
constexpr int kMaxRuns = 30;       // and until one was not refused as busy, at most

// A process that sets the Notes of row i to "w<i>", one commit each, through a new
// connection each time (as one sqlite3 shell run after another), until it is told to
// stop. It reports each i whose commit succeeded on `report`.
pid_t StartWriter(const fs::path& file, const int (&reportPipe)[2], const int (&stopPipe)[2]) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int report = reportPipe[1], stop = stopPipe[0];
    close(reportPipe[0]);
    close(stopPipe[1]);  // told to stop when the test closes its end
    for (int i = 0; i < kMaxWrites && i < kRowCount; ++i) {
        pollfd told{stop, POLLIN, 0};
        if (poll(&told, 1, 0) != 0) break;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            zipdb::fileformat::RegisterTextCollation(db);
            sqlite3_busy_timeout(db, 2000);
            sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
            const std::string sql = "UPDATE TAXinfo SET Notes = 'w" + std::to_string(i) +
                                    "' WHERE ZipCode = '" + std::to_string(10000 + i) + "'";
            if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK &&
                sqlite3_changes(db) == 1 && write(report, &i, sizeof i) != sizeof i) {
                _exit(1);
            }
        }
        sqlite3_close(db);
    }
    _exit(0);
}

// The Notes of every row by its zip code, both without their trailing blanks.
std::map<std::string, std::string> NotesByZip(const fs::path& file) {
    std::map<std::string, std::string> notes;
    for (const auto& [zip, note] : TextPairs(file, "SELECT ZipCode, Notes FROM TAXinfo"))
        notes[zip.substr(0, zip.find(' '))] = note.substr(0, note.find(' '));
    return notes;
}

struct Case {
    const char* name;
    const char* program;
    const char* done;  // on standard output after a run that was not refused as busy
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class TwoProgramsTest : public TaxFileTest, public testing::WithParamInterface<Case> {};

TEST_P(TwoProgramsTest, NoCommittedWriteIsLostAndBusyIsBusy) {
    const Case& c = GetParam();
    int report[2], stop[2];
    ASSERT_EQ(pipe(report), 0);
    ASSERT_EQ(pipe(stop), 0);
    const pid_t writer = StartWriter(file, report, stop);
    ASSERT_GT(writer, 0);
    close(report[1]);
    close(stop[0]);
    std::vector<int> committed(1);
    // The program starts once the writer has committed.
    ASSERT_EQ(read(report[0], committed.data(), sizeof(int)), ssize_t(sizeof(int)));

    int done = 0;
    // A run may be refused as busy, on a loaded machine several in a row: the runs go on
    // until one has done its work, so that it is seen whole beside the writer's commits.
    for (int run = 0; run < kMaxRuns && (run < kRuns || done == 0); ++run) {
        const auto result = testsupport::RunProcess(c.program, {"TAX.DBZ", "tax.bak"}, dir.Path());
        ASSERT_FALSE(result.timedOut);
        EXPECT_EQ(result.out.find("damaged"), std::string::npos) << result.out;
        if (result.exitStatus == 0) {
            EXPECT_NE(result.out.find(c.done), std::string::npos) << result.out;
            ++done;
        } else {
            EXPECT_NE(result.err.find("TAX.DBZ: the file is in use by another program"),
                      std::string::npos)
                << result.err;
        }
    }
    close(stop[1]);
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_EQ(status, 0);
    for (int i; read(report[0], &i, sizeof i) == ssize_t(sizeof i);) committed.push_back(i);
    close(report[0]);
    EXPECT_GT(done, 0);

    const auto notes = NotesByZip(file);
    for (int i : committed) {
        EXPECT_EQ(notes.at(std::to_string(10000 + i)), "w" + std::to_string(i)) << "write " << i;
    }
    EXPECT_TRUE(zipdb::repair::CheckDatabase(file).Sound());
}

// A program that holds the file in a write transaction all along: the tool says the file is
// in use and leaves it, and the write it then commits is there.
TEST_P(TwoProgramsTest, AFileHeldByAWriterIsBusyNotDamaged) {
    const Case& c = GetParam();
    int held[2], go[2];
    ASSERT_EQ(pipe(held), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        close(go[1]);  // the end of the test's word is its closing go[1]
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        zipdb::fileformat::RegisterTextCollation(db);
        char byte = 0;
        const bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE; UPDATE TAXinfo SET Notes = 'held'",
                                     nullptr, nullptr, nullptr) == SQLITE_OK &&
                        write(held[1], "h", 1) == 1 && read(go[0], &byte, 1) >= 0 &&
                        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        _exit(ok ? 0 : 1);
    }
    close(held[1]);
    close(go[0]);
    char byte = 0;
    ASSERT_EQ(read(held[0], &byte, 1), 1);
    close(held[0]);
    const std::string before = Bytes(file);

    const auto result = testsupport::RunProcess(c.program, {"TAX.DBZ", "tax.bak"}, dir.Path());
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out.find("damaged"), std::string::npos) << result.out;
    EXPECT_NE(result.err.find("TAX.DBZ: the file is in use by another program"), std::string::npos)
        << result.err;
    EXPECT_EQ(Bytes(file), before);
    EXPECT_FALSE(fs::exists(backup));

    close(go[1]);
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(NotesByZip(file).at("10000"), "held");
}

INSTANTIATE_TEST_SUITE_P(Programs, TwoProgramsTest,
                         testing::Values(Case{"isampack", ISAMPACK_PATH, "Packed TAX.DBZ: "},
                                         Case{"isamrepr", ISAMREPR_PATH,
                                              "TAX.DBZ is sound (table TAXinfo)"}),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
