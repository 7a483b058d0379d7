// The engine room: tables opened and closed around others on the one connection, bulk
// mode, what survives a kill, transactions over several files, and the idle engine.
#include "zipdb/Engine.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include "EngineFixture.h"
#include "KillVfs.h"
#include "RawSqlite.h"

namespace zipdb {
namespace {

using test::EngineTest;
using test::kZip;

TEST_F(EngineTest, AnIdleEngineLetsAnotherProgramWriteEveryFile) {
    OpenZip();
    Add({"10001", "A"});
    engine_->OpenTable("TAX.DBZ", "TAXinfo", 2, TAXinfoLayout());
    engine_->OpenTable("MEMO.DBZ", "MEMO", 4, MEMOLayout());
    const std::vector<std::pair<std::string, std::string>> writes = {
        {"QRX.DBZ",
         "INSERT INTO QRXInfo VALUES((SELECT max(qrx_row) + 1 FROM QRXInfo), '2', '', '', 'B', "
         "'', '')"},
        {"TAX.DBZ", "INSERT INTO TAXinfo VALUES(1, '10001', '', '', '', '')"},
        {"MEMO.DBZ", "INSERT INTO MEMO VALUES(1, '10001', 'memo')"},
    };
    for (int table : {kZip, 2, 4}) engine_->MoveFirst(table);  // reads hold a transaction
    EXPECT_EQ(test::Execute("TAX.DBZ", writes[1].second), SQLITE_BUSY);
    engine_->Idle();
    for (const auto& [file, sql] : writes) EXPECT_EQ(test::Execute(file, sql), SQLITE_OK) << file;
    EXPECT_EQ(engine_->RecordCount(kZip), 2);
    EXPECT_EQ(engine_->RecordCount(2), 1);
    EXPECT_EQ(engine_->RecordCount(4), 1);
}

// Another program holding a file is an error of its own kind, which leaves the engine
// usable once the file is free again.
TEST_F(EngineTest, AFileHeldByAnotherProgramIsBusy) {
    OpenZip();
    Add({"10001", "A"});
    engine_->Idle();
    sqlite3* other = nullptr;
    sqlite3_open("QRX.DBZ", &other);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    try {
        engine_->MoveFirst(kZip);  // waits a moment for the file, then gives up
        ADD_FAILURE() << "no error";
    } catch (const EngineError& e) {
        EXPECT_EQ(std::string(e.what()), "QRX.DBZ: the file is in use by another program (moving)");
        EXPECT_EQ(e.Kind(), ErrorKind::Busy);
    }
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    engine_->MoveFirst(kZip);
    EXPECT_EQ(City(), "A");
}

TEST_F(EngineTest, ReopenReadsRowsAndIndexesBack) {
    OpenZip();
    Add({"20002", "B"});
    Add({"10001", "A"});
    engine_->CloseTable(kZip);
    EXPECT_FALSE(engine_->IsOpen(kZip));
    Reopen();
    EXPECT_EQ(engine_->RecordCount(kZip), 2);
    engine_->SetIndex(kZip, "areacode");
    EXPECT_EQ(engine_->CurrentIndex(kZip), "AreaCode");
    engine_->SetIndex(kZip, "zip");
    EXPECT_EQ(Walk(), "A B");
    Add({"00000", "Z"});  // numbering goes on after a reopen
    EXPECT_EQ(Walk(), "Z A B");
}

TEST_F(EngineTest, BulkWorkIsCommittedAtCloseAndByTheDestructor) {
    OpenZip(false);
    engine_->BeginBulk(kZip);
    for (int i = 0; i < 100; ++i) Add({std::to_string(i), "C"});
    // A refused buffer leaves what was written committable.
    EXPECT_THROW(engine_->Insert(kZip, ExtraRecord()), EngineError);
    engine_->CloseTable(kZip);
    Reopen();
    EXPECT_EQ(engine_->RecordCount(kZip), 100);
    engine_->BeginBulk(kZip);
    Add({"x", "C"});
    engine_.reset();  // the destructor commits
    Reopen();
    EXPECT_EQ(engine_->RecordCount(kZip), 101);
}

// InsertMany is Insert of each record in turn, a whole group of rows per statement: the
// rows in order after those already there (a Delete in between, too), with and without
// bulk mode, for counts below, at and beyond a group.
TEST_F(EngineTest, InsertManyAddsTheRowsInTurn) {
    const std::size_t group = Engine::InsertGroup;
    for (const std::size_t count :
         {std::size_t(0), std::size_t(1), group - 1, group, group + 1, 2 * group + 5}) {
        for (const bool bulk : {false, true}) {
            SCOPED_TRACE(std::to_string(count) + (bulk ? " in bulk mode" : ""));
            std::filesystem::remove("QRX.DBZ");
            Reopen();
            if (bulk) engine_->BeginBulk(kZip);
            Add({"first", "C"});
            Add({"deleted", "C"});
            engine_->MoveLast(kZip);
            engine_->Delete(kZip);
            std::vector<ZipRecord> records;
            std::string expected = "first";
            for (std::size_t i = 0; i < count; ++i) {
                records.push_back(test::MakeRecord({std::to_string(i), "C", "NJ", "Área"}));
                expected += " " + std::to_string(i);
            }
            std::vector<const Record*> rows;
            for (const ZipRecord& record : records) rows.push_back(&record);
            engine_->InsertMany(kZip, rows);
            Add({"last", "C"});
            engine_->CloseTable(kZip);
            Reopen();
            std::string zips;
            ZipRecord record;
            for (engine_->MoveFirst(kZip); !engine_->AtEnd(kZip); engine_->MoveNext(kZip)) {
                engine_->Retrieve(kZip, record);
                const std::string zip = test::Trim(record.ZipCode());
                zips += (zips.empty() ? "" : " ") + zip;
                if (zip == "0") {
                    EXPECT_EQ(record.Area(), FitText("Área", 28)) << "the other columns";
                }
            }
            EXPECT_EQ(zips, expected + " last");
        }
    }
}

TEST_F(EngineTest, InsertManyWithARecordOfAnotherTableAddsNothing) {
    OpenZip(false);
    const ZipRecord zip = test::MakeRecord({"10001", "C"});
    const ExtraRecord extra;
    const std::vector<const Record*> rows = {&zip, &zip, &extra};
    EXPECT_THROW(engine_->InsertMany(kZip, rows), EngineError);
    EXPECT_EQ(engine_->RecordCount(kZip), 0);
}

// Ends the process at once, as a crash would: no destructor runs, nothing is flushed.
[[noreturn]] void KillSelf() {
    kill(getpid(), SIGKILL);
    _exit(4);
}

// Runs `work` in a child process, which must end with KillSelf() while its engine is open.
void InChildKilled(const std::function<void()>& work) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        try {
            work();
        } catch (...) {
            _exit(3);
        }
        _exit(5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
}

TEST_F(EngineTest, WritesCommittedBeforeASigkillSurvive) {
    OpenZip();
    Add({"10001", "A"});
    Add({"20002", "B"});
    engine_.reset();
    InChildKilled([] {
        Engine e;
        e.OpenTable("QRX.DBZ", "QRXInfo", 1, QRXInfoLayout());
        e.Insert(1, test::MakeRecord({"30003", "C"}));
        e.SetIndex(1, "ZIP");
        e.SeekEqual(1, {"10001"});
        e.Delete(1);
        e.SeekEqual(1, {"20002"});
        e.Update(1, test::MakeRecord({"20002", "B2"}));
        e.BeginBulk(1);
        e.Insert(1, test::MakeRecord({"40004", "D"}));
        e.CommitBulk(1);
        e.Insert(1, test::MakeRecord({"50005", "uncommitted"}));
        KillSelf();
    });
    Reopen();
    engine_->SetIndex(kZip, "ZIP");
    EXPECT_EQ(Walk(), "B2 C D");
}

// One transaction over two files: both changes or neither, and a rollback puts every
// position back.
class TransactionTest : public EngineTest {
protected:
    static constexpr int kTax = 2;
    TransactionTest() {
        OpenZip();
        Add({"10001", "A"});
        Add({"20002", "B"});
        engine_->OpenTable("TAX.DBZ", "TAXinfo", kTax, TAXinfoLayout());
        engine_->CreateIndex(kTax, "ZipCode", false, {"ZipCode"});
        engine_->SetIndex(kZip, "ZIP");
    }
    void AddExtra(const std::string& zip) {
        ExtraRecord extra;
        extra.SetZipCode(zip);
        engine_->Insert(kTax, extra);
    }
};

TEST_F(TransactionTest, CommitKeepsTheChangesOfEveryTable) {
    {
        Transaction tx(*engine_, {kZip, kTax});
        Add({"30003", "C"});
        AddExtra("30003");
        tx.Commit();
    }
    Reopen();
    EXPECT_EQ(engine_->RecordCount(kZip), 3);
    engine_->OpenTable("TAX.DBZ", "TAXinfo", kTax, TAXinfoLayout());
    EXPECT_EQ(engine_->RecordCount(kTax), 1);
}

TEST_F(TransactionTest, RollbackUndoesEveryTableAndPutsThePositionBack) {
    engine_->SeekEqual(kZip, {"20002"});
    {
        Transaction tx(*engine_, {kZip, kTax});
        engine_->Update(kZip, test::MakeRecord({"20002", "B2"}));
        engine_->MoveFirst(kZip);
        engine_->Delete(kZip);
        AddExtra("20002");
        engine_->DeleteIndex(kZip, "ZIP");
        engine_->CreateIndex(kZip, "ZIP", false, {"City"});
    }                        // not committed
    EXPECT_EQ(City(), "B");  // the row it stood on, as it was
    EXPECT_EQ(engine_->CurrentIndex(kZip), "ZIP");
    engine_->MovePrevious(kZip);
    EXPECT_EQ(City(), "A");
    EXPECT_EQ(engine_->RecordCount(kTax), 0);
    Reopen();
    engine_->SetIndex(kZip, "ZIP");
    EXPECT_EQ(Walk(), "A B");
}

// An equal seek in a table found empty finds nothing without asking again, but only in the
// transaction it was found empty in and until the table is written: a row added meanwhile
// by the engine, or by another program between two transactions, is found, and a rollback
// takes it away again.
TEST_F(TransactionTest, AnEmptyTableIsAskedAgainAfterEveryWriteAndTransaction) {
    engine_->SetIndex(kTax, "ZipCode");
    auto found = [&](const char* zip) {
        engine_->SeekEqual(kTax, {zip});
        return !engine_->AtEnd(kTax);
    };
    {
        Transaction tx(*engine_, {kZip, kTax});
        EXPECT_FALSE(found("10001"));
        AddExtra("10001");
        EXPECT_TRUE(found("10001"));
        EXPECT_FALSE(found("20002"));
    }  // not committed
    EXPECT_FALSE(found("10001"));
    EXPECT_FALSE(found("10001"));  // in the same read transaction
    engine_->Idle();
    ASSERT_EQ(test::Execute("TAX.DBZ", "INSERT INTO TAXinfo VALUES(1, '20002', '', '', '', '')"),
              SQLITE_OK);
    EXPECT_TRUE(found("20002"));
}

TEST_F(TransactionTest, MisuseIsRefused) {
    Transaction tx(*engine_, {kZip});
    EXPECT_THROW(engine_->BeginTransaction({kTax}), EngineError);
    EXPECT_THROW(engine_->CloseTable(kZip), EngineError);
    EXPECT_THROW(engine_->CloseTable(kTax), EngineError);  // no file leaves the connection
    EXPECT_THROW(engine_->OpenTable("MEMO.DBZ", "MEMO", 4, MEMOLayout()), EngineError);
    EXPECT_THROW(engine_->BeginBulk(kZip), EngineError);
    // A table outside the transaction is read, not written: its write would be undone
    // with the transaction, or kept without it.
    engine_->MoveFirst(kTax);
    EXPECT_THROW(AddExtra("10001"), EngineError);
    tx.Commit();
    EXPECT_EQ(engine_->RecordCount(kTax), 0);
}

// The main file's table closed while others stay open: the others go on from where they
// were, the closed file is really closed, and it is opened again into the same transaction
// as the others.
TEST_F(TransactionTest, TheFirstTableClosesAndOpensAgainWhileOthersStayOpen) {
    AddExtra("10001");
    AddExtra("20002");
    engine_->OpenTable("MEMO.DBZ", "MEMO", 4, MEMOLayout());
    engine_->SetIndex(kTax, "ZipCode");
    engine_->MoveFirst(kTax);
    engine_->SeekEqual(kZip, {"20002"});
    engine_->CloseTable(kZip);
    std::filesystem::rename("QRX.DBZ", "OLD.DBZ");  // not held by the engine any more
    std::filesystem::copy_file("OLD.DBZ", "QRX.DBZ");
    engine_->MoveNext(kTax);
    ExtraRecord extra;
    engine_->Retrieve(kTax, extra);
    EXPECT_EQ(test::Trim(extra.ZipCode()), "20002");

    engine_->OpenTable("QRX.DBZ", "QRXInfo", kZip, QRXInfoLayout(), OpenMode::MustExist);
    engine_->CloseTable(kTax);  // now the first again: MEMO and QRXInfo go on
    engine_->OpenTable("TAX.DBZ", "TAXinfo", kTax, TAXinfoLayout());
    {
        Transaction tx(*engine_, {kZip, kTax, 4});
        Add({"30003", "C"});
        AddExtra("30003");
        MemoRecord memo;
        memo.SetZipCode("30003");
        engine_->Insert(4, memo);
        tx.Commit();
    }
    engine_->CloseAll();
    Engine again;
    again.OpenTable("MEMO.DBZ", "MEMO", 4, MEMOLayout());
    again.OpenTable("TAX.DBZ", "TAXinfo", kTax, TAXinfoLayout());
    again.OpenTable("QRX.DBZ", "QRXInfo", kZip, QRXInfoLayout());
    EXPECT_EQ(again.RecordCount(kZip), 3);
    EXPECT_EQ(again.RecordCount(kTax), 3);
    EXPECT_EQ(again.RecordCount(4), 1);
}

// A file that went away while open is not created anew when the connection is.
TEST_F(TransactionTest, AFileRemovedWhileOpenIsNotCreatedAgain) {
    std::filesystem::remove("TAX.DBZ");
    try {
        engine_->CloseTable(kZip);
        ADD_FAILURE() << "no error";
    } catch (const EngineError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "TAX.DBZ: cannot open the file (opening); table number 2 is closed");
    }
    EXPECT_FALSE(engine_->IsOpen(kTax));
    EXPECT_FALSE(std::filesystem::exists("TAX.DBZ"));
    engine_->OpenTable("QRX.DBZ", "QRXInfo", kZip, QRXInfoLayout());
    EXPECT_EQ(engine_->RecordCount(kZip), 2);
}

// Opening an existing file only: every refusal names the file and writes nothing.
TEST_F(EngineTest, MustExistRefusesWithoutWritingAnything) {
    OpenZip();
    engine_->DeleteIndex(kZip, "Place");
    engine_->CloseAll();
    std::filesystem::rename("QRX.DBZ", "NOINDEX.DBZ");
    CreateTableFile("TAX.DBZ", SystemTables()[1]);
    CreateTableFile("QRX.DBZ", SystemTables()[0]);
    { std::ofstream empty("EMPTY.DBZ"); }
    ASSERT_EQ(test::Execute("OTHER.DBZ", "CREATE TABLE customers(name TEXT)"), SQLITE_OK);
    struct Case {
        const char* file;
        std::string message;
        ErrorKind kind;
    };
    const std::vector<Case> cases = {
        {"MISSING.DBZ", "MISSING.DBZ: the file does not exist", ErrorKind::Foreign},
        {"EMPTY.DBZ", "EMPTY.DBZ: not a zip database file (the file is empty)", ErrorKind::Foreign},
        {"OTHER.DBZ", "OTHER.DBZ: not a zip database file (an SQLite database of another program)",
         ErrorKind::Foreign},
        {"TAX.DBZ", "TAX.DBZ: the file holds no table QRXInfo (it holds TAXinfo)",
         ErrorKind::Foreign},
        {"NOINDEX.DBZ",
         "NOINDEX.DBZ: the database file is damaged (the index Place is missing); repair it with "
         "isamrepr",
         ErrorKind::Damaged},
    };
    const std::vector<std::string> before = test::FilesWithTimes();
    for (const Case& c : cases) {
        try {
            engine_->OpenTable(c.file, "QRXInfo", kZip, QRXInfoLayout(), OpenMode::MustExist);
            ADD_FAILURE() << c.file << " opened";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.what(), c.message);
            EXPECT_EQ(e.Kind(), c.kind) << c.file;
        }
        EXPECT_FALSE(engine_->IsOpen(kZip));
    }
    EXPECT_EQ(test::FilesWithTimes(), before);
    // A file being built may still lack indexes; a complete one opens either way.
    engine_->OpenTable("NOINDEX.DBZ", "QRXInfo", 3, QRXInfoLayout());
    engine_->OpenTable("QRX.DBZ", "QRXInfo", kZip, QRXInfoLayout(), OpenMode::MustExist);
    EXPECT_TRUE(engine_->HasIndex(kZip, "AreaCode"));
}

