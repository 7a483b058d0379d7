// qrxgen killed (SIGKILL) at points all over a rebuild: afterwards QRX.DBZ is the old
// database, byte for byte, or the complete new one with its six indexes, never anything in
// between; and the next run cleans up after the killed one.
//
// The kill point is text seen on qrxgen's output. Its output goes through a small pipe that
// the test reads slowly; a pipe gets plain lines, a few per data file, so qrxgen cannot
// run more than about a data file ahead of what the test has read when it kills it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "tests/generator/ScreenGrid.h"
#include "tests/support/Files.h"
#include "tests/support/Process.h"
#include "zipdb/Engine.h"
#include "zipdb/Layout.h"

namespace {

namespace fs = std::filesystem;

const fs::path Qrxgen = QRXGEN_PATH;
constexpr int LinesPerFile = 2000;

using testsupport::ReadFile;

// Nine data files of `linesPerFile` lines each, zip codes counted from `first`.
void WriteDataFiles(const fs::path& dir, int linesPerFile, int first) {
    int zip = first;
    for (int n = 1; n <= 9; ++n) {
        std::vector<std::string> lines;
        for (int k = 0; k < linesPerFile; ++k, ++zip) {
            std::string z = std::to_string(10000 + zip);
            lines.push_back(z + "|NY|Place " + z + "|City " + std::to_string(zip % 97) +
                            "|County " + std::to_string(zip % 13) + "|" +
                            std::to_string(200 + zip % 700));
        }
        generatortest::WriteDataFile(dir / ("QRX" + std::to_string(n) + ".DAT"), lines);
    }
}

// qrxgen running in `dir` with YES on its input, its output read up to `marker`: it runs
// on only as far as the small pipe lets it until the rest is read.
struct Paused {
    pid_t pid = -1;
    int out = -1;
    bool found = false;  // false when qrxgen ended before showing the marker
};

Paused StartUntil(const fs::path& dir, const std::string& marker) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return {};
    fcntl(out[0], F_SETPIPE_SZ, 4096);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        for (int fd : {in[0], in[1], out[0], out[1], null}) close(fd);
        if (chdir(dir.c_str()) != 0) _exit(126);
        execl(Qrxgen.c_str(), Qrxgen.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    [[maybe_unused]] ssize_t written = write(in[1], "YES\n", 4);
    close(in[1]);
    Paused paused{pid, out[0], false};
    std::string seen;
    char chunk[256];
    while (!paused.found) {
        ssize_t n = read(out[0], chunk, sizeof chunk);
        if (n <= 0) break;
        seen.append(chunk, static_cast<std::size_t>(n));
        paused.found = seen.find(marker) != std::string::npos;
        if (seen.size() > 4096) seen.erase(0, seen.size() - 1024);  // keep a tail for markers
    }
    return paused;
}

// Runs qrxgen in `dir` with YES on its input and kills it once `marker` has been read from
// its output. False when qrxgen ended before showing it.
bool KillAt(const fs::path& dir, const std::string& marker) {
    const Paused paused = StartUntil(dir, marker);
    if (paused.pid < 0) return false;
    kill(paused.pid, SIGKILL);
    close(paused.out);
    int status = 0;
    waitpid(paused.pid, &status, 0);
    return paused.found;
}

// The number of rows, or -1 when the file is not the complete database (a table with its
// six indexes).
int CompleteRows(const fs::path& dir) {
    if (!fs::exists(dir / "QRX.DBZ")) return -1;
    testsupport::ScopedChdir in(dir);
    try {
        zipdb::Engine engine;
        engine.OpenTable("QRX.DBZ", "QRXInfo", 1, zipdb::QRXInfoLayout());
        for (const zipdb::IndexDef& index : zipdb::QRXInfoIndexes())
            if (!engine.HasIndex(1, index.name)) return -1;
        return engine.RecordCount(1);
    } catch (const zipdb::EngineError&) {
        return -1;
    }
}

struct KillPoint {
    const char* name;
    std::string marker;
    enum { OldKept, NewComplete, Either } expect;
};
void PrintTo(const KillPoint& c, std::ostream* os) { *os << c.marker; }

class QrxgenKillTest : public testing::TestWithParam<KillPoint> {};

TEST_P(QrxgenKillTest, OldDatabaseOrCompleteNewOneNeverBetween) {
    const KillPoint& point = GetParam();
    testsupport::TempDir dir;
    WriteDataFiles(dir.Path(), 3, 0);  // the old database: 27 rows
    ASSERT_EQ(testsupport::RunProcess(Qrxgen, {}, dir.Path(), "YES\n").exitStatus, 0);
    const std::string old = ReadFile(dir.Path() / "QRX.DBZ");
    WriteDataFiles(dir.Path(), LinesPerFile, 100);

    ASSERT_TRUE(KillAt(dir.Path(), point.marker)) << "never showed " << point.marker;
    const bool oldKept = ReadFile(dir.Path() / "QRX.DBZ") == old;
    const bool newComplete = !oldKept && CompleteRows(dir.Path()) == 9 * LinesPerFile;
    EXPECT_TRUE(oldKept || newComplete);
    if (point.expect == KillPoint::OldKept) {
        EXPECT_TRUE(oldKept);
    }
    if (point.expect == KillPoint::NewComplete) {
        EXPECT_TRUE(newComplete);
    }

    // The next run builds the database and leaves nothing of the killed one behind.
    ASSERT_EQ(testsupport::RunProcess(Qrxgen, {}, dir.Path(), "YES\n").exitStatus, 0);
    EXPECT_EQ(CompleteRows(dir.Path()), 9 * LinesPerFile);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names.size(), 10u) << testing::PrintToString(names);
}

