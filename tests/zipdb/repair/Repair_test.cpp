// Repair of database files damaged the way disks damage them: whole pages overwritten, a
// cut-off end, a damaged header, a journal left by a killed write, a killed repair's files.
#include "zipdb/repair/Repair.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "tests/zipdb/repair/TaxFile.h"
#include "zipdb/repair/FileHeader.h"
#include "zipdb/repair/PageReader.h"
#include "zipdb/repair/TableDescription.h"
#include "zipdb/repair/Verdict.h"

namespace zipdb::repair::test {
namespace {

using RepairTest = TaxFileTest;

// Expected survivors are worked out from the undamaged bytes before any page is overwritten.
// RowsByPage finds each row by its Notes text, which lies only on the table's own pages, so a page
// missing from that map is not a page of rows.
TEST_F(RepairTest, EveryIntactRowComesBackAfterPagesAreOverwritten) {
    std::string bytes = Bytes(file);
    const auto rowsByPage = RowsByPage(bytes);
    // Destroy the table's interior pages (which cuts every leaf off from the root), every
    // fifth leaf, and an index page; with garbage, not only zeros.
    std::mt19937 random(7);
    // The first byte of a page is its type: 2 is an interior page and 10 a leaf of an SQLite index
    // b-tree. The table itself is stored as such a tree, so its interior pages hold rows too, and
    // those rows drop out of `intact` with the pages. `leaves` advances only on type 10, so leaves
    // 0, 5, 10 and so on are destroyed.
    std::set<std::size_t> destroyed;
    std::size_t leaves = 0;
    for (const auto& [page, rows] : rowsByPage) {
        const auto type = std::uint8_t(Page(bytes, page)[0]);
        if (type == 2 || (type == 10 && leaves++ % 5 == 0)) destroyed.insert(page);
    }
    // Starts at page 2 because page 1 begins with the file header, not with a page type. The bound
    // admits whole pages only.
    for (std::size_t page = 2; page * pageSize <= bytes.size(); ++page) {
        if (rowsByPage.count(page) == 0 && std::uint8_t(Page(bytes, page)[0]) == 10) {
            destroyed.insert(page);  // a leaf of one of the two indexes
            break;
        }
    }
    std::set<int> intact;
    for (const auto& [page, rows] : rowsByPage) {
        if (destroyed.count(page) == 0) intact.insert(rows.begin(), rows.end());
    }
    // Keeps the test from passing on trivial damage: more than 1500 of the 3000 rows must be left,
    // but not all of them.
    ASSERT_GT(intact.size(), kRowCount / 2u);
    ASSERT_LT(intact.size(), std::size_t(kRowCount));
    bool zeros = false;
    for (std::size_t page : destroyed) {
        for (std::size_t i = 0; i < pageSize; ++i) {
            // Pages are numbered from 1, so page p starts at byte (p - 1) * pageSize. The flag
            // alternates random bytes with zeros, and the fixed seed gives the same garbage on
            // each run.
            bytes[(page - 1) * pageSize + i] = zeros ? '\0' : char(random());
        }
        zeros = !zeros;
    }
    PutBytes(file, bytes);

    ASSERT_FALSE(CheckDatabase(file).Sound());
    const RepairReport report = RepairDatabase(file, backup);
    EXPECT_EQ(report.rowsSaved, std::int64_t(intact.size()));
    // Counted on the table alone: its destroyed pages held an unknown number of rows.
    EXPECT_FALSE(report.rowsLost.has_value());
    EXPECT_GT(report.pagesUnreadable, 0u);
    EXPECT_EQ(report.indexesRebuilt, 2u);
    EXPECT_EQ(Bytes(backup), bytes);  // the damaged original, unchanged
    EXPECT_TRUE(CheckDatabase(file).Sound());

    // Exactly the intact rows, whole, in insertion order and in both index orders.
    std::vector<std::string> expected;
    for (int i : intact) expected.push_back(Note(i));
    EXPECT_EQ(NotesThrough(file, ""), expected);
    // ZipCode is 10000 + i, five digits throughout from 10000 to 12999, so its text order is also
    // the insertion order and the same list serves both reads.
    EXPECT_EQ(NotesThrough(file, "ZipCode"), expected);
    // TaxNum has only 37 different values and sorts as text ("tax 10" before "tax 2"), so this
    // order differs from `expected` and the two are compared as sets.
    const auto byTax = NotesThrough(file, "TaxNum");
    EXPECT_EQ(std::set<std::string>(byTax.begin(), byTax.end()),
              std::set<std::string>(expected.begin(), expected.end()));
    Engine engine;
    engine.OpenTable(file, "TAXinfo", 1, TAXinfoLayout());
    engine.SetIndex(1, "ZipCode");
    // The lowest and highest surviving rows are found by key through the rebuilt index and
    // compared column by column, since the checks above look at Notes alone.
    for (int i : {*intact.begin(), *intact.rbegin()}) {
        engine.SeekEqual(1, {std::to_string(10000 + i)});
        ASSERT_FALSE(engine.AtEnd(1));
        ExtraRecord row;
        engine.Retrieve(1, row);
        const ExtraRecord original = TaxRow(i);
        for (std::size_t c = 0; c < 5; ++c) EXPECT_EQ(row.Field(c), original.Field(c));
    }
    // Only the database and its backup may remain, so a work file left behind by the repair fails
    // here.
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"TAX.DBZ", "tax.bak"}));
}

