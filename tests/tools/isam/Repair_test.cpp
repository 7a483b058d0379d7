// Repair and compaction of database files, on files damaged the way disks damage them:
// whole pages overwritten.
#include "zipdb/Repair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "tests/support/Process.h"
#include "zipdb/tables.h"

namespace zipdb {
namespace {

namespace fs = std::filesystem;

// Row numbers run from 0 to 2999, so zip codes run from 10000 to 12999 and note numbers from
// 100000 to 102999. Both keep a fixed width, which makes their text order the same as the row
// order.
constexpr int RowCount = 3000;

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    // An empty file puts no characters into the stream and so sets its fail bit, but str() still
    // returns the empty string.
    s << in.rdbuf();
    return s.str();
}

void PutBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Notes is not indexed, so its text is found only on the table's own pages.
std::string Note(int i) { return "note-" + std::to_string(100000 + i) + "-end"; }

// TaxNum repeats every 37 rows and Hold1 every 5, so the TaxNum index holds many equal keys, while
// zip code and notes are unique to the row. Row 40 has zip code 10040, "tax 3" and "h0".
ExtraRecord Row(int i) {
    ExtraRecord row;
    row.SetZipCode(std::to_string(10000 + i));
    row.SetTaxNum("tax " + std::to_string(i % 37));
    row.SetNotes(Note(i));
    row.SetHold1("h" + std::to_string(i % 5));
    return row;
}

// The Notes of every row read through an index, in index order.
std::vector<std::string> NotesThrough(const fs::path& file, const std::string& index) {
    Engine engine;
    engine.OpenTable(file.string(), "TAXinfo", 1, TAXinfoLayout());
    engine.SetIndex(1, index);
    std::vector<std::string> notes;
    ExtraRecord row;
    for (engine.MoveFirst(1); !engine.AtEnd(1); engine.MoveNext(1)) {
        engine.Retrieve(1, row);
        notes.push_back(row.Notes().substr(0, row.Notes().find(' ')));
    }
    return notes;
}

class RepairTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine engine;
        engine.OpenTable(file.string(), "TAXinfo", 1, TAXinfoLayout());
        engine.BeginBulk(1);
        for (int i = 0; i < RowCount; ++i) engine.Insert(1, Row(i));
        engine.CommitBulk(1);
        engine.CreateIndex(1, "ZipCode", false, {"ZipCode"});
        engine.CreateIndex(1, "TaxNum", false, {"TaxNum"});
        engine.CloseAll();
        const std::string bytes = Bytes(file);
        // The page size is a big-endian number in bytes 16 and 17 of the SQLite header: 0x10 0x00
        // gives 4096. The casts keep a byte above 0x7f from turning negative where char is signed.
        pageSize = (std::uint8_t(bytes[16]) << 8) | std::uint8_t(bytes[17]);
        ASSERT_GE(pageSize, 512u);
    }

    // Page numbers count from 1, as in SQLite, so page 3 of 4096-byte pages begins at byte 8192.
    std::string Page(const std::string& bytes, std::size_t page) {
        return bytes.substr((page - 1) * pageSize, pageSize);
    }
    // The rows whose Notes lie on each page of the file, by page number.
    std::map<std::size_t, std::set<int>> RowsByPage(const std::string& bytes) {
        std::map<std::size_t, std::set<int>> pages;
        for (int i = 0; i < RowCount; ++i) {
            const auto at = bytes.find(Note(i));
            EXPECT_NE(at, std::string::npos) << i;
            // With 4096-byte pages, offset 9000 gives 9000 / 4096 + 1 = page 3. A note counts for
            // the page on which it begins.
            pages[at / pageSize + 1].insert(i);
        }
        return pages;
    }

    testsupport::TempDir dir;
    fs::path file = dir.Path() / "TAX.DBZ";
    fs::path backup = dir.Path() / "tax.bak";
    std::size_t pageSize = 0;
};

TEST_F(RepairTest, SoundFileIsSound) {
    const auto report = CheckDatabase(file);
    // gtest evaluates the streamed message only on failure, so front() is not called for a sound
    // report.
    EXPECT_TRUE(report.Sound()) << report.problems.front();
    EXPECT_EQ(report.tableName, "TAXinfo");
}

