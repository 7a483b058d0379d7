// Compaction of sound files; damaged ones are refused.
#include "zipdb/repair/Pack.h"

#include <gtest/gtest.h>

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
