// The programs in a folder another user can write: that user plants symbolic links to
// files elsewhere under every name the programs open or write there, or swaps what a
// program has just renamed into place for a link. Afterwards no file outside the folder
// was read into it, written or had its mode changed, and every file the programs made
// there is a regular file no wider in its permissions than the database.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/zipdb/repair/TaxFile.h"

namespace {

using namespace zipdb;
using namespace zipdb::repair::test;

constexpr const char* OtherUser = "qrxother";
constexpr mode_t DatabaseMode = 0640;
const std::string Secret = "SECRET-5f3a9c-not-for-the-folder";

// The user who plants the links: another one than the user who runs the programs.
std::optional<uid_t> OtherUid(std::string& why) {
    if (geteuid() != 0) {
        why = "two users are needed and only root can create the second one";
        return std::nullopt;
    }
    if (!getpwnam(OtherUser) &&
        std::system("useradd --system --no-create-home --shell /usr/sbin/nologin qrxother "
                    ">/dev/null 2>&1") != 0 &&
        !getpwnam(OtherUser)) {
        why = "useradd could not create the second user";
        return std::nullopt;
    }
    const passwd* other = getpwnam(OtherUser);
    if (!other) why = "the second user cannot be found";
    return other ? std::optional<uid_t>(other->pw_uid) : std::nullopt;
}

struct Outside {
    std::string content;
    mode_t mode;
};

struct Case {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    bool damaged;                      // TAX.DBZ damaged, for a repair
    std::vector<std::string> planted;  // links to the secret the other user plants
    const char* swap;                  // QRX_SWAP for the shim, or nullptr
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SharedFolderTest : public testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() {
        testsupport::TempDir build;
        const fs::path file = build.Path() / "TAX.DBZ";
        {
            Engine engine;
            engine.OpenTable(file, "TAXinfo", 1, TAXinfoLayout());
            engine.BeginBulk(1);
            for (int i = 0; i < 400; ++i) engine.Insert(1, TaxRow(i));
            engine.CommitBulk(1);
            for (const IndexDef& index : TAXinfoIndexes()) {
                engine.CreateIndex(1, index.name, false, index.columns);
            }
        }
        database_ = Bytes(file);
    }

    void Put(const fs::path& path, const std::string& content, mode_t mode) {
        PutBytes(path, content);
        chmod(path.c_str(), mode);
    }
    std::map<std::string, Outside> Snapshot() const {
        std::map<std::string, Outside> files;
        for (const auto& entry : fs::directory_iterator(outside_)) {
            struct stat st {};
            lstat(entry.path().c_str(), &st);
            files[entry.path().filename().string()] = {Bytes(entry.path()), st.st_mode & 07777};
        }
        return files;
    }
    // Plants `names` in the folder as the other user: links to the secret.
    void Plant(uid_t uid, const std::vector<std::string>& names) {
        const pid_t pid = fork();
        if (pid == 0) {
            if (setgid(65534) != 0 || setuid(uid) != 0) _exit(2);
            for (const std::string& name : names) {
                unlink((shared_ / name).c_str());
                if (symlink((outside_ / "secret").c_str(), (shared_ / name).c_str()) != 0) {
                    _exit(3);
                }
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_EQ(status, 0) << "the other user could not plant the links";
    }

    static inline std::string database_;
    testsupport::TempDir dir_;
    fs::path shared_ = dir_.Path() / "shared";
    fs::path outside_ = dir_.Path() / "outside";
};

TEST_P(SharedFolderTest, NothingOutsideTheFolderIsReadWrittenOrChanged) {
    const Case& c = GetParam();
    std::string why;
    const auto other = OtherUid(why);
    if (!other) GTEST_SKIP() << why;

    chmod(dir_.Path().c_str(), 0755);
    fs::create_directory(shared_);
    chmod(shared_.c_str(), 0777);  // any user can write it, without the sticky bit
    fs::create_directory(outside_);
    Put(outside_ / "secret", Secret + "\n", 0600);
    Put(outside_ / "victim", "the operator's own file\n", 0600);

    std::string bytes = database_;
    if (c.damaged) {
        const std::size_t pageSize = PageSizeOf(bytes);
        std::fill_n(bytes.begin() + std::ptrdiff_t(3 * pageSize), pageSize, '\x55');
    }
    Put(shared_ / "TAX.DBZ", bytes, DatabaseMode);
    for (int n = 1; n <= 9; ++n) {
        Put(shared_ / ("QRX" + std::to_string(n) + ".DAT"), "", 0644);
    }
    Plant(*other, c.planted);
    const auto before = Snapshot();

    {
        std::optional<testsupport::ScopedEnv> preload, swap, to;
        if (c.swap) {
            preload.emplace("LD_PRELOAD", SWAP_SHIM_PATH);
            swap.emplace("QRX_SWAP", c.swap);
            to.emplace("QRX_SWAP_TO", (outside_ / "victim").string());
        }
        const auto result = testsupport::RunProcess(c.program, c.args, shared_, "YES\n");
        EXPECT_FALSE(result.timedOut);
        EXPECT_NE(result.exitStatus, 128 + SIGABRT) << result.err;
    }

    const auto after = Snapshot();
    for (const auto& [name, file] : before) {
        EXPECT_EQ(after.at(name).content, file.content) << name << " was written";
        EXPECT_EQ(after.at(name).mode, file.mode) << name << " had its mode changed";
    }
    for (const auto& entry : fs::directory_iterator(shared_)) {
        const fs::path path = entry.path();
        if (fs::is_symlink(fs::symlink_status(path))) continue;  // planted or swapped in
        EXPECT_EQ(Bytes(path).find(Secret), std::string::npos) << path << " holds the secret";
        struct stat st {};
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << path;
        if (path.filename().string().rfind("QRX", 0) != 0) {
            EXPECT_EQ(st.st_mode & 0777 & ~DatabaseMode, 0u) << path << " is wider than TAX.DBZ";
        }
    }
}

const std::vector<std::string> TaxArgs = {"TAX.DBZ", "tax.bak"};

INSTANTIATE_TEST_SUITE_P(
    Links, SharedFolderTest,
    testing::Values(
        Case{"PackPlantedJournal", ISAMPACK_PATH, TaxArgs, false, {"TAX.DBZ-journal"}, nullptr},
        Case{"PackPlantedBackups",
             ISAMPACK_PATH,
             TaxArgs,
             false,
             {"tax.bak", "tax.bak-journal"},
             nullptr},
        Case{"PackDatabaseIsALink", ISAMPACK_PATH, TaxArgs, false, {"TAX.DBZ"}, nullptr},
        Case{"RepairPlantedJournalAndBackup",
             ISAMREPR_PATH,
             TaxArgs,
             true,
             {"TAX.DBZ-journal", "tax.bak", "tax.bak-journal"},
             nullptr},
        Case{"PackSwappedAfterEachRename", ISAMPACK_PATH, TaxArgs, false, {}, "after"},
        Case{"PackSwappedBeforeEachRename", ISAMPACK_PATH, TaxArgs, false, {}, "before"},
        Case{"RepairSwappedAfterEachRename", ISAMREPR_PATH, TaxArgs, true, {}, "after"},
        Case{"GeneratorPlantedDataFile", QRXGEN_PATH, {}, false, {"QRX1.DAT"}, nullptr}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
