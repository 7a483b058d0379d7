#pragma once
// The pages of an SQLite database file read directly, for a file that may be damaged:
// nothing here trusts a page it has not checked, and a destroyed page is reported as such,
// never read past its end.
//
// An SQLite file is a run of pages of one size. Page 1 starts with the 100-byte file
// header; the page size is at offset 16 (big-endian, 1 meaning 65536), the first freelist
// trunk page at 32. Every other page is a b-tree page, a freelist page or an overflow page:
//   - a b-tree page starts (after the file header on page 1) with its type byte, the first
//     freeblock, the cell count, the start of the cell content and the fragmented bytes,
//     and on interior pages the right-most child; the cell pointer array follows;
//   - a table-tree cell (the rowid tables, among them the schema) is, on an interior page,
//     a child page and a varint row id, and on a leaf a varint payload size, a varint row id
//     and the payload; an index-tree cell is (after a child page on an interior page) a
//     varint payload size and the payload, and index interior cells are entries too;
//   - a payload too large for its page continues in a chain of overflow pages, each a
//     4-byte next page number and then content;
//   - a freelist trunk page holds the next trunk, a count and that many free leaf pages.

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/RegularFile.h"
#include "zipdb/repair/SqliteRecord.h"

namespace zipdb::repair {

enum class PageType {
    Unknown,        // no readable b-tree page, and no pointer has said what it is
    TableInterior,  // type byte 5
    TableLeaf,      // type byte 13
    IndexInterior,  // type byte 2
    IndexLeaf,      // type byte 10
    FreeTrunk,      // freelist pages, known from the chain that starts in the header
    FreeLeaf,
    Overflow,  // the tail of a payload, known from the cell that points to it
};

// The b-tree type of a page's type byte; Unknown for any other byte.
PageType BtreeType(std::uint8_t typeByte);
bool IsInterior(PageType type);   // TableInterior, IndexInterior
bool IsTableTree(PageType type);  // TableInterior, TableLeaf
bool IsIndexTree(PageType type);  // IndexInterior, IndexLeaf
bool IsBtree(PageType type);      // the four b-tree kinds

struct Cell {
    std::uint32_t child = 0;  // interior cells: the page on the left of this cell
    std::int64_t rowid = 0;   // table-tree cells
    bool hasPayload = false;  // false only on table interior pages
    bool readable = true;     // false: the cell runs off its page or its overflow chain breaks
    std::string payload;      // the whole payload, overflow chain included
    std::vector<std::uint32_t> overflowPages;  // the chain, as far as it was followed
};

struct BtreePage {
    std::uint32_t number = 0;
    PageType type = PageType::Unknown;  // Unknown: destroyed (or not a b-tree page at all)
    std::vector<Cell> cells;
    std::uint32_t rightChild = 0;  // interior pages
    // The child pages of an interior page, left to right; none on a leaf.
    std::vector<std::uint32_t> Children() const;
};

class PageReader {
public:
    // Opens the file and finds its page size: the header's when page 1 fits it, otherwise
    // the one size page 1 fits (the header is damaged). Pages that a cut-off end left
    // incomplete do not count. Throws EngineError when no page size fits.
    explicit PageReader(const std::filesystem::path& file);

    std::uint32_t PageSize() const { return pageSize_; }
    std::uint32_t PageCount() const { return pageCount_; }
    bool Valid(std::uint32_t page) const { return page >= 1 && page <= pageCount_; }

    // The bytes of a page; empty for a page outside the file or one that cannot be read.
    std::string ReadPage(std::uint32_t page) const;

    // The page as a b-tree page with its cells (payloads read, overflow chains followed);
    // type Unknown when its type byte is none of the four or its cell array does not fit.
    BtreePage ReadBtreePage(std::uint32_t page) const;

    // The records of a rowid table (the schema, the layout record) from its root, in row
    // order; cells and pages that cannot be read are passed over.
    std::vector<RecordValues> TableRecords(std::uint32_t root) const;

    // The freelist's pages, each FreeTrunk or FreeLeaf, as far as its chain can be
    // followed; a page number outside the file or a trunk that cannot be one ends it.
    std::vector<std::pair<std::uint32_t, PageType>> FreePages() const;

private:
    // What the cells of one page have taken so far.
    struct PageBudget {
        std::set<std::size_t> starts;      // where the cells start on the page
        std::uint64_t onPage = 0;          // payload bytes on the page
        std::set<std::uint32_t> overflow;  // overflow pages
    };
    bool ReadPayload(const std::string& page, std::size_t at, std::uint64_t size, bool tableTree,
                     Cell& cell, PageBudget& budget) const;

    base::UniqueFd fd_;
    std::uint32_t pageSize_ = 0;
    std::uint32_t usable_ = 0;
    std::uint32_t pageCount_ = 0;
    std::uint32_t firstTrunk_ = 0;
};

}  // namespace zipdb::repair
