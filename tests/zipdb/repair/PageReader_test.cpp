// The page reader on a file whose every page is known: each page is a b-tree page, a free
// page or an overflow page, and the reader finds each exactly once.
#include "zipdb/repair/PageReader.h"

#include <gtest/gtest.h>

#include "tests/zipdb/repair/TaxFile.h"

namespace zipdb::repair::test {
namespace {

class PageReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine engine;
        engine.OpenTable(file, "MEMO", 1, MEMOLayout());
        engine.CreateIndex(1, "ZipCode", false, {"ZipCode"});
        engine.BeginBulk(1);
        for (int i = 0; i < 300; ++i) {
            MemoRecord memo;
            memo.SetZipCode(std::to_string(20000 + i));
            memo.SetMemoText(std::string(3000 + i, char('a' + i % 26)));  // spills over pages
            engine.Insert(1, memo);
        }
        engine.CommitBulk(1);
        engine.SetIndex(1, "ZipCode");
        engine.MoveFirst(1);
        for (int i = 0; !engine.AtEnd(1); ++i) {  // deleted rows leave free pages
            if (i % 4 == 0) engine.Delete(1);
            engine.MoveNext(1);
        }
    }

    // What each page of the file is, as the reader finds it from page 1 and the freelist.
    std::map<std::uint32_t, PageType> Classify(const PageReader& pages) {
        std::map<std::uint32_t, PageType> types;
        for (const auto& [page, type] : pages.FreePages()) types.emplace(page, type);
        for (std::uint32_t number = 1; number <= pages.PageCount(); ++number) {
            const BtreePage page = pages.ReadBtreePage(number);
            if (page.type == PageType::Unknown) continue;
            EXPECT_TRUE(types.emplace(number, page.type).second) << number;
            for (const Cell& cell : page.cells) {
                EXPECT_TRUE(cell.readable);
                for (std::uint32_t overflow : cell.overflowPages) {
                    EXPECT_TRUE(types.emplace(overflow, PageType::Overflow).second) << overflow;
                }
            }
        }
        return types;
    }

    testsupport::TempDir dir;
    fs::path file = dir.Path() / "MEMO.DBZ";
};

TEST_F(PageReaderTest, EveryPageIsFoundOnceWithItsType) {
    const PageReader pages(file);
    EXPECT_EQ(pages.PageCount() * std::uintmax_t(pages.PageSize()), fs::file_size(file));
    const auto types = Classify(pages);
    EXPECT_EQ(types.size(), pages.PageCount());
    std::map<PageType, int> counts;
    for (const auto& [page, type] : types) ++counts[type];
    EXPECT_EQ(types.at(1), PageType::TableLeaf);  // the schema
    for (PageType type : {PageType::TableLeaf, PageType::IndexInterior, PageType::IndexLeaf,
                          PageType::FreeTrunk, PageType::FreeLeaf, PageType::Overflow}) {
        EXPECT_GT(counts[type], 0) << int(type);
    }
    // The memos come back whole from their overflow chains: 225 rows of the table.
    std::size_t memos = 0;
    for (const auto& [number, type] : types) {
        if (!IsBtree(type) || type == PageType::TableLeaf) continue;
        for (const Cell& cell : pages.ReadBtreePage(number).cells) {
            const auto record = DecodeRecord(cell.payload);
            ASSERT_TRUE(record);
            if (record->size() == 3) {
                ++memos;
                const std::int64_t i = std::stoi((*record)[1].bytes) - 20000;
                EXPECT_EQ((*record)[2].bytes, std::string(3000 + i, char('a' + i % 26)));
            }
        }
    }
    EXPECT_EQ(memos, 225u);
}

TEST_F(PageReaderTest, DamageIsReportedNotReadPast) {
    std::string bytes = Bytes(file);
    const PageReader before(file);
    const std::uint32_t size = before.PageSize();
    std::uint32_t overflow = 0;
    for (const auto& [page, type] : Classify(before)) {
        if (type == PageType::Overflow) overflow = page;
    }
    ASSERT_NE(overflow, 0u);
    // The first overflow page's chain pointer aimed past the end; page 2 destroyed; the
    // header's page size damaged; the file cut off in its last page.
    bytes[(overflow - 1) * size] = '\x7f';
    std::fill_n(bytes.begin() + size, size, '\xee');
    bytes[16] = 0x12;
    bytes.resize(bytes.size() - 100);
    PutBytes(file, bytes);

    const PageReader pages(file);
    EXPECT_EQ(pages.PageSize(), size);  // found from what page 1 fits
    EXPECT_EQ(pages.PageCount(), before.PageCount() - 1);
    EXPECT_EQ(pages.ReadBtreePage(2).type, PageType::Unknown);
    EXPECT_TRUE(pages.ReadPage(pages.PageCount() + 1).empty());
    std::size_t broken = 0;
    for (std::uint32_t number = 1; number <= pages.PageCount(); ++number) {
        for (const Cell& cell : pages.ReadBtreePage(number).cells) broken += !cell.readable;
    }
    EXPECT_GE(broken, 1u);  // the cell whose chain runs out of the file
}

}  // namespace
}  // namespace zipdb::repair::test