TEST_F(RepairTest, EveryIntactRowComesBackAfterPagesAreOverwritten) {
    std::string bytes = Bytes(file);
    const auto rowsByPage = RowsByPage(bytes);
    // Destroy the table's interior pages (which cuts every leaf off from the root), every
    // fifth leaf, and an index page; with garbage, not only zeros.
    std::mt19937 random(7);
    std::set<std::size_t> destroyed;
    std::size_t leaves = 0;
    for (const auto& [page, rows] : rowsByPage) {
        const auto type = std::uint8_t(Page(bytes, page)[0]);
        // Type 2 is an interior and type 10 a leaf page of an SQLite index b-tree, where interior
        // pages carry entries too; that is why they turn up in rowsByPage. The counter advances
        // only on leaves, so leaves 0, 5, 10 and so on are destroyed.
        if (type == 2 || (type == 10 && leaves++ % 5 == 0)) destroyed.insert(page);
    }
    // Page 1 is skipped because it starts with the file header, not with a type byte. Stopping at
    // one index leaf leaves the other index whole, and the count of lost rows expected below
    // depends on that.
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
    ASSERT_GT(intact.size(), RowCount / 2u);
    ASSERT_LT(intact.size(), std::size_t(RowCount));
    bool zeros = false;
    // The set is in page order: the lowest page gets random bytes, the next one zeros, and so on
    // in turn. The fixed seed makes the bytes the same in each run.
    for (std::size_t page : destroyed) {
        for (std::size_t i = 0; i < pageSize; ++i) {
            bytes[(page - 1) * pageSize + i] = zeros ? '\0' : char(random());
        }
        zeros = !zeros;
    }
    PutBytes(file, bytes);

    ASSERT_FALSE(CheckDatabase(file).Sound());
    const RepairReport report = RepairDatabase(file, backup);
    EXPECT_EQ(report.rowsSaved, std::int64_t(intact.size()));
    ASSERT_TRUE(report.rowsLost.has_value());  // the intact index still counts the rows
    EXPECT_EQ(*report.rowsLost, RowCount - std::int64_t(intact.size()));
    EXPECT_EQ(report.indexesRebuilt, 2u);
    EXPECT_EQ(Bytes(backup), bytes);  // the damaged original, unchanged
    EXPECT_TRUE(CheckDatabase(file).Sound());

    // Exactly the intact rows, whole, in insertion order and in both index orders.
    std::vector<std::string> expected;
    for (int i : intact) expected.push_back(Note(i));
    EXPECT_EQ(NotesThrough(file, "ZipCode"), expected);
    const auto byTax = NotesThrough(file, "TaxNum");
    // The rows share 37 tax numbers, so the order within one of them is left open and the notes
    // are compared as sets.
    EXPECT_EQ(std::set<std::string>(byTax.begin(), byTax.end()),
              std::set<std::string>(expected.begin(), expected.end()));
    Engine engine;
    engine.OpenTable(file.string(), "TAXinfo", 1, TAXinfoLayout());
    EXPECT_EQ(engine.RecordCount(1), std::int32_t(intact.size()));
    engine.SetIndex(1, "ZipCode");
    for (int i : {*intact.begin(), *intact.rbegin()}) {
        engine.SeekEqual(1, {std::to_string(10000 + i)});
        ASSERT_FALSE(engine.AtEnd(1));
        ExtraRecord row;
        engine.Retrieve(1, row);
        const ExtraRecord original = Row(i);
        for (std::size_t c = 0; c < 5; ++c) EXPECT_EQ(row.Field(c), original.Field(c));
    }
    // A default directory_iterator is the end, so the distance is the number of entries; a
    // leftover journal or temporary file would make it 3.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2)
        << "only the file and its backup";
}

TEST_F(RepairTest, DamagedHeaderOrCutOffFileIsRepaired) {
    const std::string original = Bytes(file);
    const auto rowsByPage = RowsByPage(original);
    // Cut in the middle of the table's pages: the rows on whole pages before the cut stay.
    const std::size_t cutPage = std::next(rowsByPage.begin(), rowsByPage.size() / 2)->first;
    std::size_t rowsBeforeCut = 0;
    for (const auto& [page, rows] : rowsByPage) {
        // Cutting at (cutPage - 1) * pageSize keeps pages 1 to cutPage - 1, so the rows on cutPage
        // itself are lost and the comparison is strict.
        if (page < cutPage) rowsBeforeCut += rows.size();
    }
    const std::size_t lastRowPage = rowsByPage.rbegin()->first;
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        std::size_t rowsSaved;  // 0: the file cannot be repaired and is left alone
    };
    // The damaged page size reads as 3, which is no power of two, and the size in pages as
    // 0x7f7f7f7f; with the table intact, every row is still expected back. Cutting 123 bytes past
    // the last row page leaves a partial page behind the whole table. Overwriting page 1 from byte
    // 100 spares the header but destroys the schema, and then no repair is expected.
    const Case cases[] = {
        {"page size destroyed", [](std::string& b) { b[16] = 0, b[17] = 3; }, RowCount},
        {"magic destroyed", [](std::string& b) { std::fill_n(b.begin(), 16, '\0'); }, RowCount},
        {"format numbers destroyed", [](std::string& b) { std::fill_n(b.begin() + 18, 6, '\xff'); },
         RowCount},
        {"database size too large", [](std::string& b) { std::fill_n(b.begin() + 28, 4, '\x7f'); },
         RowCount},
        {"cut off after the table", [&](std::string& b) { b.resize(lastRowPage * pageSize + 123); },
         RowCount},
        {"cut off in the table", [&](std::string& b) { b.resize((cutPage - 1) * pageSize); },
         rowsBeforeCut},
        {"first page destroyed",
         [&](std::string& b) { std::fill_n(b.begin() + 100, pageSize - 100, '\x55'); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the previous case's backup would still lie there when a refused repair is
        // checked for having made none.
        fs::remove(backup);
        std::string bytes = original;
        c.damage(bytes);
        PutBytes(file, bytes);
        ASSERT_FALSE(CheckDatabase(file).Sound());
        if (c.rowsSaved == 0) {
            EXPECT_THROW(RepairDatabase(file, backup), EngineError);
            EXPECT_EQ(Bytes(file), bytes);
            EXPECT_FALSE(fs::exists(backup));
        } else {
            EXPECT_EQ(RepairDatabase(file, backup).rowsSaved, std::int64_t(c.rowsSaved));
            EXPECT_EQ(Bytes(backup), bytes);
            EXPECT_TRUE(CheckDatabase(file).Sound());
            EXPECT_EQ(NotesThrough(file, "TaxNum").size(), c.rowsSaved);
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()),
                  c.rowsSaved == 0 ? 1 : 2);
    }
}

