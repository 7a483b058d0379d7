/*
 * Checks how the label file QRX.LBL is read and written, each test in a temporary folder of its
 * own. ReadLabelFile and WriteLabelFile take no path, so the fixture makes that folder the current
 * one; Put and Get handle the files' exact bytes, line ends included.
 */
#include "maintenance/LabelEditor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "maintenance/UtilityError.h"
#include "tests/support/Process.h"

namespace maintenance {
namespace {

class LabelFileTest : public ::testing::Test {
protected:
    void Put(const std::string& name, const std::string& content) {
        // The stream is a temporary, closed at the end of the statement, so the content is in the
        // file before the code under test opens it.
        std::ofstream(dir.Path() / name, std::ios::binary) << content;
    }
    std::string Get(const std::string& name) {
        std::ifstream in(dir.Path() / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    testsupport::TempDir dir;
    // Declared after dir, so it is destroyed first and the folder is no longer the current one
    // when it is removed.
    testsupport::ScopedChdir chdir{dir.Path()};
};

TEST_F(LabelFileTest, MissingFileIsNotCreatedByReading) {
    EXPECT_EQ(ReadLabelFile(), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST_F(LabelFileTest, FirstLineTakenWhole) {
    struct Case {
        const char* name;
        const char* content;
        const char* caption;
    };
    // An empty file and an empty first line both give an empty caption, not nullopt, which stands
    // for a missing file.
    const Case cases[] = {
        {"QRX.LBL", "User:\r\n", "User:"},
        {"qrx.lbl", "Sales tax\r\n", "Sales tax"},
        {"Qrx.Lbl", "  a, b ,c  \r\nsecond line\r\n", "  a, b ,c  "},
        {"QRX.LBL", "no line end", "no line end"},
        {"QRX.LBL", "unix line\nsecond\n", "unix line"},
        {"QRX.LBL", "", ""},
        {"QRX.LBL", "\r\n", ""},
    };
    for (const Case& c : cases) {
        // The cases spell the name differently, so a file left by the case before could be found
        // in place of the new one.
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
            std::filesystem::remove(entry.path());
        }
        Put(c.name, c.content);
        EXPECT_EQ(ReadLabelFile(), c.caption) << c.name << " holding \"" << c.content << '"';
    }
}

TEST_F(LabelFileTest, WrittenAnewAsOneLineUnderTheExistingName) {
    Put("qrx.lbl", "Old caption\r\nsecond line\r\n");
    WriteLabelFile("New, caption");
    EXPECT_EQ(Get("qrx.lbl"), "New, caption\r\n");
    WriteLabelFile("");
    EXPECT_EQ(Get("qrx.lbl"), "\r\n");
    // Nothing else is left in the folder (no second spelling, no temporary file).
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(LabelFileTest, CreatedWhenMissing) {
    WriteLabelFile("Caption");
    EXPECT_EQ(Get("QRX.LBL"), "Caption\r\n");
}

TEST_F(LabelFileTest, UnreadableOrUnwritableIsAnError) {
    // A folder under the file's name cannot be opened as a file, whatever rights the user running
    // the test has.
    std::filesystem::create_directory(dir.Path() / "QRX.LBL");
    EXPECT_THROW(ReadLabelFile(), UtilityError);
    EXPECT_THROW(WriteLabelFile("x"), UtilityError);
}

}  // namespace
}  // namespace maintenance
