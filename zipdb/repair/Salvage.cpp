#include "zipdb/repair/Salvage.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

namespace zipdb::repair {

namespace {

// SQLite's b-trees are at most about 20 levels deep; deeper means a pointer loop.
constexpr int kMaxDepth = 40;

using KeyedRow = std::pair<std::int64_t, RecordValues>;
using Bound = std::optional<std::int64_t>;  // a key around a page; nullopt: none above it

// What each page of the file belongs to, as far as the trees read so far tell.
class PageOwners {
public:
    explicit PageOwners(const PageReader& pages)
        : pages_(pages), owner_(std::size_t(pages.PageCount()) + 1) {}

    bool Taken(std::uint32_t number) const { return owner_[number] != PageType::Unknown; }

    // The page and the overflow pages of its cells.
    void Take(const BtreePage& page) {
        owner_[page.number] = page.type;
        for (const Cell& cell : page.cells) {
            for (std::uint32_t overflow : cell.overflowPages) {
                if (!Taken(overflow)) owner_[overflow] = PageType::Overflow;
            }
        }
    }

    // The freelist (deleted rows, which must never come back) and every other b-tree of
    // the file (`roots`): their pages are marked, their cells are not rows.
    void MarkOthers(const std::vector<std::uint32_t>& roots) {
        for (const auto& [number, type] : pages_.FreePages()) {
            if (!Taken(number)) owner_[number] = type;
        }
        for (std::uint32_t root : roots) MarkTree(root);
    }

private:
    void MarkTree(std::uint32_t root) {
        std::vector<std::pair<std::uint32_t, int>> stack{{root, 0}};
        while (!stack.empty()) {
            const auto [number, depth] = stack.back();
            stack.pop_back();
            if (depth > kMaxDepth || !pages_.Valid(number) || Taken(number)) continue;
            const BtreePage page = pages_.ReadBtreePage(number);
            if (page.type == PageType::Unknown) continue;
            Take(page);
            for (std::uint32_t child : page.Children()) stack.emplace_back(child, depth + 1);
        }
    }

    const PageReader& pages_;
    std::vector<PageType> owner_;  // by page number: what took the page; Unknown: nothing yet
};

class Salvage {
public:
    Salvage(const PageReader& pages, const AcceptRow& accept)
        : pages_(pages), accept_(accept), owners_(pages) {}

    // The table's tree, from its root, taking its rows. Each page is visited with the
    // keys its parent puts around it (exclusive; row numbers start at 1), so that the
    // rows a destroyed page can have held are bounded by the table's own keys.
    void WalkTable(std::uint32_t root) {
        struct Visit {
            std::uint32_t page;
            int depth;
            Bound low, high;
        };
        std::vector<Visit> stack{{root, 0, 0, std::nullopt}};
        while (!stack.empty()) {
            const Visit visit = stack.back();
            stack.pop_back();
            const BtreePage page =
                visit.depth > kMaxDepth || !pages_.Valid(visit.page) || Taken(visit.page)
                    ? BtreePage{}
                    : pages_.ReadBtreePage(visit.page);
            std::vector<std::optional<KeyedRow>> cells;
            if (IsIndexTree(page.type)) cells = CellRows(page);
            const std::size_t taken = std::size_t(
                std::count_if(cells.begin(), cells.end(), [](auto& c) { return c.has_value(); }));
            // A page of another kind, or one none of whose cells is a row of the table (a
            // page of an index that a damaged pointer leads to), is not the table's.
            if (!IsIndexTree(page.type) || (taken == 0 && !page.cells.empty())) {
                ++result_.pagesUnreadable;
                lostRanges_.push_back({visit.low, visit.high});
                continue;
            }
            Take(page);
            lostCells_ += std::int64_t(page.cells.size() - taken);
            // The keys around each child: the nearest readable cells on either side.
            std::vector<Bound> keys;
            for (const auto& cell : cells) keys.push_back(cell ? Bound(cell->first) : std::nullopt);
            for (auto& cell : cells) {
                if (cell && !result_.rows.emplace(cell->first, std::move(cell->second)).second) {
                    ++lostCells_;
                }
            }
            const auto children = page.Children();
            for (std::size_t i = children.size(); i-- > 0;) {
                Bound low = visit.low, high = visit.high;
                for (std::size_t k = i; k-- > 0;) {
                    if (keys[k]) {
                        low = keys[k];
                        break;
                    }
                }
                for (std::size_t k = i; k < keys.size(); ++k) {
                    if (keys[k]) {
                        high = keys[k];
                        break;
                    }
                }
                stack.push_back({children[i], visit.depth + 1, low, high});
            }
        }
    }

    void MarkOthers(const std::vector<std::uint32_t>& roots) { owners_.MarkOthers(roots); }

    // Index-tree pages that nothing reached: the table's pages whose parent was destroyed.
    // A row found from the root keeps that copy (emplace keeps the first).
    void CollectOrphans() {
        for (std::uint32_t number = 2; number <= pages_.PageCount(); ++number) {
            if (Taken(number)) continue;
            const BtreePage page = pages_.ReadBtreePage(number);
            if (!IsIndexTree(page.type)) continue;
            Take(page);
            for (auto& cell : CellRows(page)) {
                if (cell) result_.rows.emplace(cell->first, std::move(cell->second));
            }
        }
    }