// A second qrxgen while one is importing: it says so and changes nothing, and the first
// one's run is not disturbed.
TEST(QrxgenTwoRunsTest, TheSecondSaysAnotherIsRunningAndChangesNothing) {
    testsupport::TempDir dir;
    WriteDataFiles(dir.Path(), 3, 0);
    ASSERT_EQ(testsupport::RunProcess(Qrxgen, {}, dir.Path(), "YES\n").exitStatus, 0);
    const std::string old = ReadFile(dir.Path() / "QRX.DBZ");
    WriteDataFiles(dir.Path(), LinesPerFile, 100);

    const Paused first = StartUntil(dir.Path(), "Importing:  QRX2.DAT");
    ASSERT_TRUE(first.found);
    const auto second = testsupport::RunProcess(Qrxgen, {}, dir.Path(), "YES\n");
    const std::string screen = testsupport::StripEscapes(second.out);
    EXPECT_NE(screen.find("Another qrxgen is generating QRX.DBZ in this folder; this one "
                          "changed nothing."),
              std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("kept unchanged"), std::string::npos) << screen;
    EXPECT_EQ(ReadFile(dir.Path() / "QRX.DBZ"), old);

    char chunk[4096];
    while (read(first.out, chunk, sizeof chunk) > 0) {
    }
    close(first.out);
    int status = 0;
    ASSERT_EQ(waitpid(first.pid, &status, 0), first.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(CompleteRows(dir.Path()), 9 * LinesPerFile);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.Path())) ++files;
    EXPECT_EQ(files, 10u);  // the data files and QRX.DBZ: no temporary file left
}

std::vector<KillPoint> KillPoints() {
    std::vector<KillPoint> points;
    points.push_back({"Confirmed", "Generating the Database", KillPoint::OldKept});
    for (int n = 1; n <= 9; ++n) {
        std::string file = "QRX" + std::to_string(n) + ".DAT";
        points.push_back({"", "Importing:  " + file, KillPoint::OldKept});
        // The count after each file's last line (the ninth is the last line of all).
        if (n < 9)
            points.push_back({"", "Processing:   " + std::to_string(n * LinesPerFile) + " ",
                              KillPoint::OldKept});
    }
    points.push_back(
        {"LastLine", "Processing:   " + std::to_string(9 * LinesPerFile) + " ", KillPoint::Either});
    points.push_back({"Flushing", "Flushing buffers", KillPoint::Either});
    for (const char* index : {"Zip", "State", "Place Name", "City", "County", "Area Code"})
        points.push_back({"", std::string("Generating ") + index + " Index", KillPoint::Either});
    points.push_back({"FinalFlush", "Flushing Buffers ... Please wait", KillPoint::Either});
    points.push_back({"End", "-- End --", KillPoint::NewComplete});
    return points;
}

std::string PointName(const testing::TestParamInfo<KillPoint>& info) {
    if (*info.param.name != '\0') return info.param.name;
    std::string name;
    for (char c : info.param.marker)
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Points, QrxgenKillTest, testing::ValuesIn(KillPoints()), PointName);

}  // namespace
