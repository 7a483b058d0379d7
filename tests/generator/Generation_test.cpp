// The generation run in-process, on a temporary folder, with its keyboard on a
// pseudo-terminal (so keys can be typed ahead) and its screen in a file: the VT sequences a
// terminal would get, or the plain lines a file gets.
#include "generator/Generation.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "base/DosName.h"
#include "console/Console.h"
#include "generator/GenerationError.h"
#include "generator/ProgressPace.h"
#include "tests/generator/FolderSnapshot.h"
#include "tests/generator/ScreenGrid.h"
#include "tests/support/Process.h"
#include "zipdb/Coordinates.h"
#include "zipdb/Engine.h"
#include "zipdb/Layout.h"

namespace {

using generatortest::EncodeLine;
using generatortest::ScreenGrid;

struct RunResult {
    std::string output;  // everything written to the screen
    std::string error;   // the message of the error that ended the run, if any
    std::int32_t linesProcessed = 0;
};

class GenerationTest : public testing::Test {
protected:
    // Writes data file `name` holding `lines` (decoded), each ended by CR LF.
    void WriteDataFile(const std::string& name, const std::vector<std::string>& lines) {
        generatortest::WriteDataFile(dir_.Path() / name, lines);
    }
    void WriteEmptyDataFiles() {
        for (int n = 1; n <= 9; ++n) WriteDataFile("QRX" + std::to_string(n) + ".DAT", {});
    }

