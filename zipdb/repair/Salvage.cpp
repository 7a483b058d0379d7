#include "zipdb/repair/Salvage.h"

#include <utility>

namespace zipdb::repair {

namespace {

// SQLite's b-trees are at most about 20 levels deep; deeper means a pointer loop.
constexpr int kMaxDepth = 40;

bool IsIndexTree(PageType type) {
    return type == PageType::IndexInterior || type == PageType::IndexLeaf;
}

using KeyedRows = std::vector<std::pair<std::int64_t, RecordValues>>;

class Salvage {
public:
    Salvage(const PageReader& pages, const AcceptRow& accept)
        : pages_(pages), accept_(accept), owner_(std::size_t(pages.PageCount()) + 1) {}

    // The table's tree, from its root, taking its rows.
    void WalkTable(std::uint32_t root) {
        std::vector<std::pair<std::uint32_t, int>> stack{{root, 0}};
        while (!stack.empty()) {
            const auto [number, depth] = stack.back();
            stack.pop_back();
            if (depth > kMaxDepth || !pages_.Valid(number) || Taken(number)) {
                ++result_.pagesUnreadable;
                continue;
            }
            const BtreePage page = pages_.ReadBtreePage(number);
            KeyedRows rows = IsIndexTree(page.type) ? Rows(page) : KeyedRows{};
            // A page of another kind, or one none of whose cells is a row of the table (a
            // page of an index that a damaged pointer leads to), is not the table's.
            if (!IsIndexTree(page.type) || (rows.empty() && !page.cells.empty())) {
                ++result_.pagesUnreadable;
                continue;
            }
            Take(page);
            lostCells_ += std::int64_t(page.cells.size() - rows.size());
            for (auto& [key, row] : rows) {
                if (!result_.rows.emplace(key, std::move(row)).second) ++lostCells_;
            }
            const auto children = page.Children();
            for (auto child = children.rbegin(); child != children.rend(); ++child) {
                stack.emplace_back(*child, depth + 1);
            }
        }
    }

    void MarkFreelist() {
        for (const auto& [number, type] : pages_.FreePages()) {
            if (!Taken(number)) owner_[number] = type;
        }
    }

    // Another b-tree of the file: its pages are marked, its cells are not rows.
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

    // Index-tree pages that nothing reached: the table's pages whose parent was destroyed.
    // A row found from the root keeps that copy (emplace keeps the first).
    void CollectOrphans() {
        for (std::uint32_t number = 2; number <= pages_.PageCount(); ++number) {
            if (Taken(number)) continue;
            const BtreePage page = pages_.ReadBtreePage(number);
            if (!IsIndexTree(page.type)) continue;
            Take(page);
            for (auto& [key, row] : Rows(page)) result_.rows.emplace(key, std::move(row));
        }
    }

    SalvageResult Finish(bool whole) {
        if (whole) result_.rowsLost = lostCells_;
        return std::move(result_);
    }
    bool Whole() const { return result_.pagesUnreadable == 0; }

private:
    bool Taken(std::uint32_t number) const { return owner_[number] != PageType::Unknown; }

    void Take(const BtreePage& page) {
        owner_[page.number] = page.type;
        for (const Cell& cell : page.cells) {
            for (std::uint32_t overflow : cell.overflowPages) {
                if (!Taken(overflow)) owner_[overflow] = PageType::Overflow;
            }
        }
    }

    // The cells of the page that are rows of the table, with their keys.
    KeyedRows Rows(const BtreePage& page) const {
        KeyedRows rows;
        for (const Cell& cell : page.cells) {
            if (!cell.readable || !cell.hasPayload) continue;
            auto record = DecodeRecord(cell.payload);
            std::int64_t key = 0;
            if (record && accept_(*record, key)) rows.emplace_back(key, std::move(*record));
        }
        return rows;
    }

    const PageReader& pages_;
    const AcceptRow& accept_;
    std::vector<PageType> owner_;  // by page number: what took the page; Unknown: nothing yet
    SalvageResult result_;
    std::int64_t lostCells_ = 0;
};

}  // namespace

SalvageResult SalvageRows(const PageReader& pages, std::uint32_t tableRoot,
                          const std::vector<std::uint32_t>& otherRoots, const AcceptRow& accept) {
    Salvage salvage(pages, accept);
    salvage.WalkTable(tableRoot);
    const bool whole = salvage.Whole();
    salvage.MarkFreelist();
    for (std::uint32_t root : otherRoots) salvage.MarkTree(root);
    if (!whole) salvage.CollectOrphans();
    return salvage.Finish(whole);
}

}  // namespace zipdb::repair
