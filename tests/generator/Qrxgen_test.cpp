// qrxgen as a user runs it from a script: a process in a folder, answers on a pipe.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>

#include "tests/generator/FolderSnapshot.h"
#include "tests/generator/ScreenGrid.h"
#include "tests/support/Files.h"
#include "tests/support/Process.h"

namespace {

using testsupport::RunProcess;
namespace fs = std::filesystem;

const std::filesystem::path Qrxgen = QRXGEN_PATH;

// Each test gets its own temporary folder and starts the real program with that folder as its
// working directory, so the bare names QRX1.DAT to QRX9.DAT and QRX.DBZ refer to this test's files
// only.
class QrxgenTest : public testing::Test {
protected:
    // File n gets a single encoded line whose zip code ends in n, so QRX3.DAT holds 00003. The
    // count must stay at 9 or below for the zip code to keep five digits.
    void WriteDataFiles(int count) {
        for (int n = 1; n <= count; ++n) {
            generatortest::WriteDataFile(
                dir_.Path() / ("QRX" + std::to_string(n) + ".DAT"),
                {"0000" + std::to_string(n) + "|NY|Place|City|County|212"});
        }
    }
    std::string Read(const std::string& name) { return testsupport::ReadFile(dir_.Path() / name); }
    testsupport::TempDir dir_;
};

struct ConfirmationCase {
    const char* name;
    const char* input;
    bool runs;
};

class ConfirmationTest : public QrxgenTest, public testing::WithParamInterface<ConfirmationCase> {};

// The exit status is 0 whether the answer starts the generation or declines it, so it cannot tell
// the two apart. The screen text and the three bytes "old" standing in for an earlier database do.
TEST_P(ConfirmationTest, OnlyYesInCapitalsRuns) {
    WriteDataFiles(9);
    std::ofstream(dir_.Path() / "QRX.DBZ") << "old";
    auto result = RunProcess(Qrxgen, {}, dir_.Path(), GetParam().input);
    EXPECT_EQ(result.exitStatus, 0);
    std::string screen = testsupport::StripEscapes(result.out);
    if (GetParam().runs) {
        EXPECT_NE(screen.find("-- End --"), std::string::npos);
        EXPECT_NE(Read("QRX.DBZ"), "old");
    } else {
        EXPECT_EQ(screen.find("Generating the Database"), std::string::npos);
        EXPECT_EQ(Read("QRX.DBZ"), "old");
    }
}

// Blanks, a CR and a pair of quotes around YES are accepted, but another case or an extra letter
// is not. EndOfInput gives a pipe that ends without any line, which has to count as a refusal and
// not as a wait.
INSTANTIATE_TEST_SUITE_P(Answers, ConfirmationTest,
                         testing::Values(ConfirmationCase{"Yes", "YES\n", true},
                                         ConfirmationCase{"YesWithBlanks", "   YES  \r\n", true},
                                         ConfirmationCase{"Quoted", "\"YES\"\n", true},
                                         ConfirmationCase{"SmallLetters", "yes\n", false},
                                         ConfirmationCase{"Mixed", "Yes\n", false},
                                         ConfirmationCase{"LetterAdded", "YESS\n", false},
                                         ConfirmationCase{"EmptyAnswer", "\n", false},
                                         ConfirmationCase{"EndOfInput", "", false},
                                         // A comma asks again; the second answer counts.
                                         ConfirmationCase{"RedoThenYes", "YES,NO\nYES\n", true}),
                         [](const testing::TestParamInfo<ConfirmationCase>& info) {
                             // The name becomes part of the test's name, so it must be unique in
                             // the list and hold only letters and digits.
                             return info.param.name;
                         });

// One search string covers the first answer, the message, the repeated question and the second
// answer, which fixes their order. The raw output is searched, so an escape sequence between them
// would fail the test too.
TEST_F(QrxgenTest, RedoFromStartAsksAgain) {
    WriteDataFiles(9);
    auto result = RunProcess(Qrxgen, {}, dir_.Path(), "a,b\nno\n");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_NE(result.out.find("a,b\nRedo from start\nType YES in capital letters to run this "
                              "program. no\n"),
              std::string::npos);
}

// A data file that cannot be read, and what the report says. Each run has an old
// QRX.DBZ, which must stay exactly as it was, like everything else in the folder.
struct BadFileCase {
    const char* name;
    int file;  // the data file that is bad
    // Turns the good file at this path into the bad one. It runs after a successful generation, so
    // it may also use the QRX.DBZ beside it.
    std::function<void(const fs::path&)> make;
    const char* message;  // the start of the report's first line
    bool foundFirst;      // found by the check of the nine files, before any import
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case by its name
// instead of dumping the bytes of the struct.
void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

// The bytes are stored as given, so a caller that wants a readable line must pass it already
// encoded.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::remove(path);
    std::ofstream(path, std::ios::binary) << bytes;
}

class BadFileTest : public QrxgenTest, public testing::WithParamInterface<BadFileCase> {};

TEST_P(BadFileTest, ReportsTheFileAndChangesNothing) {
    const BadFileCase& c = GetParam();
    WriteDataFiles(9);
    // This run over nine good files builds the database that the second run must preserve and that
    // the Foreign case copies.
    ASSERT_EQ(RunProcess(Qrxgen, {}, dir_.Path(), "YES\n").exitStatus, 0);
    c.make(dir_.Path() / ("QRX" + std::to_string(c.file) + ".DAT"));
    // Taken after the file is spoiled, so that only what the second run does can count as a
    // change.
    const auto before = generatortest::FolderSnapshot(dir_.Path());

    // Reading a FIFO without a writer or /dev/zero could go on forever, so the time limit turns a
    // hang into a failure. The input ends after YES, so the closing key prompt must also end
    // without a key.
    auto result = RunProcess(Qrxgen, {}, dir_.Path(), "YES\n", std::chrono::seconds(10));
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 1);
    std::string screen = testsupport::StripEscapes(result.out);
    // The newline in front requires the message to start a line. Its position is then where the
    // next search begins, so the note about the old database must follow it.
    std::size_t report = screen.find(std::string("\n") + c.message);
    ASSERT_NE(report, std::string::npos) << screen;
    EXPECT_NE(screen.find("\nThe old database QRX.DBZ was kept unchanged.\nPress any key to return "
                          "to system",
                          report),
              std::string::npos)
        << screen;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    // Import lines must be absent exactly when the first check finds the fault: a missing QRX5.DAT
    // stops the run before QRX1.DAT is imported, while a damaged QRX3.DAT shows up only during the
    // import.
    EXPECT_EQ(screen.find("Importing:") == std::string::npos, c.foundFirst) << screen;
    EXPECT_EQ(generatortest::FolderSnapshot(dir_.Path()), before);
}