    // Runs the generation with `typed` waiting on the keyboard.
    RunResult Run(const std::string& typed,
                  console::Console::Output output = console::Console::Output::Screen) {
        int master = -1, slave = -1;
        EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        fcntl(master, F_SETFL, O_NONBLOCK);
        EXPECT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
        std::filesystem::path screenFile = screenDir_.Path() / "screen";
        int screen = open(screenFile.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        RunResult result;
        {
            console::Console console(slave, screen, output);
            zipdb::Engine engine;
            generator::Generation generation(console, engine);
            try {
                generation.Run();
            } catch (const std::exception& error) {
                result.error = error.what();
                engine.CloseAll();  // as the program does before its failure report
            }
            result.linesProcessed = generation.LinesProcessed();
        }
        close(screen);
        close(slave);
        close(master);
        std::ifstream in(screenFile, std::ios::binary);
        result.output.assign(std::istreambuf_iterator<char>(in), {});
        return result;
    }

    // The ZipCode column of every row, in insertion order.
    std::vector<std::string> StoredZipCodes() {
        zipdb::Engine engine;
        engine.OpenTable(base::PathFor("QRX.DBZ"), "QRXInfo", 1, zipdb::QRXInfoLayout());
        std::vector<std::string> zips;
        zipdb::ZipRecord record;
        for (engine.MoveFirst(1); !engine.AtEnd(1); engine.MoveNext(1)) {
            engine.Retrieve(1, record);
            zips.push_back(record.ZipCode().substr(0, record.ZipCode().find(' ')));
        }
        return zips;
    }
    bool HasAllIndexes() {
        zipdb::Engine engine;
        engine.OpenTable(base::PathFor("QRX.DBZ"), "QRXInfo", 1, zipdb::QRXInfoLayout());
        for (const zipdb::IndexDef& index : zipdb::QRXInfoIndexes()) {
            try {
                engine.SetIndex(1, index.name);
            } catch (const zipdb::EngineError&) {
                return false;
            }
            if (engine.CurrentIndex(1) != index.name) return false;
        }
        return true;
    }

    testsupport::TempDir dir_;
    testsupport::TempDir screenDir_;
    testsupport::ScopedChdir chdir_{dir_.Path()};
};

const std::string Line1 = "10001|NY|New York|New York|New York|212";
const std::string Line2 = "10002|NY|New York|New York|New York|212";
const std::string Line3 = "10003|NY|New York|New York|New York|212";

TEST_F(GenerationTest, FullRunShowsEveryStepAndBuildsTable) {
    WriteEmptyDataFiles();
    WriteDataFile("QRX1.DAT", {Line1, Line2});
    WriteDataFile("QRX9.DAT", {Line3});
    RunResult run = Run("YES\n");
    ASSERT_EQ(run.error, "");
    ScreenGrid screen(run.output);
    std::vector<std::string> expected = {
        "Generating the Database - Please Wait . . .",
        "",
        "    Importing:  QRX9.DAT",
        "",
        "    Flushing buffers . . .",
        "",
        "    Generating Zip Index ......... 1 of 6",
        "    Generating State Index ....... 2 of 6",
        "    Generating Place Name Index .. 3 of 6",
        "    Generating City Index ........ 4 of 6",
        "    Generating County Index ...... 5 of 6",
        "    Generating Area Code Index ... 6 of 6",
        "",
        "    Flushing Buffers ... Please wait . . .",
        "",
        "    -- End --",
    };
    for (std::size_t row = 0; row < expected.size(); ++row)
        EXPECT_EQ(screen.Row(static_cast<int>(row) + 1), expected[row]) << "row " << row + 1;
    EXPECT_EQ(StoredZipCodes(), (std::vector<std::string>{"10001", "10002", "10003"}));
    EXPECT_TRUE(HasAllIndexes());
    // The start screen came first, and the cursor ends on row 23, column 1.
    EXPECT_NE(run.output.find("Type YES in capital letters to run this program. "),
              std::string::npos);
    EXPECT_EQ(run.output.substr(run.output.size() - 7), "\x1b[23;1H");
}

// Written to a file, the run is plain lines: the count every 10,000 lines and after each
// file's last line (an empty file shows none), the "Quit?" prompt with its answer, and no
// row of the blanks that clear it.
TEST_F(GenerationTest, AFileGetsPlainLinesAndAFewCounts) {
    WriteEmptyDataFiles();
    std::vector<std::string> many;
    for (int i = 0; i < 20001; ++i) many.push_back(Line1);
    WriteDataFile("QRX1.DAT", many);
    WriteDataFile("QRX2.DAT", {Line1, Line2, Line3});
    RunResult run = Run("YES\nxn\n", console::Console::Output::Lines);
    ASSERT_EQ(run.error, "");
    std::string expected =
        "QRX Database Generation Utility v4.0\n"
        "\n"
        "Only run this program to initially create the QRX zip code database.\n"
        "\n"
        "Type YES in capital letters to run this program. YES\n"
        "Generating the Database - Please Wait . . .\n"
        "    Importing:  QRX1.DAT\n"
        "Quit?  n\n"
        "    Processing:   10000 \n"
        "    Processing:   20000 \n"
        "    Processing:   20001 \n"
        "    Importing:  QRX2.DAT\n"
        "    Processing:   20004 \n";
    for (int n = 3; n <= 9; ++n) expected += "    Importing:  QRX" + std::to_string(n) + ".DAT\n";
    expected +=
        "    Flushing buffers . . .\n"
        "    Generating Zip Index ......... 1 of 6\n"
        "    Generating State Index ....... 2 of 6\n"
        "    Generating Place Name Index .. 3 of 6\n"
        "    Generating City Index ........ 4 of 6\n"
        "    Generating County Index ...... 5 of 6\n"
        "    Generating Area Code Index ... 6 of 6\n"
        "    Flushing Buffers ... Please wait . . .\n"
        "    -- End --\n";
    EXPECT_EQ(run.output, expected);
    EXPECT_EQ(StoredZipCodes().size(), 20004u);
}

// A screen is not rewritten for every line: it shows the first line's count of each file,
// a count now and then (the clock is read every ProgressPace::LinesPerLook lines), and the
// last count of each file.
TEST_F(GenerationTest, AScreenGetsAFewCountsAndEachFilesFirstAndLast) {
    WriteEmptyDataFiles();
    WriteDataFile("QRX1.DAT", std::vector<std::string>(20001, Line1));
    WriteDataFile("QRX2.DAT", {Line1, Line2, Line3});
    RunResult run = Run("YES\n");
    ASSERT_EQ(run.error, "");
    std::size_t counts = 0;
    for (std::size_t at = 0; (at = run.output.find("Processing:", at)) != std::string::npos; ++at)
        ++counts;
    EXPECT_LE(counts, 2 + 20001 / generator::ProgressPace::LinesPerLook + 2);
    std::size_t at = 0;
    for (const char* step : {"Processing:   1 ", "Processing:   20001 ", "Importing:  QRX2.DAT",
                             "Processing:   20002 ", "Processing:   20004 "}) {
        at = run.output.find(step, at);
        ASSERT_NE(at, std::string::npos) << step;
    }
}

// An error ends the import with the count of the line it is in on the screen.
TEST_F(GenerationTest, AnErrorLeavesItsLinesCountOnTheScreen) {
    WriteEmptyDataFiles();
    std::vector<std::string> lines(1000, Line1);
    lines.push_back("10001|NY|New\x01York|New York|New York|212");  // cannot be decoded
    WriteDataFile("QRX1.DAT", lines);
    RunResult run = Run("YES\n");
    EXPECT_EQ(run.error, "Illegal function call: QRX1.DAT line 1001");
    EXPECT_EQ(ScreenGrid(run.output).Row(5), "    Processing:   1001");
}

TEST_F(GenerationTest, StartScreen) {
    WriteEmptyDataFiles();
    RunResult run = Run("no\n");
    ScreenGrid screen(run.output);
    EXPECT_EQ(screen.Row(1), "QRX Database Generation Utility v4.0");
    EXPECT_EQ(screen.Row(2), "");
    EXPECT_EQ(screen.Row(3),
              "Only run this program to initially create the QRX zip code database.");
    EXPECT_EQ(screen.Row(4), "");
    EXPECT_EQ(screen.Row(5), "Type YES in capital letters to run this program.");
    EXPECT_FALSE(std::filesystem::exists("QRX.DBZ"));
}

TEST_F(GenerationTest, LineCountRunsOnAcrossFilesAndEmptyFiles) {
    WriteEmptyDataFiles();
    WriteDataFile("QRX1.DAT", {Line1, Line2, Line3});
    std::filesystem::remove("QRX3.DAT");
    WriteDataFile("qrx3.dat", {Line1, ""});  // found ignoring case; the empty line is a record
    RunResult run = Run("YES\n");
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(run.linesProcessed, 5);
    // In order: three counts, QRX2 without any, then QRX3 going on from 4.
    std::size_t at = 0;
    for (const char* step :
         {"Processing:   1 ", "Processing:   3 ", "Importing:  QRX2.DAT", "Importing:  QRX3.DAT",
          "Processing:   4 ", "Processing:   5 ", "Importing:  QRX4.DAT"}) {
        at = run.output.find(step, at);
        ASSERT_NE(at, std::string::npos) << step;
    }
    EXPECT_EQ(StoredZipCodes(), (std::vector<std::string>{"10001", "10002", "10003", "10001", ""}));
}

TEST_F(GenerationTest, NineEmptyFilesStillBuildTheIndexes) {
    WriteEmptyDataFiles();
    RunResult run = Run("YES\n");
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(ScreenGrid(run.output).Row(16), "    -- End --");
    EXPECT_TRUE(StoredZipCodes().empty());
    EXPECT_TRUE(HasAllIndexes());
}

// A run that does not finish leaves the folder as it was: the old database byte for byte,
// or none when there was none; the screen says which.
struct AbandonCase {
    const char* name;
    std::function<void()> breakFiles;  // after nine good data files were written
    std::string typed;
    std::string error;  // empty: the user quit
};
void PrintTo(const AbandonCase& c, std::ostream* os) { *os << c.name; }

class AbandonTest : public GenerationTest,
                    public testing::WithParamInterface<std::tuple<AbandonCase, bool>> {};

TEST_P(AbandonTest, LeavesTheOldDatabaseAsItWas) {
    const auto& [c, withOldDatabase] = GetParam();
    WriteEmptyDataFiles();
    if (withOldDatabase) {
        WriteDataFile("QRX1.DAT", {Line3});
        ASSERT_EQ(Run("YES\n").error, "");
    }
    WriteDataFile("QRX1.DAT", {Line1, Line2});
    WriteDataFile("QRX3.DAT", {Line3, Line1});
    c.breakFiles();
    const auto before = generatortest::FolderSnapshot(dir_.Path());

    RunResult run = Run(c.typed);
    EXPECT_EQ(run.error, c.error);
    EXPECT_EQ(generatortest::FolderSnapshot(dir_.Path()), before);
    std::string kept = withOldDatabase ? "The old database QRX.DBZ was kept unchanged."
                                       : "No database was made: QRX.DBZ does not exist.";
    if (c.error.empty()) {
        EXPECT_EQ(ScreenGrid(run.output).Row(24), kept);  // under the "Quit?" prompt
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, AbandonTest,
    testing::Combine(
        testing::Values(AbandonCase{"FifthFileMissing", [] { std::filesystem::remove("QRX5.DAT"); },
                                    "YES\n", "File not found: QRX5.DAT"},
                        AbandonCase{"FirstFileMissing", [] { std::filesystem::remove("QRX1.DAT"); },
                                    "YES\n", "File not found: QRX1.DAT"},
                        // One byte that decodes above 255, on the second line of the third file.
                        AbandonCase{"UndecodableByte",
                                    [] {
                                        std::ofstream("QRX3.DAT", std::ios::binary)
                                            << EncodeLine(Line1) << "\r\n"
                                            << EncodeLine(Line2) << "\xfc\r\n";
                                    },
                                    "YES\n", "Illegal function call: QRX3.DAT line 2"},
                        AbandonCase{"QuitAnsweredYes", [] {}, "YES\nxy\n", ""}),
        testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<AbandonCase, bool>>& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) ? "WithOldDatabase" : "WithoutDatabase");
    });

TEST_F(GenerationTest, LinesEndWithCrLfLfOrLoneCr) {
    WriteEmptyDataFiles();
    std::ofstream("QRX1.DAT", std::ios::binary)
        << EncodeLine(Line1) << "\r" << EncodeLine(Line2) << "\r";
    std::ofstream("QRX2.DAT", std::ios::binary) << EncodeLine(Line3) << "\n\r\n";
    RunResult run = Run("YES\n");
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(StoredZipCodes(), (std::vector<std::string>{"10001", "10002", "10003", ""}));
}

// Lines with coordinates after the sixth field give the coordinate tables; the six fields
// go into QRXInfo alike. Data files of six fields load as they always did, without them.
TEST_F(GenerationTest, CoordinatesAfterTheSixthFieldGoBesideTheTable) {
    WriteEmptyDataFiles();
    WriteDataFile("QRX1.DAT", {Line1 + "|40.7484|-73.9967|4", Line1 + "|41|-75|1", Line2});
    ASSERT_EQ(Run("YES\n").error, "");
    EXPECT_EQ(StoredZipCodes(), (std::vector<std::string>{"10001", "10001", "10002"}));
    ASSERT_TRUE(HasAllIndexes());
    {
        zipdb::Coordinates coordinates("QRX.DBZ");
        ASSERT_TRUE(coordinates.Present());
        const zipdb::ZipLocation first = coordinates.Locate("10001");  // its first line's
        ASSERT_EQ(first.status, zipdb::GeoStatus::Found);
        EXPECT_EQ(first.zip.point.latitude, 40.7484);
        EXPECT_EQ(first.zip.accuracy, 4);
        EXPECT_EQ(coordinates.Locate("10002").status, zipdb::GeoStatus::NoCoordinates);
    }

    WriteDataFile("QRX1.DAT", {Line1, Line2});
    ASSERT_EQ(Run("YES\n").error, "");
    EXPECT_EQ(StoredZipCodes(), (std::vector<std::string>{"10001", "10002"}));
    EXPECT_TRUE(HasAllIndexes());
    zipdb::Coordinates none("QRX.DBZ");
    EXPECT_FALSE(none.Present());
    EXPECT_EQ(none.Locate("10001").status, zipdb::GeoStatus::NoCoordinateTable);
}

TEST_F(GenerationTest, OldDatabaseIsReplaced) {
    WriteEmptyDataFiles();
    WriteDataFile("QRX1.DAT", {Line1, Line2});
    ASSERT_EQ(Run("YES\n").error, "");
    // Two spellings of the name: which one is meant is the user's to say, so nothing is
    // replaced; an empty one is named as the one to remove.
    std::filesystem::copy_file("QRX.DBZ", "qrx.dbz");
    WriteDataFile("QRX1.DAT", {Line3});
    EXPECT_EQ(Run("YES\n").error,
              "QRX.DBZ and qrx.dbz are the same file name in two spellings; each holds data: "
              "move all but one of them elsewhere");
    EXPECT_TRUE(std::filesystem::exists("qrx.dbz"));
    std::filesystem::resize_file("qrx.dbz", 0);
    EXPECT_EQ(Run("YES\n").error,
              "QRX.DBZ and qrx.dbz are the same file name in two spellings; qrx.dbz holds no "
              "data: remove it");
    std::filesystem::remove("qrx.dbz");
    ASSERT_EQ(Run("YES\n").error, "");
    EXPECT_EQ(StoredZipCodes(), (std::vector<std::string>{"10003"}));
    // An old database of another spelling alone is replaced under its own name.
    std::filesystem::rename("QRX.DBZ", "Qrx.Dbz");
    WriteDataFile("QRX1.DAT", {Line2});
    ASSERT_EQ(Run("YES\n").error, "");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.path().extension() != ".DAT") names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"Qrx.Dbz"}));
    EXPECT_EQ(StoredZipCodes(), (std::vector<std::string>{"10002"}));
}

