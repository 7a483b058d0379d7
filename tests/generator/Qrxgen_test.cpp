// qrxgen as a user runs it from a script: a process in a folder, answers on a pipe.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/generator/ScreenGrid.h"
#include "tests/support/Process.h"

namespace {

using testsupport::RunProcess;

const std::filesystem::path Qrxgen = QRXGEN_PATH;

class QrxgenTest : public testing::Test {
protected:
    void WriteDataFiles(int count) {
        for (int n = 1; n <= count; ++n) {
            std::ofstream file(dir_.Path() / ("QRX" + std::to_string(n) + ".DAT"),
                               std::ios::binary);
            file << generatortest::EncodeLine("0000" + std::to_string(n) +
                                              "|NY|Place|City|County|212")
                 << "\r\n";
        }
    }
    std::string Read(const std::string& name) {
        std::ifstream in(dir_.Path() / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    testsupport::TempDir dir_;
};

struct ConfirmationCase {
    const char* name;
    const char* input;
    bool runs;
};

class ConfirmationTest : public QrxgenTest, public testing::WithParamInterface<ConfirmationCase> {};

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
                             return info.param.name;
                         });

TEST_F(QrxgenTest, RedoFromStartAsksAgain) {
    WriteDataFiles(9);
    auto result = RunProcess(Qrxgen, {}, dir_.Path(), "a,b\nno\n");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_NE(result.out.find("a,b\nRedo from start\nType YES in capital letters to run this "
                              "program. no\n"),
              std::string::npos);
}

struct FailureCase {
    const char* name;
    int dataFiles;  // QRX1.DAT .. QRXn.DAT written
    bool readOnlyDatabase;
    bool undecodable;  // QRX1.DAT holds a character that decodes above 255
    const char* message;
};

class FailureTest : public QrxgenTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, ReportsWaitsForKeyAndExitsWithOne) {
    const FailureCase& c = GetParam();
    WriteDataFiles(c.dataFiles);
    if (c.undecodable) std::ofstream(dir_.Path() / "QRX1.DAT", std::ios::app) << "\xff\r\n";
    if (c.readOnlyDatabase) {
        std::ofstream(dir_.Path() / "QRX.DBZ") << "old";
        std::filesystem::permissions(dir_.Path() / "QRX.DBZ", std::filesystem::perms::owner_read);
    }
    auto result = RunProcess(Qrxgen, {}, dir_.Path(), "YES\n");
    EXPECT_EQ(result.exitStatus, 1);
    std::string screen = testsupport::StripEscapes(result.out);
    EXPECT_NE(screen.find(std::string("\n") + c.message + "\nPress any key to return to system"),
              std::string::npos)
        << screen;
    EXPECT_NE(result.err.find(c.message), std::string::npos);  // for scripts that hide the screen
    if (c.readOnlyDatabase) {
        EXPECT_EQ(Read("QRX.DBZ"), "old");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Errors, FailureTest,
    testing::Values(FailureCase{"MissingDataFile", 4, false, false, "File not found"},
                    FailureCase{"ReadOnlyDatabase", 9, true, false, "Path/File access error"},
                    FailureCase{"UndecodableCharacter", 9, false, true, "Illegal function call"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(QrxgenTest, HelpAndVersion) {
    auto help = RunProcess(Qrxgen, {"--help"}, dir_.Path());
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.out.find("Usage: qrxgen"), std::string::npos);
    auto version = RunProcess(Qrxgen, {"--version"}, dir_.Path());
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.out, "qrxgen " QRX_VERSION "\n");
    auto wrong = RunProcess(Qrxgen, {"extra"}, dir_.Path(), "YES\n");
    EXPECT_EQ(wrong.exitStatus, 2);
    EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "QRX.DBZ"));
}

}  // namespace