TEST_F(EngineTest, AFileNameIsNeverTakenForAnSqliteUri) {
    std::filesystem::create_directory("file:x");
    const std::string name = "file:x/QRX.DBZ?mode=memory&vfs=none#%41";
    CreateTableFile(name, SystemTables()[0]);
    engine_->OpenTable(name, "QRXInfo", kZip, QRXInfoLayout(), OpenMode::MustExist);
    Add({"10001", "A"});
    engine_->CloseAll();
    EXPECT_TRUE(std::filesystem::exists(name));
    engine_->OpenTable(name, "QRXInfo", kZip, QRXInfoLayout(), OpenMode::MustExist);
    EXPECT_EQ(engine_->RecordCount(kZip), 1);
}

// An opening leaves no lock on its files, unless the caller keeps its read transaction for
// the first reads: then another program can write only once the engine is idle.
TEST_F(EngineTest, AnOpeningKeepsItsReadTransactionOnlyWhenAsked) {
    CreateTableFile("QRX.DBZ", SystemTables()[0]);
    CreateTableFile("MEMO.DBZ", SystemTables()[2]);
    const std::string write = "BEGIN EXCLUSIVE; COMMIT";
    for (const bool keep : {false, true}) {
        engine_->OpenTable("QRX.DBZ", "QRXInfo", kZip, QRXInfoLayout(), OpenMode::MustExist, keep);
        engine_->OpenTable("MEMO.DBZ", "MEMO", 2, MEMOLayout(), OpenMode::MustExist, keep);
        for (const char* file : {"QRX.DBZ", "MEMO.DBZ"}) {
            EXPECT_EQ(test::Execute(file, write), keep ? SQLITE_BUSY : SQLITE_OK) << file;
        }
        engine_->MoveFirst(kZip);
        engine_->Idle();
        for (const char* file : {"QRX.DBZ", "MEMO.DBZ"}) {
            EXPECT_EQ(test::Execute(file, write), SQLITE_OK) << file;
        }
        engine_->CloseAll();
    }
}