TEST_F(GenerationTest, DatabaseThatCannotBeReplacedIsAnAccessErrorAndStays) {
    WriteEmptyDataFiles();
    std::ofstream("QRX.DBZ") << "old";
    std::filesystem::permissions(
        "QRX.DBZ", std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    EXPECT_EQ(Run("YES\n").error, "Path/File access error: QRX.DBZ is read-only");
    std::ifstream in("QRX.DBZ");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
    // A second spelling that is a folder is not chosen between either.
    std::filesystem::permissions("QRX.DBZ", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    std::filesystem::create_directory("qrx.dbz");
    EXPECT_EQ(Run("YES\n").error,
              "QRX.DBZ and qrx.dbz are the same file name in two spellings; each holds data: "
              "move all but one of them elsewhere");
    EXPECT_TRUE(std::filesystem::is_directory("qrx.dbz"));
}

struct InterruptionCase {
    const char* name;
    std::string typed;  // after "YES": the key pressed, then the answer line
    bool quits;
};

class InterruptionTest : public GenerationTest,
                         public testing::WithParamInterface<InterruptionCase> {};

TEST_P(InterruptionTest, QuitsOnlyWhenAnswerHoldsY) {
    const InterruptionCase& c = GetParam();
    WriteEmptyDataFiles();
    WriteDataFile("QRX1.DAT", {Line1, Line2, Line3});
    RunResult run = Run("YES\n" + c.typed);
    ASSERT_EQ(run.error, "");
    ScreenGrid screen(run.output);
    if (c.quits) {
        // No database was made.
        EXPECT_FALSE(std::filesystem::exists("QRX.DBZ"));
        EXPECT_EQ(screen.Row(23), "Quit?");
        EXPECT_EQ(screen.Row(16), "");
    } else {
        EXPECT_EQ(StoredZipCodes(), (std::vector<std::string>{"10001", "10002", "10003"}));
        EXPECT_TRUE(HasAllIndexes());
        EXPECT_EQ(screen.Row(23), "");  // prompt cleared over 30 columns
        EXPECT_NE(run.output.find("\x1b[23;1H" + std::string(30, ' ')), std::string::npos);
        EXPECT_EQ(screen.Row(16), "    -- End --");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, InterruptionTest,
    testing::Values(InterruptionCase{"SmallY", "xy\n", true},
                    InterruptionCase{"Maybe", "xmaybe\n", true},
                    InterruptionCase{"No", "xn\n", false}, InterruptionCase{"Empty", "x\n", false},
                    // The key that brings up the prompt is not part of the answer.
                    InterruptionCase{"KeyYThenNo", "Yn\n", false},
                    InterruptionCase{"CursorKeyThenNo", "\x1b[Dn\n", false}),
    [](const testing::TestParamInfo<InterruptionCase>& info) { return info.param.name; });

}  // namespace