// The bound rests on the row numbers that survive on either side of a destroyed leaf. With no
// deletions the gap between them is exactly the loss; deleted rows widen the gap without having
// been lost; after the last leaf there is no upper neighbour, hence no bound.
TEST_F(RepairTest, RowsOfDestroyedLeavesAreBoundedByTheKeysAroundThem) {
    const std::string original = Bytes(file);
    struct Case {
        const char* name;
        bool deleteSome;  // rows deleted around the destroyed leaves first
        bool lastLeaf;    // the leaf of the highest rows is destroyed too
    };
    const Case cases[] = {
        {"leaves in the middle: exact", false, false},
        {"after deletions: an upper bound", true, false},
        {"the last leaf: unknown", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the undamaged bytes and without a backup, so nothing carries over
        // from the case before.
        PutBytes(file, original);
        fs::remove(backup);
        std::set<int> rows;
        for (int i = 0; i < kRowCount; ++i) rows.insert(i);
        if (c.deleteSome) {
            Engine engine;
            engine.OpenTable(file, "TAXinfo", 1, TAXinfoLayout());
            engine.SetIndex(1, "ZipCode");
            engine.BeginBulk(1);
            // Deletes rows 1000, 1003 and so on up to 1999, 334 in all. `rows` follows along
            // because RowsByPage expects to find each row it is given.
            for (int i = 1000; i < 2000; i += 3) {
                engine.SeekEqual(1, {std::to_string(10000 + i)});
                engine.Delete(1);
                rows.erase(i);
            }
        }
        std::string bytes = Bytes(file);
        std::vector<std::pair<std::size_t, std::set<int>>> leaves;
        for (const auto& [page, onPage] : RowsByPage(bytes, rows)) {
            // Interior pages are left out and so stay intact: they hold the keys around the
            // destroyed leaves. The rows on them remain in `rows` and must be saved.
            if (std::uint8_t(Page(bytes, page)[0]) == 10) leaves.emplace_back(page, onPage);
        }
        // Page numbers need not follow key order. Sorting by the lowest row on each leaf makes
        // neighbouring positions neighbours in the tree, and puts the leaf of the highest rows
        // last.
        std::sort(leaves.begin(), leaves.end(), [](const auto& a, const auto& b) {
            return *a.second.begin() < *b.second.begin();
        });
        std::vector<std::size_t> destroyed;
        // Three neighbouring leaves, a third of the way along: with 90 leaves, positions 30, 31
        // and 32. That is near row 1000, where the deletions begin.
        for (std::size_t k = leaves.size() / 3; k < leaves.size() / 3 + 3; ++k)
            destroyed.push_back(k);
        if (c.lastLeaf) destroyed.push_back(leaves.size() - 1);
        std::size_t lost = 0;
        for (std::size_t k : destroyed) {
            std::fill_n(bytes.begin() + std::ptrdiff_t((leaves[k].first - 1) * pageSize), pageSize,
                        '\0');
            // `lost` is the true loss to hold the bound against, while `rows` shrinks to what the
            // repair must save.
            lost += leaves[k].second.size();
            for (int i : leaves[k].second) rows.erase(i);
        }
        PutBytes(file, bytes);

        const RepairReport report = RepairDatabase(file, backup);
        EXPECT_EQ(report.rowsSaved, std::int64_t(rows.size()));
        // Stays unset even where the bound equals the true loss, because a gap in the row numbers
        // looks the same whether its rows were lost or deleted earlier.
        EXPECT_FALSE(report.rowsLost.has_value());
        // Each zeroed leaf counts once: 3 pages, or 4 when the last leaf goes too.
        EXPECT_EQ(report.pagesUnreadable, destroyed.size());
        if (c.lastLeaf) {
            EXPECT_FALSE(report.rowsLostAtMost.has_value());
        } else if (c.deleteSome) {
            ASSERT_TRUE(report.rowsLostAtMost.has_value());
            // Strictly greater, because numbers of rows deleted earlier fall into the same gap as
            // the lost ones.
            EXPECT_GT(*report.rowsLostAtMost, std::int64_t(lost));
        } else {
            EXPECT_EQ(report.rowsLostAtMost, std::int64_t(lost));
        }
    }
}

TEST_F(RepairTest, RowNumbersOutOfOrderAroundADestroyedLeafBoundNothing) {
    // A cell of the table's root given a row number above the next cell's, and the leaf
    // between the two destroyed: the numbers around the leaf say nothing of its rows (and
    // once made the repair count from past the last row, never to return).
    std::string bytes = Bytes(file);
    std::uint32_t destroyed = 0;
    {
        // The inner scope ends the reader before the file is rewritten below.
        const PageReader pages(file);
        const BtreePage root = pages.ReadBtreePage(DescribeTable(pages, file, file).root);
        ASSERT_EQ(root.type, PageType::IndexInterior);
        // In a record, payload[0] is the length of the header and payload[1] the serial type of
        // the first column, where 2 means a 2-byte integer. The loop stops short of the last cell
        // so that a next cell exists; if no cell fits, the assertion after it fails.
        std::size_t i = 0;  // a cell whose qrx_row is a 2-byte integer, with one after it
        while (i + 1 < root.cells.size() && root.cells[i].payload[1] != 2) ++i;
        ASSERT_LT(i + 1, root.cells.size());
        const std::string& record = root.cells[i].payload;
        // The search starts at the root page's first byte, and the assertion confirms that the
        // match begins inside that page, so no copy elsewhere gets changed.
        const std::size_t at = bytes.find(record, (root.number - 1) * pageSize);
        ASSERT_LT(at, root.number * pageSize);
        const std::size_t value = at + std::uint8_t(record[0]);  // after the record's header
        // 0x7FFF is 32767, the largest value a signed 2-byte integer holds. The width is
        // unchanged, so the cell still decodes and only the order of the numbers is wrong.
        bytes[value] = char(0x7F);
        bytes[value + 1] = char(0xFF);
        // A cell's child holds the keys below that cell, so the child of cell i + 1 is the page
        // between the two cells.
        destroyed = root.cells[i + 1].child;
    }
    std::fill_n(bytes.begin() + std::ptrdiff_t((destroyed - 1) * pageSize), pageSize, '\0');
    PutBytes(file, bytes);

    const RepairReport report = RepairDatabase(file, backup);
    // Only the zeroed leaf counts as unreadable; the root with the false number is still read.
    EXPECT_EQ(report.pagesUnreadable, 1u);
    EXPECT_FALSE(report.rowsLost.has_value());
    EXPECT_FALSE(report.rowsLostAtMost.has_value());
    EXPECT_TRUE(CheckDatabase(file).Sound());
}

TEST_F(RepairTest, ALostRowOfAWholeTableIsCountedExactly) {
    std::string bytes = Bytes(file);
    // Row 1234's Notes turned from a text into a blob in its record header: its cell
    // still decodes, but it is no row of the table any more.
    const std::size_t at = bytes.find(Note(1234));
    // A text of n bytes has serial type 13 + 2n and a blob 12 + 2n. The note has 15 characters, so
    // the search goes back from the text to the nearest byte 43, and lowering it to 42 makes a
    // blob of the same 15 bytes, leaving the record's size unchanged. The assertion checks that
    // the byte found lies close before the text, as the header does.
    const std::size_t type = bytes.rfind(char(13 + 2 * Note(1234).size()), at);
    ASSERT_LE(at - type, 20u);
    bytes[type] = char(bytes[type] - 1);
    PutBytes(file, bytes);

    const RepairReport report = RepairDatabase(file, backup);
    EXPECT_EQ(report.rowsSaved, kRowCount - 1);
    // An exact count is possible here because no page was destroyed: the cell is still there to be
    // counted, though it yields no row.
    EXPECT_EQ(report.rowsLost, 1);
    const auto notes = NotesThrough(file, "ZipCode");
    EXPECT_EQ(notes.size(), std::size_t(kRowCount - 1));
    // The rebuilt index must not lead to the dropped row either.
    EXPECT_EQ(std::count(notes.begin(), notes.end(), Note(1234)), 0);
}

TEST_F(RepairTest, DamagedHeaderOrCutOffFileIsRepaired) {
    const std::string original = Bytes(file);
    const auto rowsByPage = RowsByPage(original);
    // Cut in the middle of the table's pages: the rows on whole pages before the cut stay.
    const std::size_t cutPage = std::next(rowsByPage.begin(), rowsByPage.size() / 2)->first;
    // Matches the cut to (cutPage - 1) * pageSize bytes below: with cutPage 40, pages 1 to 39 stay
    // whole and their rows must be saved.
    std::size_t rowsBeforeCut = 0;
    for (const auto& [page, rows] : rowsByPage) {
        if (page < cutPage) rowsBeforeCut += rows.size();
    }
    // The map is ordered by page number, so this is the highest page with rows. A cut 123 bytes
    // past its end keeps all the rows and leaves a fragment of a page at the end of the file.
    const std::size_t lastRowPage = rowsByPage.rbegin()->first;
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        std::size_t rowsSaved;  // 0: the file cannot be repaired and is left alone
    };
    // The offsets are those of SQLite's 100-byte file header: the page size at 16 and 17 (here 3,
    // which is no power of two), the format numbers from 18, the page count at 28 to 31. The last
    // case keeps that header but overwrites the rest of page 1, where the schema begins, and is
    // the one that must throw.
    const Case cases[] = {
        {"page size destroyed", [](std::string& b) { b[16] = 0, b[17] = 3; }, kRowCount},
        {"magic destroyed", [](std::string& b) { std::fill_n(b.begin(), 16, '\0'); }, kRowCount},
        {"format numbers destroyed", [](std::string& b) { std::fill_n(b.begin() + 18, 6, '\xff'); },
         kRowCount},
        {"database size too large", [](std::string& b) { std::fill_n(b.begin() + 28, 4, '\x7f'); },
         kRowCount},
        {"cut off after the table", [&](std::string& b) { b.resize(lastRowPage * pageSize + 123); },
         kRowCount},
        {"cut off in the table", [&](std::string& b) { b.resize((cutPage - 1) * pageSize); },
         rowsBeforeCut},
        {"first page destroyed",
         [&](std::string& b) { std::fill_n(b.begin() + 100, pageSize - 100, '\x55'); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(backup);
        std::string bytes = original;
        c.damage(bytes);
        PutBytes(file, bytes);
        ASSERT_FALSE(CheckDatabase(file).Sound());
        if (c.rowsSaved == 0) {
            // A repair that gives up must leave the damaged bytes as they were, with neither a
            // backup nor a work file beside them.
            EXPECT_THROW(RepairDatabase(file, backup), EngineError);
            EXPECT_EQ(Bytes(file), bytes);
            EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"TAX.DBZ"});
        } else {
            EXPECT_EQ(RepairDatabase(file, backup).rowsSaved, std::int64_t(c.rowsSaved));
            EXPECT_EQ(Bytes(backup), bytes);
            EXPECT_TRUE(CheckDatabase(file).Sound());
            // Reading through TaxNum shows that the index was rebuilt, even where the cut took its
            // pages away.
            EXPECT_EQ(NotesThrough(file, "TaxNum").size(), c.rowsSaved);
            EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"TAX.DBZ", "tax.bak"}));
        }
    }
}