TEST_F(EngineTest, ElevenTablesAtATime) {
    for (int n = 0; n < 11; ++n) {
        engine_->OpenTable("T" + std::to_string(n) + ".DBZ", "MEMO", n, MEMOLayout());
    }
    EXPECT_THROW(engine_->OpenTable("T11.DBZ", "MEMO", 11, MEMOLayout()), EngineError);
    engine_->CloseTable(0);
    engine_->OpenTable("T11.DBZ", "MEMO", 11, MEMOLayout());
    EXPECT_EQ(engine_->RecordCount(11), 0);
}

// ---------------------------------------------------------------------------------------
// Two programs on one folder: row numbers, replaced files and schema changes

// The engine's error of `work`, or "no error".
std::string ErrorOf(const std::function<void()>& work, ErrorKind* kind = nullptr) {
    try {
        work();
    } catch (const EngineError& e) {
        if (kind) *kind = e.Kind();
        return e.what();
    }
    return "no error";
}

struct RowNumberCase {
    const char* name;
    int rows;            // before the highest is deleted
    bool otherDeletes;   // another connection deletes it (else the first one)
    bool reopenBetween;  // the deleting engine is closed and opened again before the insert
};

void PrintTo(const RowNumberCase& c, std::ostream* os) { *os << c.name; }