const std::string ValidLine = generatortest::EncodeLine("00001|NY|Place|City|County|212") + "\r\n";

// In Damaged, 0xff plus the shift of 5 gives 260. Truncated stops after 12 characters, inside the
// third of six fields. LineTooLong repeats "+", which decodes to "0", so only the length is wrong.
INSTANTIATE_TEST_SUITE_P(
    Files, BadFileTest,
    testing::Values(
        BadFileCase{"Missing", 5, [](const fs::path& p) { fs::remove(p); },
                    "File not found: QRX5.DAT", true},
        BadFileCase{"Folder", 2,
                    [](const fs::path& p) {
                        fs::remove(p);
                        fs::create_directory(p);
                    },
                    "Path/File access error: QRX2.DAT is a folder", true},
        BadFileCase{"Fifo", 9,
                    [](const fs::path& p) {
                        fs::remove(p);
                        mkfifo(p.c_str(), 0644);
                    },
                    "Path/File access error: QRX9.DAT is not a regular file", true},
        BadFileCase{"DevZero", 1,
                    [](const fs::path& p) {
                        fs::remove(p);
                        fs::create_symlink("/dev/zero", p);
                    },
                    "Path/File access error: QRX1.DAT is not a regular file", true},
        // A byte that decodes above 255.
        BadFileCase{"Damaged", 3, [](const fs::path& p) { WriteBytes(p, ValidLine + "\xff\r\n"); },
                    "Illegal function call: QRX3.DAT line 2", false},
        BadFileCase{"Truncated", 6,
                    [](const fs::path& p) { WriteBytes(p, ValidLine + ValidLine.substr(0, 12)); },
                    "Bad data file: QRX6.DAT line 2", false},
        // The database itself copied over a data file.
        BadFileCase{"Foreign", 7,
                    [](const fs::path& p) {
                        // The data file already exists, and without this option copy_file would
                        // report an error instead of replacing it.
                        fs::copy_file(p.parent_path() / "QRX.DBZ", p,
                                      fs::copy_options::overwrite_existing);
                    },
                    "Bad data file: QRX7.DAT line 1", false},
        BadFileCase{
            "LineTooLong", 8,
            [](const fs::path& p) { WriteBytes(p, ValidLine + std::string(70000, '+') + "\r\n"); },
            "Line too long: QRX8.DAT line 2", false}),
    [](const testing::TestParamInfo<BadFileCase>& info) { return info.param.name; });

TEST_F(QrxgenTest, ReadOnlyDatabaseIsAnAccessErrorAndStays) {
    WriteDataFiles(9);
    std::ofstream(dir_.Path() / "QRX.DBZ") << "old";
    // Replaces the whole mode with 0400, so the test can still read the file afterwards to compare
    // it.
    fs::permissions(dir_.Path() / "QRX.DBZ", fs::perms::owner_read);
    auto result = RunProcess(Qrxgen, {}, dir_.Path(), "YES\n");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("Path/File access error: QRX.DBZ is read-only"), std::string::npos)
        << result.err;
    EXPECT_EQ(Read("QRX.DBZ"), "old");
}

TEST_F(QrxgenTest, HelpAndVersion) {
    auto help = RunProcess(Qrxgen, {"--help"}, dir_.Path());
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.out.find("Usage: qrxgen"), std::string::npos);
    auto version = RunProcess(Qrxgen, {"--version"}, dir_.Path());
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.out, "qrxgen " QRX_VERSION "\n");
    // The line break belongs to the help text's own wrapping, so rewrapping that text means
    // changing this string.
    EXPECT_NE(help.out.find("1 when an error ended it or\non wrong arguments"), std::string::npos);
    // YES waits on the input although the argument alone must end the run.
    auto wrong = RunProcess(Qrxgen, {"extra\x1b[2J"}, dir_.Path(), "YES\n");
    EXPECT_EQ(wrong.exitStatus, 1);
    // rfind from position 0 matches only at the start, so this must be the first thing on the
    // error output.
    EXPECT_EQ(wrong.err.rfind("qrxgen: unexpected argument extra?[2J\n", 0), 0u)  // no escape sent
        << wrong.err;
    EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "QRX.DBZ"));
}

}  // namespace