// Whatever the schema says about its indexes and tables, the file of a system table is
// rebuilt with exactly the system's table and indexes.
TEST_F(RepairTest, TheSystemsIndexesAreRebuiltWhateverTheSchemaSays) {
    const std::string original = Bytes(file);
    const auto before = NotesThrough(file, "");
    struct Case {
        const char* name;
        const char* sql;
    };
    const Case cases[] = {
        {"an index dropped", "DROP INDEX TaxNum"},
        {"an extra index", "CREATE INDEX Extra ON TAXinfo(Notes COLLATE QRXTEXT, qrx_row)"},
        {"an index on another column",
         "DROP INDEX TaxNum; CREATE INDEX TaxNum ON TAXinfo(Notes COLLATE QRXTEXT, qrx_row)"},
        {"an index under another name",
         "DROP INDEX TaxNum; CREATE INDEX TaxNo ON TAXinfo(TaxNum COLLATE QRXTEXT, qrx_row)"},
        {"an extra table", "CREATE TABLE Junk(x); INSERT INTO Junk VALUES (1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutBytes(file, original);
        fs::remove(backup);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        // The CREATE INDEX statements name the collation QRXTEXT, so SQLite would refuse them on a
        // connection where it is not registered.
        fileformat::RegisterTextCollation(db);
        ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);

        const RepairReport report = RepairDatabase(file, backup);
        // Changing the schema destroys no row, so the loss is known exactly and is zero.
        EXPECT_EQ(report.rowsLost, 0);
        EXPECT_EQ(report.indexesRebuilt, 2u);
        EXPECT_EQ(NotesThrough(file, ""), before);
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT i.name, group_concat(k.name) FROM sqlite_schema AS i "
                           "LEFT JOIN pragma_index_info(i.name) AS k WHERE i.sql NOT NULL "
                           "GROUP BY i.name ORDER BY i.name",
                           -1, &s, nullptr);
        std::vector<std::string> indexes;
        while (sqlite3_step(s) == SQLITE_ROW) {
            const auto* keys = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
            indexes.push_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)) +
                              (keys ? ": " + std::string(keys) : std::string()));
        }
        sqlite3_finalize(s);
        sqlite3_close(db);
        EXPECT_EQ(indexes, (std::vector<std::string>{"TAXinfo: qrx_row", "TaxNum: TaxNum,qrx_row",
                                                     "ZipCode: ZipCode,qrx_row", "qrx_layout"}));
    }
}

