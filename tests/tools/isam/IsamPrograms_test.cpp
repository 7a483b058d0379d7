// isamrepr and isampack run from the command line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "tests/zipdb/repair/TaxFile.h"

namespace {

using namespace zipdb::repair::test;

// Runs isamrepr and isampack as separate processes on small database files and checks exit status,
// output and what is left on disk. SetUp gives each test its own temporary folder with a sound
// memo.dbz of 200 rows and one index, and Run starts a program on it. A test then damages the file
// or sets up a bad input, runs the program and compares whole files byte for byte. Where a program
// must refuse, the folder listing is compared too, so a stray backup or work file fails the test.
class IsamProgramsTest : public ::testing::Test {
protected:
    // The table is opened by a relative name, so the working directory is switched to the
    // temporary folder first. Both objects are locals: the engine, declared last, is destroyed
    // first, while the directory is still switched, and both are gone before the test body starts
    // a program on the file.
    void SetUp() override {
        testsupport::ScopedChdir in(dir.Path());
        zipdb::Engine engine;
        engine.OpenTable("memo.dbz", "MEMO", 1, zipdb::MEMOLayout());
        engine.CreateIndex(1, "ZipCode", false, {"ZipCode"});
        engine.BeginBulk(1);
        for (int i = 0; i < 200; ++i) {
            zipdb::MemoRecord memo;
            memo.SetZipCode(std::to_string(20000 + i));
            // The lengths run from 3000 to 3199 and the letter cycles, so neighbouring memos
            // differ: memo 27 is 3027 times 'b', as 27 % 26 is 1.
            memo.SetMemoText(std::string(3000 + i, char('a' + i % 26)));  // spills over pages
            engine.Insert(1, memo);
        }
    }
    // A timeout is reported with EXPECT because the ASSERT macros need a function returning void.
    // The caller still gets the result and goes on to its own checks.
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
    // Being sound must mean no write at all: the bytes are the same and no backup appears.
    EXPECT_EQ(Bytes(dir.Path() / "memo.dbz"), before);
    EXPECT_FALSE(fs::exists(dir.Path() / "memo.bak"));
}

TEST_F(IsamProgramsTest, DamagedFileIsRepairedAndKeptAsBackup) {
    std::string bytes = Bytes(dir.Path() / "memo.dbz");
    // Overwrite a page in the middle of the file: part of a memo's overflow chain or a
    // page of the table.
    const std::size_t pageSize = PageSizeOf(bytes);
    // Dividing first gives a whole page number counted from 0, so the overwritten range starts on
    // a page boundary. With 301 pages it is 150, and exactly one page is lost.
    const std::size_t middle = bytes.size() / pageSize / 2;
    std::fill_n(bytes.begin() + std::ptrdiff_t(middle * pageSize), pageSize, '\x55');
    PutBytes(dir.Path() / "memo.dbz", bytes);

    const auto result = Run(ISAMREPR_PATH, {"memo.dbz"});
    // Damage that could be repaired counts as success.
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.out.find("memo.dbz is damaged:"), std::string::npos) << result.out;
    // The problems SQLite found are listed, not only that there are some.
    EXPECT_EQ(result.out.find("integrity check failed"), std::string::npos) << result.out;
    // The number of rows is left open, since it depends on what the overwritten page held.
    EXPECT_NE(result.out.find("rows saved"), std::string::npos) << result.out;
    // With no BACKUP argument the copy is named memo.bak, and it must hold the damaged bytes as
    // they were before the repair.
    EXPECT_EQ(Bytes(dir.Path() / "memo.bak"), bytes);
    // A second run is the proof that the repair was written to memo.dbz itself.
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

// All the cases share one folder, as none of them may change it; the listing at the end covers
// them together.
TEST_F(IsamProgramsTest, UsageAndRefusals) {
    struct Case {
        const char* program;
        std::vector<std::string> args;
        int exitStatus;
        const char* out;  // part of standard output
        const char* err;  // part of standard error
    };
    // Two names are accepted, so of "a", "b", "c" the third is the one reported, ahead of the
    // missing database "a". The backup name MEMO.DBZ is refused beside memo.dbz because names are
    // compared ignoring case.
    const Case cases[] = {
        {ISAMREPR_PATH,
         {},
         1,
         "",
         "isamrepr: missing DATABASE\nUsage: isamrepr DATABASE [BACKUP]\n"},
        {ISAMPACK_PATH,
         {},
         1,
         "",
         "isampack: missing DATABASE\nUsage: isampack DATABASE [BACKUP]\n"},
        {ISAMPACK_PATH, {"a", "b", "c"}, 1, "", "isampack: unexpected argument c\nUsage: isampack"},
        {ISAMREPR_PATH, {"--bogus"}, 1, "", "unknown option --bogus"},
        {ISAMPACK_PATH, {"-x", "memo.dbz"}, 1, "", "unknown option -x"},
        {ISAMREPR_PATH, {"-\x1b[31mx"}, 1, "", "unknown option -?[31mx"},  // no escape sent
        {ISAMREPR_PATH, {"TAX.DBZ"}, 1, "", "TAX.DBZ: File not found"},
        {ISAMPACK_PATH, {"memo.dbz", "MEMO.DBZ"}, 1, "", "is the database file itself"},
        {ISAMREPR_PATH, {"--version"}, 0, "isamrepr " QRX_VERSION "\n", ""},
        {ISAMPACK_PATH, {"--version"}, 0, "isampack " QRX_VERSION "\n", ""},
        {ISAMREPR_PATH, {"--help"}, 0, "1 on an error and on a\n  usage error", ""},
        {ISAMPACK_PATH, {"--help"}, 0, "isampack MEMO.Dbz", ""},
    };
    for (const Case& c : cases) {
        // The first argument is added only when there is one, since args[0] of an empty vector is
        // undefined.
        SCOPED_TRACE(std::string(c.program) + (c.args.empty() ? "" : " " + c.args[0]));
        const auto result = Run(c.program, c.args);
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    }
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"memo.dbz"});
}