TEST_F(RepairTest, PackingAfterDeletionsShrinksAndKeepsEveryRow) {
    {
        Engine engine;
        engine.OpenTable(file.string(), "TAXinfo", 1, TAXinfoLayout());
        engine.SetIndex(1, "ZipCode");
        engine.MoveFirst(1);
        for (int i = 0; !engine.AtEnd(1); ++i) {
            // i counts the rows visited, deleted or not, so rows 0, 3 and so on up to 2997 stay,
            // 1000 in all. Delete must leave the position where MoveNext reaches the next row; if
            // it moved on by itself, rows would be skipped and the count below would be off.
            if (i % 3 != 0) engine.Delete(1);
            engine.MoveNext(1);
        }
    }
    const auto before = NotesThrough(file, "ZipCode");
    ASSERT_EQ(before.size(), std::size_t(RowCount / 3));
    const std::string original = Bytes(file);

    const PackReport report = PackDatabase(file, backup);
    EXPECT_EQ(report.sizeBefore, original.size());
    EXPECT_EQ(report.sizeAfter, fs::file_size(file));
    // A third of the rows is left, so a limit of half the old size still allows for pages that are
    // not full.
    EXPECT_LT(report.sizeAfter * 2, report.sizeBefore);
    EXPECT_EQ(Bytes(backup), original);
    EXPECT_EQ(NotesThrough(file, "ZipCode"), before);
    EXPECT_EQ(NotesThrough(file, "TaxNum").size(), before.size());
    EXPECT_TRUE(CheckDatabase(file).Sound());
}

TEST_F(RepairTest, DamagedFileIsNotPacked) {
    std::string bytes = Bytes(file);
    const std::size_t page = RowsByPage(bytes).begin()->first;
    std::fill_n(bytes.begin() + std::ptrdiff_t((page - 1) * pageSize), pageSize, '\0');
    PutBytes(file, bytes);
    EXPECT_THROW(PackDatabase(file, backup), EngineError);
    EXPECT_EQ(Bytes(file), bytes);
    EXPECT_FALSE(fs::exists(backup));
}

TEST(RepairForeignFileTest, RefusedAsNotAnEngineDatabase) {
    testsupport::TempDir dir;
    const fs::path file = dir.Path() / "QRX.DBZ";
    // One content is empty, one is shorter than the 100-byte SQLite header and one is long enough
    // for whole pages, so the refusal cannot rest on length alone.
    const std::string contents[] = {"", "plain text\n", std::string(8192, 'x')};
    for (const std::string& content : contents) {
        PutBytes(file, content);
        EXPECT_THROW(CheckDatabase(file), NotEngineDatabase);
        EXPECT_THROW(RepairDatabase(file, dir.Path() / "b"), NotEngineDatabase);
        EXPECT_THROW(PackDatabase(file, dir.Path() / "b"), NotEngineDatabase);
        EXPECT_EQ(Bytes(file), content);
        EXPECT_FALSE(fs::exists(dir.Path() / "b"));
    }
}

TEST(RepairForeignFileTest, BackupMustNotBeTheFileItself) {
    testsupport::TempDir dir;
    const fs::path file = dir.Path() / "MEMO.DBZ";
    {
        Engine engine;
        engine.OpenTable(file.string(), "MEMO", 1, MEMOLayout());
    }
    // Source and backup are the same path here, so a backup written there would replace the very
    // file it is meant to save.
    EXPECT_THROW(PackDatabase(file, file), EngineError);
    EXPECT_TRUE(CheckDatabase(file).Sound());
}

}  // namespace
}  // namespace zipdb