TEST_F(RepairTest, AJournalIsRolledBackOnACopyAndKeptWithTheBackup) {
    const auto before = NotesThrough(file, "");
    LeaveHotJournal();
    const fs::path journal = file.string() + "-journal";
    // Both files are recorded before the check, since simply opening the database for reading with
    // SQLite could already roll the journal back.
    const std::string hotFile = Bytes(file);
    const std::string hotJournal = Bytes(journal);

    // The check reads the rolled-back copy and changes neither the file nor its journal.
    EXPECT_TRUE(CheckDatabase(file).Sound());
    EXPECT_EQ(Bytes(file), hotFile);
    EXPECT_EQ(Bytes(journal), hotJournal);

    // The check calls the file sound, yet the repair still makes a backup. The journal takes the
    // backup's name plus "-journal", the name under which SQLite looks for it, so the pair still
    // belongs together.
    RepairDatabase(file, backup);
    EXPECT_EQ(Bytes(backup), hotFile);
    EXPECT_EQ(Bytes(backup.string() + "-journal"), hotJournal);
    // A hot journal left beside the rebuilt file would be rolled back into it at the next opening
    // and overwrite its pages with old ones.
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_EQ(NotesThrough(file, ""), before);
    Engine engine;
    engine.OpenTable(file, "TAXinfo", 1, TAXinfoLayout());
    ExtraRecord row;
    for (engine.MoveFirst(1); !engine.AtEnd(1); engine.MoveNext(1)) {
        engine.Retrieve(1, row);
        // TaxRow never sets Hold2, so ten blanks are its original content; the killed update had
        // put "changed" and the row number there.
        ASSERT_EQ(row.Hold2(), std::string(10, ' '));  // the killed write is undone
    }
}