// Files these programs cannot use: a clear message naming the file, exit status 1, and
// nothing on disk changed.
// A name found under two spellings (the sqlite3 shell's ATTACH 'TAX.DBZ' beside Tax.Dbz) is
// refused, naming both, and neither file is touched.
TEST_F(IsamProgramsTest, ANameUnderTwoSpellingsIsRefused) {
    // Needs a file system that tells upper from lower case; elsewhere the second PutBytes would
    // overwrite the first file.
    const std::string sound = Bytes(dir.Path() / "memo.dbz");
    for (const char* program : {ISAMREPR_PATH, ISAMPACK_PATH}) {
        SCOPED_TRACE(program);
        testsupport::TempDir folder;
        PutBytes(folder.Path() / "Tax.Dbz", sound);
        PutBytes(folder.Path() / "TAX.DBZ", "");
        // The name given matches one file exactly, and that must not settle the choice.
        const auto result = testsupport::RunProcess(program, {"TAX.DBZ", "tax.bak"}, folder.Path(),
                                                    "", std::chrono::seconds(10));
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_NE(result.err.find("Tax.Dbz and TAX.DBZ are the same file name in two spellings; "
                                  "TAX.DBZ holds no data: remove it"),
                  std::string::npos)
            << result.err;
        // Upper case sorts before lower case, hence TAX.DBZ first. The absence of tax.bak shows
        // that no backup was begun.
        EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"TAX.DBZ", "Tax.Dbz"}));
        EXPECT_EQ(Bytes(folder.Path() / "Tax.Dbz"), sound);
    }
}

