// Compaction of sound files; damaged ones are refused.
#include "zipdb/repair/Pack.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "tests/zipdb/repair/TaxFile.h"
#include "zipdb/repair/Verdict.h"

namespace zipdb::repair::test {
namespace {

using PackTest = TaxFileTest;

TEST_F(PackTest, PackingAfterDeletionsShrinksAndKeepsEveryRow) {
    {
        Engine engine;
        engine.OpenTable(file, "TAXinfo", 1, TAXinfoLayout());
        engine.SetIndex(1, "ZipCode");
        engine.BeginBulk(1);
        engine.MoveFirst(1);
        for (int i = 0; !engine.AtEnd(1); ++i) {
            if (i % 3 != 0) engine.Delete(1);
            engine.MoveNext(1);
        }
    }
    const auto before = NotesThrough(file, "ZipCode");
    ASSERT_EQ(before.size(), std::size_t(kRowCount / 3));
    const std::string original = Bytes(file);

    const PackReport report = PackDatabase(file, backup);
    EXPECT_EQ(report.sizeBefore, original.size());
    EXPECT_EQ(report.sizeAfter, fs::file_size(file));
    EXPECT_LT(report.sizeAfter * 2, report.sizeBefore);
    EXPECT_EQ(Bytes(backup), original);
    EXPECT_EQ(NotesThrough(file, "ZipCode"), before);
    EXPECT_EQ(NotesThrough(file, "TaxNum").size(), before.size());
    EXPECT_TRUE(CheckDatabase(file).Sound());
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"TAX.DBZ", "tax.bak"}));
}

// A VFS over the default one whose database files run `afterReservedCheck` once, just
// after the first look at whether another program holds the reserved lock.
struct ReservedCheckHook {
    static inline sqlite3_vfs* base = nullptr;
    static inline const sqlite3_io_methods* baseMethods = nullptr;
    static inline sqlite3_io_methods methods{};
    static inline std::function<void()> afterReservedCheck;

    static int CheckReserved(sqlite3_file* file, int* out) {
        const int rc = baseMethods->xCheckReservedLock(file, out);
        if (auto hook = std::exchange(afterReservedCheck, nullptr)) hook();
        return rc;
    }
    static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags,
                    int* outFlags) {
        const int rc = base->xOpen(base, name, file, flags, outFlags);
        if (rc == SQLITE_OK && file->pMethods && (flags & SQLITE_OPEN_MAIN_DB)) {
            baseMethods = file->pMethods;
            methods = *file->pMethods;
            methods.xCheckReservedLock = CheckReserved;
            file->pMethods = &methods;
        }
        return rc;
    }

    ReservedCheckHook() {
        base = sqlite3_vfs_find(nullptr);
        vfs = *base;
        vfs.zName = "reserved-check-hook";
        vfs.xOpen = Open;
        sqlite3_vfs_register(&vfs, 1);
    }
    ~ReservedCheckHook() {
        sqlite3_vfs_unregister(&vfs);
        sqlite3_vfs_register(base, 1);
    }
    sqlite3_vfs vfs{};
};

