// Opening a file with the connection: as the engine opens it, and as found for the tools
// that check and repair it.
#include "zipdb/Connection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/zipdb/RawSqlite.h"
#include "tests/zipdb/TempFolder.h"

namespace zipdb::test {
namespace {

namespace fs = std::filesystem;

class ConnectionTest : public ::testing::Test {
protected:
    // A database file with one row.
    void MakeDatabase(const fs::path& file) {
        Connection db;
        db.Open(file, "", {.create = true});
        db.Exec("CREATE TABLE t(x); INSERT INTO t VALUES (1)");
    }
    std::string Bytes(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    TempFolder folder;
};

TEST_F(ConnectionTest, AFileThatIsNoDatabaseFailsAsEachLayerSaysIt) {
    std::ofstream("NOTADB.DBZ") << std::string(4096, 'x');
    Connection engine;
    try {
        engine.Open("NOTADB.DBZ", "NOTADB.DBZ");
        FAIL() << "opened";
    } catch (const SqlError&) {
        FAIL() << "the engine's opening names the file";
    } catch (const EngineError& e) {
        EXPECT_STREQ(e.what(), "NOTADB.DBZ: not a database file");
        EXPECT_EQ(e.Kind(), ErrorKind::Damaged);
    }
    // As found, opening reads nothing: the first statement finds the damage.
    Connection found(true);
    found.Open("NOTADB.DBZ", "", AsFound());
    try {
        found.Exec("SELECT count(*) FROM sqlite_schema");
        FAIL() << "read";
    } catch (const SqlError& e) {
        EXPECT_STREQ(e.what(), "file is not a database");
        EXPECT_EQ(e.Kind(), ErrorKind::Damaged);
    }
}

// The engine reads a file's settings inside the read transaction that goes on to check
// it; a file another program left in WAL mode is still turned to DELETE, outside it, and
// every file syncs FULL.
TEST_F(ConnectionTest, ASettingReadInTheOpeningTransactionIsStillSetWhereItDiffers) {
    for (const char* journal : {"delete", "wal"}) {
        for (bool attached : {false, true}) {
            SCOPED_TRACE(std::string(journal) + (attached ? " attached" : " main"));
            fs::remove_all("A.DBZ");
            fs::remove_all("B.DBZ");
            MakeDatabase("A.DBZ");
            MakeDatabase("B.DBZ");
            ASSERT_EQ(
                Query(attached ? "B.DBZ" : "A.DBZ", std::string("PRAGMA journal_mode=") + journal),
                journal);
            Connection db;
            db.Open("A.DBZ", "A.DBZ", {.keepReading = !attached});
            if (attached) db.Attach("B.DBZ", "b", false, "B.DBZ", true);
            EXPECT_EQ(db.GetMode(), Connection::Mode::Reading);
            const std::string q = attached ? "b." : "main.";
            Statement s = db.Prepare("PRAGMA " + q + "journal_mode");
            ASSERT_TRUE(db.Step(s.get()));
            EXPECT_EQ(ColumnText(s.get(), 0), "delete");
            s = db.Prepare("PRAGMA " + q +
                           "synchronous");  // FULL, the main file's and each attached
            ASSERT_TRUE(db.Step(s.get()));
            EXPECT_EQ(ColumnInt(s.get(), 0), 2);
            s = db.Prepare("SELECT x FROM " + q + "t");
            ASSERT_TRUE(db.Step(s.get()));
            EXPECT_EQ(ColumnInt(s.get(), 0), 1);
            s.reset();
            db.EndRead();
        }
    }
}

TEST_F(ConnectionTest, AsFoundFollowsNoLinkAndReadOnlyWritesNothing) {
    MakeDatabase("REAL.DBZ");
    fs::create_symlink("REAL.DBZ", "LINK.DBZ");
    Connection found(true);
    EXPECT_THROW(found.Open("LINK.DBZ", "", AsFound()), SqlError);
    Connection engine;
    EXPECT_NO_THROW(engine.Open("LINK.DBZ", "LINK.DBZ"));
    engine.Close();

    const std::string before = Bytes("REAL.DBZ");
    found.Open("REAL.DBZ", "", AsFound());
    try {
        found.Exec("INSERT INTO t VALUES (2)");
        FAIL() << "written";
    } catch (const SqlError& e) {
        EXPECT_EQ(e.Kind(), ErrorKind::CannotWrite);
    }
    found.Close();
    EXPECT_EQ(Bytes("REAL.DBZ"), before);
}

// The name SQLite keeps for a file (its journal is that name with "-journal"): a plain
// absolute path as it stands, a link in the file's place resolved to the file it names,
// as SQLite resolves it, so that every program finds the same journal beside the file.
TEST_F(ConnectionTest, TheFullNameOfAFileIsItsPathWithALinkInItsPlaceResolved) {
    MakeDatabase("REAL.DBZ");
    fs::create_symlink("REAL.DBZ", "LINK.DBZ");
    fs::create_directory("sub");
    const std::string real = fs::canonical("REAL.DBZ").string();
    struct Case {
        fs::path opened;
        std::string name;
    };
    const std::vector<Case> cases = {{"REAL.DBZ", real},
                                     {fs::absolute("REAL.DBZ"), real},
                                     {"LINK.DBZ", real},
                                     {"sub/../REAL.DBZ", real}};
    for (const Case& c : cases) {
        Connection engine;
        engine.Open(c.opened, "");
        EXPECT_EQ(sqlite3_db_filename(engine.Handle(), "main"), c.name) << c.opened;
        engine.Exec("BEGIN IMMEDIATE; INSERT INTO t VALUES (2)");
        EXPECT_TRUE(fs::exists(real + "-journal")) << c.opened;
        engine.Exec("ROLLBACK");
    }
}

TEST_F(ConnectionTest, AFileNameIsNeverTakenForUriParameters) {
    const fs::path odd = "file:odd?mode=ro&vfs=none#%41";
    MakeDatabase(odd);
    EXPECT_TRUE(fs::is_regular_file(odd));
    Connection db(true);
    db.Open(odd, "", AsFound());
    Statement s = db.Prepare("SELECT x FROM t");
    ASSERT_TRUE(db.Step(s.get()));
    EXPECT_EQ(ColumnText(s.get(), 0), "1");
    EXPECT_EQ(ColumnInt(s.get(), 0), 1);
}

}  // namespace
}  // namespace zipdb::test
