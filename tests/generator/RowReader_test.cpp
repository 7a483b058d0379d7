#include "generator/RowReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "generator/GenerationError.h"
#include "tests/generator/ScreenGrid.h"
#include "tests/support/Process.h"

namespace {

using generator::RowReader;

class RowReaderTest : public testing::Test {
protected:
    // Nine data files; file n has lines[n - 1] (zip codes counted from 10000 where the
    // line is not given).
    void WriteFiles(const std::vector<int>& lineCounts, int badFile = 0, int badLine = 0) {
        int zip = 10000;
        for (int n = 1; n <= 9; ++n) {
            std::vector<std::string> lines;
            for (int k = 1; k <= lineCounts[std::size_t(n - 1)]; ++k, ++zip) {
                std::string z = std::to_string(zip);
                lines.push_back(n == badFile && k == badLine ? z + "|NY|A\aB|C|D|212"
                                                             : z + "|NY|Place|City|County|212");
            }
            generatortest::WriteDataFile(dir_.Path() / ("QRX" + std::to_string(n) + ".DAT"), lines);
        }
    }

    struct Read {
        std::vector<std::string> zips;  // every record's zip code, in order
        std::vector<int> fileOfRecord;  // the batch's file number of each record
        std::vector<int> endsSeen;      // the files whose last batch came
        std::string error;              // the failure the reading ended with
        bool errorAtLine = false;
    };
    // Everything the reader gives until file 9's end or a failure.
    static Read ReadAll(RowReader& reader) {
        Read read;
        for (;;) {
            const RowReader::Batch& batch = reader.Next();
            for (std::size_t i = 0; i < batch.count; ++i) {
                read.zips.push_back(batch.records[i].ZipCode().substr(0, 5));
                read.fileOfRecord.push_back(batch.fileNumber);
            }
            if (batch.error) {
                read.errorAtLine = batch.errorAtLine;
                try {
                    std::rethrow_exception(batch.error);
                } catch (const generator::GenerationError& e) {
                    read.error = e.what();
                }
                return read;
            }
            if (batch.fileEnd) read.endsSeen.push_back(batch.fileNumber);
            const bool last = batch.fileEnd && batch.fileNumber == 9;
            reader.Release();
            if (last) return read;
        }
    }

    testsupport::TempDir dir_;
    testsupport::ScopedChdir chdir_{dir_.Path()};
    zipdb::FirstPoints points_;
};

// More lines than the ring holds, and files without any: every line once, in order, each in
// a batch of its own file, and every file's end.
TEST_F(RowReaderTest, GivesEveryLineInOrderWithEachFilesEnd) {
    const std::vector<int> counts = {2500, 0, 1, 31, 32, 33, 0, 1500, 7};
    WriteFiles(counts);
    RowReader reader(points_);
    const Read read = ReadAll(reader);
    std::vector<std::string> zips;
    std::vector<int> files;
    for (int n = 1, zip = 10000; n <= 9; ++n)
        for (int k = 0; k < counts[std::size_t(n - 1)]; ++k, ++zip) {
            zips.push_back(std::to_string(zip));
            files.push_back(n);
        }
    EXPECT_EQ(read.zips, zips);
    EXPECT_EQ(read.fileOfRecord, files);
    EXPECT_EQ(read.endsSeen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(read.error, "");
}

// A bad line ends the reading after the lines before it, and counts as a line read; a file
// that is gone ends it after the files before it, without a line.
TEST_F(RowReaderTest, AFailureComesAfterTheLinesBeforeIt) {
    WriteFiles({40, 40, 40, 40, 40, 40, 40, 40, 40}, 3, 35);
    {
        RowReader reader(points_);
        const Read read = ReadAll(reader);
        EXPECT_EQ(read.zips.size(), 2u * 40 + 34);
        EXPECT_EQ(read.endsSeen, (std::vector<int>{1, 2}));
        EXPECT_EQ(read.error,
                  "Bad data file: QRX3.DAT line 35 holds the control character 7 "
                  "(the file is damaged or not a data file)");
        EXPECT_TRUE(read.errorAtLine);
    }
    WriteFiles({40, 40, 40, 40, 40, 40, 40, 40, 40});
    std::filesystem::remove(dir_.Path() / "QRX5.DAT");
    RowReader reader(points_);
    const Read read = ReadAll(reader);
    EXPECT_EQ(read.zips.size(), 4u * 40);
    EXPECT_EQ(read.error, "File not found: QRX5.DAT");
    EXPECT_FALSE(read.errorAtLine);
}

// A reader given up early (a quit) stops, also while it waits for the ring to drain.
TEST_F(RowReaderTest, StopsWhenGivenUpHalfWay) {
    WriteFiles({5000, 5000, 0, 0, 0, 0, 0, 0, 0});
    RowReader reader(points_);
    const RowReader::Batch& batch = reader.Next();
    EXPECT_EQ(batch.fileNumber, 1);
    EXPECT_EQ(batch.records[0].ZipCode().substr(0, 5), "10000");
}  // the destructor returns: the test would hang otherwise

}  // namespace