    SalvageResult Finish() {
        if (Whole()) {
            result_.rowsLost = lostCells_;
        } else {
            result_.rowsLostAtMost = lostCells_;
            for (const auto& [low, high] : lostRanges_) {
                // No key above the lost page, or keys around it out of order (a damaged
                // page): nothing bounds its rows.
                if (!low || !high || *high <= *low) {
                    result_.rowsLostAtMost.reset();
                    break;
                }
                // The keys strictly between the two, less the rows found among them; in
                // unsigned arithmetic, since keys of a damaged file can be any numbers.
                const auto first = result_.rows.upper_bound(*low);
                const auto end = result_.rows.lower_bound(*high);
                const std::uint64_t between = std::uint64_t(*high) - std::uint64_t(*low) - 1;
                const std::uint64_t lost = between - std::uint64_t(std::distance(first, end));
                if (lost > std::uint64_t(INT64_MAX - *result_.rowsLostAtMost)) {
                    result_.rowsLostAtMost.reset();  // no bound worth the name
                    break;
                }
                *result_.rowsLostAtMost += std::int64_t(lost);
            }
        }
        return std::move(result_);
    }
    // The table's tree was read whole (only WalkTable finds pages unreadable).
    bool Whole() const { return result_.pagesUnreadable == 0; }

private:
    bool Taken(std::uint32_t number) const { return owners_.Taken(number); }
    void Take(const BtreePage& page) { owners_.Take(page); }

    // Each cell of the page that is a row of the table, with its key.
    std::vector<std::optional<KeyedRow>> CellRows(const BtreePage& page) const {
        std::vector<std::optional<KeyedRow>> rows;
        for (const Cell& cell : page.cells) {
            rows.emplace_back();
            if (!cell.readable || !cell.hasPayload) continue;
            auto record = DecodeRecord(cell.payload);
            std::int64_t key = 0;
            if (record && accept_(*record, key)) rows.back().emplace(key, std::move(*record));
        }
        return rows;
    }

    const PageReader& pages_;
    const AcceptRow& accept_;
    PageOwners owners_;
    SalvageResult result_;
    std::int64_t lostCells_ = 0;
    std::vector<std::pair<Bound, Bound>> lostRanges_;  // the keys around each lost page
};

}  // namespace

SalvageResult SalvageRows(const PageReader& pages, std::uint32_t tableRoot,
                          const std::vector<std::uint32_t>& otherRoots, const AcceptRow& accept) {
    Salvage salvage(pages, accept);
    salvage.WalkTable(tableRoot);
    salvage.MarkOthers(otherRoots);
    if (!salvage.Whole()) salvage.CollectOrphans();
    return salvage.Finish();
}

std::map<std::int64_t, RecordValues> SalvageRowidRows(const PageReader& pages, std::uint32_t root,
                                                      const std::vector<std::uint32_t>& otherRoots,
                                                      const AcceptRowidRow& accept) {
    PageOwners owners(pages);
    std::map<std::int64_t, RecordValues> rows;
    // Takes the rows of a leaf that the table accepts; how many there were.
    const auto takeLeaf = [&](const BtreePage& page) {
        std::size_t taken = 0;
        for (const Cell& cell : page.cells) {
            if (!cell.readable || !cell.hasPayload) continue;
            auto record = DecodeRecord(cell.payload);
            if (record && accept(cell.rowid, *record)) {
                rows.emplace(cell.rowid, std::move(*record));
                ++taken;
            }
        }
        return taken;
    };
    bool whole = root != 0;
    std::vector<std::pair<std::uint32_t, int>> stack;
    if (root != 0) stack.emplace_back(root, 0);
    while (!stack.empty()) {
        const auto [number, depth] = stack.back();
        stack.pop_back();
        const BtreePage page = depth > kMaxDepth || !pages.Valid(number) || owners.Taken(number)
                                   ? BtreePage{}
                                   : pages.ReadBtreePage(number);
        // A page of another kind, or a leaf none of whose cells is a row of the table, is
        // not the table's: a destroyed page, or one a damaged pointer leads to.
        if (!IsTableTree(page.type) ||
            (page.type == PageType::TableLeaf && !page.cells.empty() && takeLeaf(page) == 0)) {
            whole = false;
            continue;
        }
        owners.Take(page);
        for (std::uint32_t child : page.Children()) stack.emplace_back(child, depth + 1);
    }
    if (whole) return rows;
    // Leaves whose parent was destroyed: every table leaf that no other tree reaches. A
    // row found from the root keeps that copy (emplace keeps the first).
    owners.MarkOthers(otherRoots);
    for (std::uint32_t number = 2; number <= pages.PageCount(); ++number) {
        if (owners.Taken(number)) continue;
        const BtreePage page = pages.ReadBtreePage(number);
        if (page.type == PageType::TableLeaf) takeLeaf(page);
    }
    return rows;
}

}  // namespace zipdb::repair