class RowNumbers : public EngineTest, public ::testing::WithParamInterface<RowNumberCase> {};

// A program showing a row finds it again by its number: a new row never takes the number of
// one deleted, whoever deleted it and whenever.
TEST_P(RowNumbers, AreNeverGivenTwice) {
    const RowNumberCase& c = GetParam();
    OpenZip();
    for (int i = 0; i < c.rows; ++i) Add({"1000" + std::to_string(i), "City"});
    engine_->SetIndex(kZip, "");
    engine_->MoveLast(kZip);
    const std::int64_t shown = engine_->Bookmark(kZip);
    engine_->Idle();
    auto other = std::make_unique<Engine>();
    other->OpenTable("QRX.DBZ", "QRXInfo", kZip, QRXInfoLayout());
    Engine& deleting = c.otherDeletes ? *other : *engine_;
    deleting.MoveToBookmark(kZip, shown);
    deleting.Delete(kZip);
    if (c.reopenBetween) {
        deleting.CloseAll();
        deleting.OpenTable("QRX.DBZ", "QRXInfo", kZip, QRXInfoLayout());
    }
    deleting.Insert(kZip, test::MakeRecord({"99950", "Ketchikan"}));
    deleting.SetIndex(kZip, "");
    deleting.MoveLast(kZip);
    EXPECT_GT(deleting.Bookmark(kZip), shown);
    deleting.Idle();
    engine_->MoveToBookmark(kZip, shown);
    EXPECT_TRUE(engine_->AtEnd(kZip));
}

