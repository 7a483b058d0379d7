/*
 * Checks how DataFile splits a numbered data file into lines and what it refuses to open. A table
 * of contents is written to disk one case at a time and read back with NextLine until it returns
 * false or throws, and both the lines and the error text are compared. A second test fills a
 * folder with things that are not regular files and expects a particular message for each.
 * DataFile is given only a number and looks in the current folder, so each test changes into a
 * temporary folder first.
 */
#include "generator/DataFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "generator/GenerationError.h"
#include "tests/support/Process.h"

namespace {

using generator::DataFile;

// Lines read before an error still count: a case can expect both some lines and an error.
struct LinesCase {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
    std::string error;  // the error after those lines, if any
};

class DataFileLinesTest : public testing::TestWithParam<LinesCase> {
protected:
    // dir_ must stay above chdir_, which is built from its path. Members are destroyed in reverse,
    // so the change of folder ends before the folder is removed.
    testsupport::TempDir dir_;
    testsupport::ScopedChdir chdir_{dir_.Path()};
};

TEST_P(DataFileLinesTest, SplitsAtEveryLineEnd) {
    const LinesCase& c = GetParam();
    // The unnamed stream is closed at the end of this statement, so the content is on disk before
    // DataFile opens it. Binary mode keeps each CR and LF as given.
    std::ofstream("qrx4.dat", std::ios::binary) << c.content;  // found ignoring case
    DataFile file(4);
    std::vector<std::string> lines;
    std::string line, error;
    try {
        while (file.NextLine(line)) lines.push_back(line);
    } catch (const generator::GenerationError& e) {
        error = e.what();
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(error, c.error);
}

// The line end does not count toward the limit: this text plus CR LF is accepted, one more byte is
// not.
const std::string Longest(DataFile::MaxLineBytes, 'x');

INSTANTIATE_TEST_SUITE_P(
    Contents, DataFileLinesTest,
    testing::Values(
        LinesCase{"Empty", "", {}, ""}, LinesCase{"CrLf", "a\r\nb\r\n", {"a", "b"}, ""},
        LinesCase{"Lf", "a\nb\n", {"a", "b"}, ""}, LinesCase{"LoneCr", "a\rb\r", {"a", "b"}, ""},
        LinesCase{"EmptyLines", "\r\n\r\r\n\n", {"", "", "", ""}, ""},
        LinesCase{"LfThenCrIsTwoLineEnds", "a\n\rb\r\n", {"a", "", "b"}, ""},
        // The read size is 64 KiB: a line of 65535 bytes puts its CR last in the first read
        // and its LF first in the next.
        LinesCase{"CrLfAcrossReads", Longest.substr(1) + "\r\nb\r\n", {Longest.substr(1), "b"}, ""},
        LinesCase{"LongestLine", Longest + "\r\n", {Longest}, ""},
        LinesCase{"LineTooLong",
                  "a\r\n" + Longest + "x\r\n",
                  {"a"},
                  "Line too long: QRX4.DAT line 2 is longer than 65536 bytes"},
        LinesCase{"CutOff",
                  "a\r\nb\r\nc|d",
                  {"a", "b"},
                  "Bad data file: QRX4.DAT line 3 has no line end: the file is cut off"}),
    [](const testing::TestParamInfo<LinesCase>& info) { return info.param.name; });

TEST(DataFileTest, OnlyAReadableRegularFileIsOpened) {
    struct stat devZero {};
    stat("/dev/zero", &devZero);
    {
        // The inner block ends before /dev/zero is looked at again, so the folder and its links
        // are gone by then.
        testsupport::TempDir dir;
        testsupport::ScopedChdir in(dir.Path());
        std::filesystem::create_directory("QRX1.DAT");
        // An ordinary open of a FIFO for reading waits for a writer, and none comes here, so the
        // kind of file has to be known without such an open.
        mkfifo("QRX2.DAT", 0644);
        std::filesystem::create_symlink("/dev/zero", "QRX3.DAT");
        // A link that leads nowhere is still an entry in the folder, so its message differs from
        // that of QRX5.DAT, which is not there at all.
        std::filesystem::create_symlink("nowhere", "QRX4.DAT");
        const std::vector<std::string> expected = {
            "Path/File access error: QRX1.DAT is a folder",
            "Path/File access error: QRX2.DAT is not a regular file",
            "Path/File access error: QRX3.DAT is not a regular file",
            "Path/File access error: QRX4.DAT is not a regular file",
            "File not found: QRX5.DAT",
        };
        for (int n = 1; n <= 5; ++n) {
            try {
                DataFile file(n);
                ADD_FAILURE() << "opened QRX" << n << ".DAT";
            } catch (const generator::GenerationError& error) {
                EXPECT_EQ(error.what(), expected[static_cast<std::size_t>(n - 1)]);
            }
        }
    }
    // Removing the folder leaves what its links point to alone.
    struct stat after {};
    // st_mode holds the file type and the permissions, so a removal that followed the link and
    // changed either would show.
    stat("/dev/zero", &after);
    EXPECT_EQ(after.st_mode, devZero.st_mode);
}

}  // namespace
