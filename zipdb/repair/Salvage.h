#pragma once
// Which rows of a damaged file are taken, and how many were lost.
//
// The table's own b-tree comes first, from its root: its pages are the table's, whatever
// another b-tree's damaged pointer claims. Then the freelist (deleted rows, which must
// never come back) and every other b-tree of the file (the schema, the layout record, the
// indexes) mark their pages as taken. Only when the table's tree was not read whole are
// the b-tree pages that no tree reached searched for rows of the table's shape: pages
// whose parent was destroyed. A row found twice keeps the copy found from the root.
//
// Rows are counted on the table alone, never through an index: when its tree was read
// whole, the cells it holds are every row it had, and those that could not be taken are
// the rows lost. When pages of the tree are destroyed, how many rows they held is not
// known; the row numbers (qrx_row) of the cells around a destroyed page bound it, exactly
// when no row between them was ever deleted (row numbers out of order bound nothing).

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "zipdb/repair/PageReader.h"
#include "zipdb/repair/SqliteRecord.h"

namespace zipdb::repair {

// True for a record of the table's shape; sets the row's key (its qrx_row).
using AcceptRow = std::function<bool(const RecordValues& record, std::int64_t& key)>;

struct SalvageResult {
    std::map<std::int64_t, RecordValues> rows;   // by key, so insertion order survives
    std::optional<std::int64_t> rowsLost;        // known when the table's tree was whole
    std::optional<std::int64_t> rowsLostAtMost;  // otherwise, when the keys bound it
    std::size_t pagesUnreadable = 0;             // references in the tree to no page of it
};

// The engine's tables are WITHOUT ROWID: the table's tree is an index tree whose interior
// and leaf cells both hold rows. `otherRoots` are the roots of every other b-tree of the
// file, page 1 (the schema) among them.
SalvageResult SalvageRows(const PageReader& pages, std::uint32_t tableRoot,
                          const std::vector<std::uint32_t>& otherRoots, const AcceptRow& accept);

// True for a record of a rowid table's row; `rowid` is its cell's row id.
using AcceptRowidRow = std::function<bool(std::int64_t rowid, const RecordValues& record)>;

// The rows of a rowid table (a table tree, whose leaf cells hold the rows), by row id, from
// its root (0 when its schema entry is lost). When its tree was not read whole, every table
// leaf that neither the freelist nor another b-tree of the file (`otherRoots`, the data
// table's among them) reaches is searched for rows the table accepts.
std::map<std::int64_t, RecordValues> SalvageRowidRows(const PageReader& pages, std::uint32_t root,
                                                      const std::vector<std::uint32_t>& otherRoots,
                                                      const AcceptRowidRow& accept);

}  // namespace zipdb::repair