TEST_F(RepairTest, WorkFilesOfAKilledRunAreRemovedAndNothingElse) {
    // Work files are named after the database or the backup: a dot, the name, ".tmp-" and six
    // characters, with "-journal" possibly following.
    const std::vector<std::string> stale = {".TAX.DBZ.tmp-abc123", ".TAX.DBZ.tmp-abc123-journal",
                                            ".tax.bak.tmp-Zz09_x"};
    // Near misses: seven characters instead of six, a further ending, the work file of another
    // database, and an unrelated name.
    const std::vector<std::string> kept = {".TAX.DBZ.tmp-abc1234", ".TAX.DBZ.tmp-abc123.old",
                                           ".MEMO.DBZ.tmp-abc123", "notes.txt"};
    for (const auto& name : stale) PutBytes(dir.Path() / name, "stale");
    for (const auto& name : kept) PutBytes(dir.Path() / name, "keep");
    // "folder" has six characters too, so the name fits the pattern and only being a directory
    // keeps it.
    fs::create_directory(dir.Path() / ".TAX.DBZ.tmp-folder");  // only regular files go
    std::string bytes = Bytes(file);
    const std::size_t page = RowsByPage(bytes).begin()->first;
    // One zeroed page of rows makes the file damaged, so the cleanup is seen together with a real
    // repair.
    std::fill_n(bytes.begin() + std::ptrdiff_t((page - 1) * pageSize), pageSize, '\0');
    PutBytes(file, bytes);

    RepairDatabase(file, backup);
    std::vector<std::string> expected = kept;
    expected.insert(expected.end(), {".TAX.DBZ.tmp-folder", "TAX.DBZ", "tax.bak"});
    // Names returns its list sorted, so the expected one must be as well.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(dir.Path()), expected);
}