INSTANTIATE_TEST_SUITE_P(Cases, RowNumbers,
                         ::testing::Values(RowNumberCase{"TheSameEngine", 3, false, false},
                                           RowNumberCase{"AnotherConnection", 3, true, false},
                                           RowNumberCase{"AnotherConnectionOpenedAgain", 3, true,
                                                         true},
                                           RowNumberCase{"TheOnlyRowOpenedAgain", 1, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file written before row numbers were kept past deletions (its layout record has the
// rowid 1, as every new file's) opens and numbers on from its highest row.
TEST_F(EngineTest, AFileWithoutDeletionsNumbersOnFromItsHighestRow) {
    OpenZip();
    Add({"10001", "A"});
    Add({"10002", "B"});
    engine_->CloseAll();
    EXPECT_EQ(test::Query("QRX.DBZ", "SELECT rowid FROM qrx_layout"), "1");
    Reopen();
    Add({"10003", "C"});
    engine_->SetIndex(kZip, "");
    engine_->MoveLast(kZip);
    EXPECT_EQ(engine_->Bookmark(kZip), 3);
}

struct ReplacedCase {
    const char* name;
    std::function<void()> replace;  // what another program does to QRX.DBZ
};

void PrintTo(const ReplacedCase& c, std::ostream* os) { *os << c.name; }

class ReplacedFile : public EngineTest, public ::testing::WithParamInterface<ReplacedCase> {};

// A file another program renamed over the open one (a new database, a repair, a pack) or
// removed: reads and writes say so, instead of going on with the old file.
TEST_P(ReplacedFile, IsNoticedByTheNextReadAndWrite) {
    OpenZip();
    Add({"10001", "Old"});
    engine_->Idle();
    GetParam().replace();
    const std::string said =
        "QRX.DBZ: another program replaced or removed this file after it was opened (a new "
        "database, a repair or a pack), so what is shown may be out of date and nothing can be "
        "written into it; quit the program and start it again";
    ErrorKind kind{};
    EXPECT_EQ(ErrorOf([&] { engine_->MoveFirst(kZip); }, &kind), said);
    EXPECT_EQ(kind, ErrorKind::Replaced);
    engine_->Idle();
    EXPECT_EQ(ErrorOf([&] { Add({"10002", "Lost"}); }), said);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplacedFile,
    ::testing::Values(ReplacedCase{"RenamedOver",
                                   [] {
                                       CreateTableFile("NEW.DBZ", SystemTables()[0]);
                                       std::filesystem::rename("NEW.DBZ", "QRX.DBZ");
                                   }},
                      ReplacedCase{"Removed", [] { std::filesystem::remove("QRX.DBZ"); }}),
    [](const auto& info) { return std::string(info.param.name); });

struct SchemaCase {
    const char* name;
    const char* sql;    // another program's change, while the engine is open
    const char* error;  // of the next write ("no error": it is written)
};

void PrintTo(const SchemaCase& c, std::ostream* os) { *os << c.name; }

class SchemaChanged : public EngineTest, public ::testing::WithParamInterface<SchemaCase> {};

// Another program changes the schema while the table is open: the next write checks the file
// again, as opening it would, and writes nothing into a file the check refuses (a trigger of
// it would run with the write).
TEST_P(SchemaChanged, IsCheckedAgainBeforeTheNextWrite) {
    const SchemaCase& c = GetParam();
    OpenZip();
    Add({"10001", "A"});
    Add({"10002", "B"});
    engine_->Idle();
    ASSERT_EQ(test::Execute("QRX.DBZ", c.sql), SQLITE_OK);
    engine_->SetIndex(kZip, "City");
    engine_->MoveFirst(kZip);
    ErrorKind kind{};
    EXPECT_EQ(ErrorOf([&] { engine_->Delete(kZip); }, &kind), c.error);
    const bool refused = std::string(c.error) != "no error";
    EXPECT_EQ(test::Query("QRX.DBZ", "SELECT City FROM QRXInfo ORDER BY qrx_row"),
              refused ? "A|B" : "B");
    if (!refused) return;
    EXPECT_EQ(kind, ErrorKind::Damaged);
    // The message opening the file gives.
    Engine fresh;
    EXPECT_EQ(ErrorOf([&] { fresh.OpenTable("QRX.DBZ", "QRXInfo", kZip, QRXInfoLayout()); }),
              c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SchemaChanged,
    ::testing::Values(
        SchemaCase{"ATrigger",
                   "CREATE TRIGGER wipe AFTER DELETE ON QRXInfo BEGIN DELETE FROM QRXInfo; END",
                   "QRX.DBZ: the database file is damaged (extra trigger wipe); repair it with "
                   "isamrepr"},
        SchemaCase{"AView", "CREATE VIEW v AS SELECT * FROM QRXInfo",
                   "QRX.DBZ: the database file is damaged (extra view v); repair it with "
                   "isamrepr"},
        // Dropped and made again as the engine makes it: the file is sound.
        SchemaCase{"AnIndexMadeAgain",
                   "DROP INDEX Place; CREATE INDEX \"Place\" ON \"QRXInfo\"(\"Area\" COLLATE "
                   "QRXTEXT, \"State\" COLLATE QRXTEXT, qrx_row)",
                   "no error"}),
    [](const auto& info) { return std::string(info.param.name); });

// A rollback that cannot read the indexes back leaves the table failed: the next operation
// says so instead of paging in insertion order.
TEST_F(EngineTest, ATableWhoseIndexesCannotBeReadAgainAfterARollbackFails) {
    test::KillVfs vfs;
    OpenZip();
    Add({"10001", "A"});
    engine_->BeginTransaction({kZip});
    engine_->CreateIndex(kZip, "Extra", false, {"County"});
    test::KillVfs::FailLocks(true);
    engine_->RollbackTransaction();
    test::KillVfs::FailLocks(false);
    const std::string said = ErrorOf([&] { engine_->SetIndex(kZip, "City"); });
    EXPECT_NE(said.find("QRX.DBZ: the indexes could not be read again after a change was undone"),
              std::string::npos)
        << said;
    EXPECT_EQ(ErrorOf([&] { engine_->MoveFirst(kZip); }), said);
    engine_->CloseTable(kZip);  // closing still works
}

}  // namespace
}  // namespace zipdb
