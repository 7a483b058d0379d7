// isamrepr and isampack run from the command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/Process.h"
#include "zipdb/tables.h"

namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class IsamProgramsTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ScopedChdir in(dir.Path());
        zipdb::Engine engine;
        engine.OpenTable("memo.dbz", "MEMO", 1, zipdb::MEMOLayout());
        engine.CreateIndex(1, "ZipCode", false, {"ZipCode"});
        for (int i = 0; i < 200; ++i) {
            zipdb::MemoRecord memo;
            memo.SetZipCode(std::to_string(20000 + i));
            memo.SetMemoText(std::string(3000 + i, char('a' + i % 26)));  // spills over pages
            engine.Insert(1, memo);
        }
    }
    testsupport::ProcessResult Run(const char* program, const std::vector<std::string>& args) {
        auto result = testsupport::RunProcess(program, args, dir.Path());
        EXPECT_FALSE(result.timedOut);
        return result;
    }
    testsupport::TempDir dir;
};

TEST_F(IsamProgramsTest, SoundFileIsLeftAlone) {
    const std::string before = Bytes(dir.Path() / "memo.dbz");
    const auto result = Run(ISAMREPR_PATH, {"MEMO.DBZ"});  // found ignoring case
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "memo.dbz is sound (table MEMO); nothing to repair.\n");
    EXPECT_EQ(Bytes(dir.Path() / "memo.dbz"), before);
    EXPECT_FALSE(fs::exists(dir.Path() / "memo.bak"));
}

TEST_F(IsamProgramsTest, DamagedFileIsRepairedAndKeptAsBackup) {
    std::string bytes = Bytes(dir.Path() / "memo.dbz");
    // Overwrite a page in the middle of the file: part of a memo's overflow chain or a
    // page of the table.
    const std::size_t pageSize = (std::uint8_t(bytes[16]) << 8) | std::uint8_t(bytes[17]);
    const std::size_t middle = bytes.size() / pageSize / 2;
    std::fill_n(bytes.begin() + std::ptrdiff_t(middle * pageSize), pageSize, '\x55');
    std::ofstream(dir.Path() / "memo.dbz", std::ios::binary | std::ios::trunc) << bytes;

    const auto result = Run(ISAMREPR_PATH, {"memo.dbz"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.out.find("memo.dbz is damaged:"), std::string::npos) << result.out;
    // The problems SQLite found are listed, not only that there are some.
    EXPECT_EQ(result.out.find("integrity check failed"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("rows saved"), std::string::npos) << result.out;
    EXPECT_EQ(Bytes(dir.Path() / "memo.bak"), bytes);
    EXPECT_EQ(Run(ISAMREPR_PATH, {"memo.dbz"}).out,
              "memo.dbz is sound (table MEMO); nothing to repair.\n");
}

TEST_F(IsamProgramsTest, PackKeepsACopyUnderTheGivenName) {
    const std::string before = Bytes(dir.Path() / "memo.dbz");
    const auto result = Run(ISAMPACK_PATH, {"MEMO.DBZ", "memo.old"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.out.find("Packed memo.dbz: "), std::string::npos) << result.out;
    EXPECT_EQ(Bytes(dir.Path() / "memo.old"), before);
}

TEST_F(IsamProgramsTest, UsageAndRefusals) {
    std::ofstream(dir.Path() / "notes.txt") << "just text\n";
    struct Case {
        const char* program;
        std::vector<std::string> args;
        int exitStatus;
        const char* out;  // part of standard output
        const char* err;  // part of standard error
    };
    const Case cases[] = {
        {ISAMREPR_PATH, {}, 1, "", "Usage: isamrepr DATABASE [BACKUP]"},
        {ISAMPACK_PATH, {}, 1, "", "Usage: isampack DATABASE [BACKUP]"},
        {ISAMPACK_PATH, {"a", "b", "c"}, 1, "", "Usage: isampack"},
        {ISAMREPR_PATH, {"--bogus"}, 1, "", "unknown option --bogus"},
        {ISAMREPR_PATH, {"notes.txt"}, 1, "", "not a database file of the table engine"},
        {ISAMPACK_PATH, {"notes.txt"}, 1, "", "not a database file of the table engine"},
        {ISAMREPR_PATH, {"TAX.DBZ"}, 1, "", "File not found"},
        {ISAMPACK_PATH, {"memo.dbz", "MEMO.DBZ"}, 1, "", "is the database file itself"},
        {ISAMREPR_PATH, {"--version"}, 0, "isamrepr " QRX_VERSION "\n", ""},
        {ISAMPACK_PATH, {"--version"}, 0, "isampack " QRX_VERSION "\n", ""},
        {ISAMREPR_PATH, {"--help"}, 0, "isamrepr MEMO.DBZ", ""},
        {ISAMPACK_PATH, {"--help"}, 0, "isampack MEMO.DBZ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + (c.args.empty() ? "" : " " + c.args[0]));
        const auto result = Run(c.program, c.args);
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    }
    EXPECT_EQ(Bytes(dir.Path() / "notes.txt"), "just text\n");
    EXPECT_FALSE(fs::exists(dir.Path() / "notes.bak"));
}

}  // namespace
