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
// when no row between them was ever deleted.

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

}  // namespace zipdb::repair