TEST(RepairOtherTableTest, ATableOfNoSystemTableKeepsItsLayoutAndIndexes) {
    testsupport::TempDir dir;
    const fs::path file = dir.Path() / "OTHER.DBZ";
    const Layout layout({{ColumnKind::Text, 8, "Key"}, {ColumnKind::Text, 40, "Value"}});
    {
        Engine engine;
        engine.OpenTable(file, "Other", 1, layout);
        Record row(layout);
        engine.BeginBulk(1);
        for (int i = 0; i < 2000; ++i) {
            row.SetField(0, std::to_string(i));
            // 7919 shares no factor with 2000, so each value from 0 to 1999 occurs exactly once,
            // in scattered order: i = 1 gives 1919, i = 2 gives 1838. "value 1999" is therefore
            // sure to be found below.
            row.SetField(1, "value " + std::to_string(i * 7919 % 2000));
            engine.Insert(1, row);
        }
        engine.CommitBulk(1);
        engine.CreateIndex(1, "ByValue", false, {"Value", "Key"});
    }
    std::string bytes = Bytes(file);
    const std::size_t pageSize = PageSizeOf(bytes);
    const std::size_t page = bytes.find("value 1999") / pageSize + 1;  // one page of rows...
    std::fill_n(bytes.begin() + std::ptrdiff_t((page - 1) * pageSize), pageSize, '\0');
    PutBytes(file, bytes);  // ...of the table or of its index

    const RepairReport report = RepairDatabase(file, dir.Path() / "OTHER.bak");
    EXPECT_EQ(report.tableName, "Other");
    // The table is not one of the system's, so its name, layout and the index ByValue must be
    // taken from the file.
    EXPECT_EQ(report.indexesRebuilt, 1u);
    EXPECT_GT(report.rowsSaved, 1500);
    EXPECT_TRUE(CheckDatabase(file).Sound());
    Engine engine;
    engine.OpenTable(file, "Other", 1, layout);
    EXPECT_TRUE(engine.HasIndex(1, "ByValue"));
    EXPECT_EQ(engine.RecordCount(1), report.rowsSaved);
}

TEST(RepairForeignFileTest, RefusedAndLeftAlone) {
    testsupport::TempDir dir;
    const fs::path file = dir.Path() / "QRX.DBZ";
    {
        sqlite3* db = nullptr;  // an SQLite database of another program
        sqlite3_open((dir.Path() / "other.db").c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES (1)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    // Nothing at all, a short text, a longer run of bytes that is no database, and a valid SQLite
    // database without the engine's table: being readable by SQLite is not enough to be accepted.
    const std::string contents[] = {"", "plain text\n", std::string(8192, 'x'),
                                    Bytes(dir.Path() / "other.db")};
    for (const std::string& content : contents) {
        PutBytes(file, content);
        EXPECT_THROW(CheckDatabase(file), NotEngineDatabase);
        EXPECT_THROW(RepairDatabase(file, dir.Path() / "b"), NotEngineDatabase);
        EXPECT_EQ(Bytes(file), content);
        // The refusal must come before a backup is written.
        EXPECT_FALSE(fs::exists(dir.Path() / "b"));
    }
}

TEST(RepairForeignFileTest, BackupMustNotBeTheFileItself) {
    testsupport::TempDir dir;
    const fs::path file = dir.Path() / "MEMO.DBZ";
    CreateTableFile(file, *FindSystemTable("MEMO"));
    // Refused even though the file is sound and needs no backup. Otherwise the original and its
    // replacement would share one path.
    EXPECT_THROW(RepairDatabase(file, file), EngineError);
    EXPECT_TRUE(CheckDatabase(file).Sound());
}

}  // namespace
}  // namespace zipdb::repair::test