// A writer that starts its transaction just after the pack has looked at the locks, and so
// has its journal there when the pack looks for one, is a live writer and not a journal
// left by a killed one: the pack waits for its commit and keeps it.
TEST_F(PackTest, AWriterStartingAsThePackLooksIsWaitedForAndKept) {
    ReservedCheckHook hook;
    int go[2], ready[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(ready), 0);
    // The writer is started before the pack opens the file (a process forked while SQLite
    // has the file open would inherit what it knows of the file's locks) and begins when
    // told.
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        close(go[1]);
        close(ready[0]);
        char byte = 0;
        if (read(go[0], &byte, 1) != 1) _exit(3);
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        fileformat::RegisterTextCollation(db);
        sqlite3_busy_timeout(db, 60000);
        const bool begun = sqlite3_exec(db,
                                        "BEGIN IMMEDIATE; UPDATE TAXinfo SET Notes = 'live' "
                                        "WHERE ZipCode = '10000'",
                                        nullptr, nullptr, nullptr) == SQLITE_OK;
        byte = begun ? 1 : 0;
        if (write(ready[1], &byte, 1) != 1 || !begun) _exit(2);
        // The commit waits for the pack to let the file go between its tries.
        _exit(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : 1);
    }
    close(go[0]);
    close(ready[1]);
    // The hook returns once the writer holds its transaction and its journal.
    bool writing = false;
    ReservedCheckHook::afterReservedCheck = [&] {
        char byte = 1;
        writing = write(go[1], &byte, 1) == 1 && read(ready[0], &byte, 1) == 1 && byte == 1;
    };
    EXPECT_NO_THROW(PackDatabase(file, backup));
    close(go[1]);
    close(ready[0]);
    int status = -1;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(writing);
    EXPECT_EQ(status, 0);
    std::string notes;
    for (const auto& [zip, note] : TextPairs(file, "SELECT ZipCode, Notes FROM TAXinfo"))
        if (zip.substr(0, zip.find(' ')) == "10000") notes = note.substr(0, note.find(' '));
    EXPECT_EQ(notes, "live");
    EXPECT_TRUE(CheckDatabase(file).Sound());
}

TEST_F(PackTest, DamagedFileIsNotPacked) {
    std::string bytes = Bytes(file);
    const std::size_t page = RowsByPage(bytes).begin()->first;
    std::fill_n(bytes.begin() + std::ptrdiff_t((page - 1) * pageSize), pageSize, '\0');
    PutBytes(file, bytes);
    EXPECT_THROW(PackDatabase(file, backup), EngineError);
    EXPECT_EQ(Bytes(file), bytes);
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"TAX.DBZ"});
}

TEST_F(PackTest, AJournalIsRolledBackOnACopyAndKeptWithTheBackup) {
    const auto before = NotesThrough(file, "");
    LeaveHotJournal();
    const std::string hotFile = Bytes(file);
    const std::string hotJournal = Bytes(file.string() + "-journal");

    PackDatabase(file, backup);
    EXPECT_EQ(Bytes(backup), hotFile);
    EXPECT_EQ(Bytes(backup.string() + "-journal"), hotJournal);
    EXPECT_FALSE(fs::exists(file.string() + "-journal"));
    EXPECT_EQ(NotesThrough(file, ""), before);
    EXPECT_TRUE(CheckDatabase(file).Sound());
}

TEST_F(PackTest, BackupMustNotBeTheFileItself) {
    const std::string original = Bytes(file);
    EXPECT_THROW(PackDatabase(file, file), EngineError);
    EXPECT_EQ(Bytes(file), original);
}

TEST_F(PackTest, ANameThatLooksLikeAUriNamesTheFileItself) {
    const fs::path odd = dir.Path() / "file:TAX.DBZ";
    fs::copy_file(file, odd);
    const std::string original = Bytes(file);
    std::string damaged = original;
    std::fill_n(damaged.begin() + std::ptrdiff_t(pageSize), pageSize, '\0');
    PutBytes(odd, damaged);
    testsupport::ScopedChdir in(dir.Path());
    EXPECT_FALSE(CheckDatabase("file:TAX.DBZ").Sound());
    PutBytes(odd, original);
    PackDatabase("file:TAX.DBZ", "file:tax.bak");
    EXPECT_EQ(Bytes(dir.Path() / "file:tax.bak"), original);
    EXPECT_TRUE(CheckDatabase("file:TAX.DBZ").Sound());
    EXPECT_EQ(Bytes(file), original);
    EXPECT_EQ(Names(dir.Path()),
              (std::vector<std::string>{"TAX.DBZ", "file:TAX.DBZ", "file:tax.bak"}));
}

}  // namespace
}  // namespace zipdb::repair::test