// The contents are prepared in the fixture's folder, then each case builds its QRX.DBZ in a fresh
// one, so no case sees what another left behind.
TEST_F(IsamProgramsTest, FilesThatAreRefused) {
    const std::string sound = Bytes(dir.Path() / "memo.dbz");
    const std::size_t pageSize = PageSizeOf(sound);
    std::string damaged = sound;
    // Page 3 counted from 0 is the fourth page; with pages of 4096 bytes, bytes 12288 to 16383.
    std::fill_n(damaged.begin() + std::ptrdiff_t(3 * pageSize), pageSize, '\x55');
    std::string foreign, withoutIndex;
    {
        sqlite3* db = nullptr;
        sqlite3_open((dir.Path() / "other.db").c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE t(x)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        foreign = Bytes(dir.Path() / "other.db");
        // The file stays a well-formed SQLite database, so this damage shows only when its indexes
        // are compared with those it should have.
        sqlite3_open((dir.Path() / "memo.dbz").c_str(), &db);  // a file without its index
        sqlite3_exec(db, "DROP INDEX ZipCode", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        withoutIndex = Bytes(dir.Path() / "memo.dbz");
        PutBytes(dir.Path() / "memo.dbz", sound);
        fs::remove(dir.Path() / "other.db");
    }
    struct Case {
        const char* name;
        const char* program;
        std::function<void(const fs::path&)> make;  // makes the file QRX.DBZ in the folder
        // Usually QRX.DBZ, but the device cases pass /dev/zero; their QRX.DBZ is there only so
        // that the checks after the run fit every case.
        const char* database;
        const char* err;
    };
    // The inner lambda holds its own copy of the content, because the parameter is gone once the
    // outer one returns.
    auto bytes = [](std::string content) {
        return [content](const fs::path& file) { PutBytes(file, content); };
    };
    const auto folder = [](const fs::path& file) { fs::create_directory(file); };
    const auto fifo = [](const fs::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); };
    // Damaged files are tried with isampack only: it refuses them, while isamrepr would repair
    // them.
    const Case cases[] = {
        {"damaged", ISAMPACK_PATH, bytes(damaged), "QRX.DBZ", "QRX.DBZ is damaged ("},
        {"without its index", ISAMPACK_PATH, bytes(withoutIndex), "QRX.DBZ",
         "QRX.DBZ is damaged (the index ZipCode is missing"},
        {"truncated", ISAMPACK_PATH, bytes(sound.substr(0, sound.size() / 2)), "QRX.DBZ",
         "QRX.DBZ is damaged ("},
        {"empty", ISAMREPR_PATH, bytes(""), "QRX.DBZ",
         "QRX.DBZ: not a database file of the table engine\n"},
        {"empty", ISAMPACK_PATH, bytes(""), "QRX.DBZ",
         "QRX.DBZ: not a database file of the table engine\n"},
        {"text", ISAMREPR_PATH, bytes("just text\n"), "QRX.DBZ",
         "QRX.DBZ: not a database file of the table engine\n"},
        {"foreign database", ISAMREPR_PATH, bytes(foreign), "QRX.DBZ",
         "QRX.DBZ: not a database file of the table engine (an SQLite database of another "
         "program)"},
        {"foreign database", ISAMPACK_PATH, bytes(foreign), "QRX.DBZ",
         "QRX.DBZ: not a database file of the table engine (an SQLite database"},
        {"folder", ISAMREPR_PATH, folder, "QRX.DBZ", "QRX.DBZ: is a folder, not a database file"},
        {"folder", ISAMPACK_PATH, folder, "QRX.DBZ", "QRX.DBZ: is a folder, not a database file"},
        {"FIFO", ISAMREPR_PATH, fifo, "QRX.DBZ", "QRX.DBZ: not a regular file"},
        {"FIFO", ISAMPACK_PATH, fifo, "QRX.DBZ", "QRX.DBZ: not a regular file"},
        {"device", ISAMREPR_PATH, bytes("x"), "/dev/zero", "/dev/zero: not a regular file"},
        {"device", ISAMPACK_PATH, bytes("x"), "/dev/zero", "/dev/zero: not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + fs::path(c.program).filename().string());
        testsupport::TempDir folderOfCase;
        const fs::path file = folderOfCase.Path() / "QRX.DBZ";
        c.make(file);
        const auto before = fs::status(file).type();
        // Reading a FIFO here would block the test itself, so only regular files are read.
        const std::string content = fs::is_regular_file(file) ? Bytes(file) : "";
        const auto result = testsupport::RunProcess(
            c.program, {c.database, "stt.bak"}, folderOfCase.Path(), "", std::chrono::seconds(10));
        // Catches a program that opens the FIFO and waits for a writer, or reads /dev/zero, which
        // has no end.
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
        EXPECT_EQ(Names(folderOfCase.Path()), std::vector<std::string>{"QRX.DBZ"});
        // For a folder or a FIFO there is no content to compare, so the type must at least be the
        // same.
        EXPECT_EQ(fs::status(file).type(), before);
        if (fs::is_regular_file(file)) {
            EXPECT_EQ(Bytes(file), content);
        }
    }
}

// The table, column and index names carry terminal escape sequences, which the programs meet when
// they report the damage.
TEST_F(IsamProgramsTest, NamesAndFindingsFromADamagedFileReachTheTerminalSafely) {
    const zipdb::Layout layout({{zipdb::ColumnKind::Text, 10, "Key\x1b[1m"}});
    {
        zipdb::Engine engine;
        engine.OpenTable(dir.Path() / "odd.dbz", "Odd\x1b]0;owned\x07", 1, layout);
        zipdb::Record row(layout);
        engine.BeginBulk(1);
        for (int i = 0; i < 3000; ++i) {
            row.SetField(0, "k" + std::to_string(i));
            engine.Insert(1, row);
        }
        engine.CommitBulk(1);
        // Created after the rows are committed, so that its pages come after the table's and the
        // end of the file belongs to the index.
        engine.CreateIndex(1, "By\x1b[2JKey", false, {"Key\x1b[1m"});
    }
    std::string bytes = Bytes(dir.Path() / "odd.dbz");
    const std::size_t pageSize = PageSizeOf(bytes);
    std::fill_n(bytes.end() - std::ptrdiff_t(pageSize), pageSize, '\x55');  // the index's last page
    for (const char* program : {ISAMREPR_PATH, ISAMPACK_PATH}) {
        // Written again for each program, since isamrepr repairs the file and isampack would then
        // find nothing damaged.
        PutBytes(dir.Path() / "odd.dbz", bytes);
        const auto result = Run(program, {"odd.dbz"});
        SCOPED_TRACE(result.out + result.err);
        EXPECT_NE((result.out + result.err).find("damaged"), std::string::npos);
        // ESC starts a terminal sequence and BEL ends the title sequence in the table's name;
        // neither may reach either stream.
        for (char control : {'\x1b', '\x07'}) {
            EXPECT_EQ(result.out.find(control), std::string::npos);
            EXPECT_EQ(result.err.find(control), std::string::npos);
        }
    }
}

TEST_F(IsamProgramsTest, ABackupThatCannotBeWrittenChangesNothing) {
    std::string bytes = Bytes(dir.Path() / "memo.dbz");
    const std::size_t pageSize = PageSizeOf(bytes);
    std::fill_n(bytes.begin() + std::ptrdiff_t(3 * pageSize), pageSize, '\x55');
    PutBytes(dir.Path() / "memo.dbz", bytes);
    // The folder is not empty, so it can be neither replaced by a rename nor removed with rmdir.
    fs::create_directories(dir.Path() / "memo.bak" / "inside");  // a folder in the way
    const auto result = Run(ISAMREPR_PATH, {"memo.dbz"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("memo.bak"), std::string::npos) << result.err;
    // Without a backup the repair must not go ahead: the file still holds its damaged bytes.
    EXPECT_EQ(Bytes(dir.Path() / "memo.dbz"), bytes);
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"memo.bak", "memo.dbz"}));
}

}  // namespace
