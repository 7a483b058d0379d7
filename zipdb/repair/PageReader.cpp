/*
 * Reads a possibly damaged SQLite file page by page without SQLite. The constructor settles the
 * page size, the page count and the first freelist trunk once, and the const methods work from
 * these. Pages are fetched through ReadPage, which answers a bad page number or a short read with
 * an empty string, so callers test for empty before they index. ReadBtreePage turns the bytes into
 * cells and leaves payloads to ReadPayload; TableRecords and FreePages follow page numbers and
 * mark visited pages, so a damaged pointer cannot make them loop.
 */
#include "zipdb/repair/PageReader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/FileError.h"
#include "zipdb/Engine.h"

namespace zipdb::repair {

namespace {

constexpr std::size_t kFileHeaderSize = 100;
constexpr std::uint32_t kMaxPayload = 1u << 30;  // SQLite's own limit on a value is 1 GB

// Only the b-tree header moves down on page 1; the cell pointers there still count from the start
// of the page.
std::size_t HeaderOffset(std::uint32_t page) { return page == 1 ? kFileHeaderSize : 0; }

bool ValidPageSize(std::uint32_t size) {
    // The range test is needed beside the power-of-two test, which zero would pass.
    return size >= 512 && size <= 65536 && (size & (size - 1)) == 0;
}

// Whether page 1 fits pages of `size` bytes: its b-tree header (the schema's root, a table
// tree) must describe cells that lie inside a page of that size.
bool PageOneFits(int fd, std::uint32_t size) {
    std::string page(size, '\0');
    // A size larger than the whole file fails here, since the read comes back short.
    if (pread(fd, page.data(), size, 0) != ssize_t(size)) return false;
    const PageType type = BtreeType(std::uint8_t(page[kFileHeaderSize]));
    if (!IsTableTree(type)) return false;
    const std::uint32_t cells = Be16(page, kFileHeaderSize + 3);
    // The 16-bit field cannot hold 65536, so 0 stands for it; the test below then rules out every
    // smaller page size.
    const std::uint32_t content =
        Be16(page, kFileHeaderSize + 5) == 0 ? 65536 : Be16(page, kFileHeaderSize + 5);
    const std::uint32_t pointers = kFileHeaderSize + (IsInterior(type) ? 12 : 8);
    // Passing this also keeps the pointer reads below inside the page, since the array ends at or
    // before the content and the content starts within the page.
    if (pointers + 2 * cells > content || content > size) return false;
    for (std::uint32_t i = 0; i < cells; ++i) {
        const std::uint32_t at = Be16(page, pointers + 2 * i);
        // This tells sizes apart when the content start alone does not: with content at 1500 and
        // cells at 1500 and 4000, 1024 fails on the content start, 2048 fails on the cell at 4000,
        // and 4096 fits.
        if (at < content || at >= size) return false;
    }
    return true;
}

}  // namespace

PageType BtreeType(std::uint8_t typeByte) {
    switch (typeByte) {
        case 2:
            return PageType::IndexInterior;
        case 5:
            return PageType::TableInterior;
        case 10:
            return PageType::IndexLeaf;
        case 13:
            return PageType::TableLeaf;
        default:
            return PageType::Unknown;
    }
}

bool IsInterior(PageType type) {
    return type == PageType::TableInterior || type == PageType::IndexInterior;
}
bool IsTableTree(PageType type) {
    return type == PageType::TableInterior || type == PageType::TableLeaf;
}
bool IsIndexTree(PageType type) {
    return type == PageType::IndexInterior || type == PageType::IndexLeaf;
}
bool IsBtree(PageType type) { return IsTableTree(type) || IsIndexTree(type); }

std::vector<std::uint32_t> BtreePage::Children() const {
    std::vector<std::uint32_t> children;
    if (!IsInterior(type)) return children;
    // Unreadable cells add their child too: an index cell with a broken payload may still have a
    // good child number. Where the number itself could not be read it is 0, which Valid refuses.
    for (const Cell& cell : cells) children.push_back(cell.child);
    children.push_back(rightChild);
    return children;
}

PageReader::PageReader(const std::filesystem::path& file) {
    try {
        fd_ = base::OpenRegularFile(file);
    } catch (const base::FileError& e) {
        throw EngineError(e.what(), ErrorKind::Damaged);
    }
    std::string header(kFileHeaderSize, '\0');
    if (pread(fd_.Get(), header.data(), kFileHeaderSize, 0) != ssize_t(kFileHeaderSize)) {
        throw EngineError(file.string() + ": the database header is cut off", ErrorKind::Damaged);
    }
    const std::uint32_t stored = Be16(header, 16) == 1 ? 65536 : Be16(header, 16);
    if (ValidPageSize(stored) && PageOneFits(fd_.Get(), stored)) {
        pageSize_ = stored;
    } else {
        // Sizes are tried from the smallest up and the first fit wins, because a larger size could
        // also pass when the cells all lie low in the page.
        for (std::uint32_t size = 512; size <= 65536 && pageSize_ == 0; size *= 2) {
            if (PageOneFits(fd_.Get(), size)) pageSize_ = size;
        }
    }
    if (pageSize_ == 0) {
        throw EngineError(file.string() + ": the first page is destroyed beyond repair",
                          ErrorKind::Damaged);
    }
    // The engine's files reserve no bytes at the end of a page.
    usable_ = pageSize_;
    firstTrunk_ = Be32(header, 32);
    struct stat st {};
    if (fstat(fd_.Get(), &st) != 0) {
        throw EngineError(file.string() + ": " + std::strerror(errno), ErrorKind::Damaged);
    }
    // The division drops an incomplete last page: 10000 bytes in pages of 4096 count as 2 pages.
    pageCount_ =
        std::uint32_t(std::min<std::uint64_t>(std::uint64_t(st.st_size) / pageSize_, 0xFFFFFFFEu));
}

std::string PageReader::ReadPage(std::uint32_t page) const {
    if (!Valid(page)) return {};
    std::string bytes(pageSize_, '\0');
    // Valid has ruled out page 0, so page - 1 cannot wrap, and the cast comes before the
    // multiplication so that the offset is not computed in 32 bits.
    if (pread(fd_.Get(), bytes.data(), pageSize_, off_t(page - 1) * pageSize_) !=
        ssize_t(pageSize_)) {
        return {};
    }
    return bytes;
}

BtreePage PageReader::ReadBtreePage(std::uint32_t number) const {
    BtreePage result;
    result.number = number;
    const std::string page = ReadPage(number);
    if (page.empty()) return result;
    const std::size_t h = HeaderOffset(number);
    const PageType type = BtreeType(std::uint8_t(page[h]));
    // The type is set in the result only at the end, so each early return hands back a page that
    // still says Unknown and has no cells.
    if (type == PageType::Unknown) return result;
    const bool interior = IsInterior(type);
    const bool tableTree = IsTableTree(type);
    const std::uint32_t cells = Be16(page, h + 3);
    const std::size_t pointers = h + (interior ? 12 : 8);
    if (pointers + 2 * std::size_t(cells) > usable_) return result;  // destroyed

    // The cells of a page share nothing: no two start at one place, their parts on the page
    // add up to at most the page, and no overflow page serves two of them. A damaged page
    // that claims otherwise must not make one page of the file hold the whole file many
    // times over; the cells that would are unreadable.
    PageBudget budget;
    for (std::uint32_t i = 0; i < cells; ++i) {
        Cell cell;
        cell.hasPayload = type != PageType::TableInterior;
        std::size_t at = Be16(page, pointers + 2 * i);
        // The start is recorded last, after the range tests, so of two cells with one start the
        // first is kept and the later one is unreadable.
        cell.readable = at >= pointers + 2 * std::size_t(cells) && at < usable_ &&
                        budget.starts.insert(at).second;
        if (cell.readable && interior) {
            cell.readable = at + 4 <= usable_;
            if (cell.readable) cell.child = Be32(page, at);
            at += 4;
        }
        std::uint64_t size = 0;
        if (cell.readable && cell.hasPayload) {
            cell.readable = ReadVarint(page, at, usable_, size) && size <= kMaxPayload;
        }
        if (cell.readable && tableTree) {
            std::uint64_t rowid = 0;
            cell.readable = ReadVarint(page, at, usable_, rowid);
            // Row ids are signed: the 64 bits of the varint are taken as they are, so negative ids
            // come out right.
            cell.rowid = std::int64_t(rowid);
        }
        if (cell.readable && cell.hasPayload) {
            cell.readable = ReadPayload(page, at, size, tableTree, cell, budget);
        }
        // An unreadable cell is kept with its flag cleared, so the number of cells still matches
        // the count in the page header.
        result.cells.push_back(std::move(cell));
    }
    if (interior) result.rightChild = Be32(page, h + 8);
    result.type = type;
    return result;
}

bool PageReader::ReadPayload(const std::string& page, std::size_t at, std::uint64_t size,
                             bool tableTree, Cell& cell, PageBudget& budget) const {
    // How much of a payload stays on its page: fixed by the file format.
    const std::uint64_t usable = usable_;
    const std::uint64_t maxLocal = tableTree ? usable - 35 : (usable - 12) * 64 / 255 - 23;
    const std::uint64_t minLocal = (usable - 12) * 32 / 255 - 23;
    std::uint64_t local = size;
    // The split aims to fill the overflow pages exactly. With 4096 usable bytes, a table payload
    // of 5000 exceeds 4061, so k = 489 + 4511 % 4092 = 908 bytes stay and the other 4092 fill one
    // overflow page. An index payload of 2000 exceeds 1002 and gives k = 2000, too much as well,
    // so the minimum of 489 stays.
    if (size > maxLocal) {
        const std::uint64_t k = minLocal + (size - minLocal) % (usable - 4);
        local = k <= maxLocal ? k : minLocal;
    }
    if (at + local > usable || budget.onPage + local > usable) return false;
    budget.onPage += local;
    cell.payload.assign(page, at, std::size_t(local));
    if (local == size) return true;
    // The number of the first overflow page lies right after the local part and must fit on the
    // page too.
    if (at + local + 4 > usable) return false;
    std::uint32_t next = Be32(page, at + std::size_t(local));
    while (cell.payload.size() < size) {
        // A chain longer than the file has pages loops.
        if (cell.overflowPages.size() >= pageCount_) return false;
        if (!budget.overflow.insert(next).second) return false;  // another cell's, or a loop
        const std::string overflow = ReadPage(next);
        // A next page of 0 ends a chain in SQLite and reads as empty here, so a chain that stops
        // before `size` bytes makes the cell unreadable.
        if (overflow.empty()) return false;
        cell.overflowPages.push_back(next);
        const std::size_t take =
            std::size_t(std::min<std::uint64_t>(usable - 4, size - cell.payload.size()));
        cell.payload.append(overflow, 4, take);
        // The loop ends on the byte count, so the next-page number of the last overflow page is
        // never followed.
        next = Be32(overflow, 0);
    }
    return true;
}

std::vector<RecordValues> PageReader::TableRecords(std::uint32_t root) const {
    std::vector<RecordValues> records;
    // Page numbers start at 1, hence one element more than there are pages.
    std::vector<bool> seen(std::size_t(pageCount_) + 1, false);
    std::vector<std::uint32_t> stack{root};
    while (!stack.empty()) {
        const std::uint32_t number = stack.back();
        stack.pop_back();
        if (!Valid(number) || seen[number]) continue;
        seen[number] = true;
        const BtreePage page = ReadBtreePage(number);
        if (!IsTableTree(page.type)) continue;
        for (const Cell& cell : page.cells) {
            // Cells of interior table pages carry no payload and are skipped here; their children
            // are followed below.
            if (!cell.readable || !cell.hasPayload) continue;
            if (auto record = DecodeRecord(cell.payload)) records.push_back(std::move(*record));
        }
        const auto children = page.Children();
        // Pushed in reverse so that the leftmost child is popped first, which keeps row order:
        // children 5, 8, 3 go on as 3, 8, 5 and page 5 is read next.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return records;
}

std::vector<std::pair<std::uint32_t, PageType>> PageReader::FreePages() const {
    std::vector<std::pair<std::uint32_t, PageType>> pages;
    std::vector<bool> seen(std::size_t(pageCount_) + 1, false);
    std::uint32_t trunk = firstTrunk_;
    while (Valid(trunk) && !seen[trunk]) {
        const std::string page = ReadPage(trunk);
        if (page.empty()) break;
        seen[trunk] = true;
        pages.emplace_back(trunk, PageType::FreeTrunk);
        const std::uint32_t leaves = Be32(page, 4);
        // Two 4-byte fields come before the leaf numbers, so a page of 4096 holds at most 1022 of
        // them (8 + 4 * 1022 = 4096); the bound keeps the reads below on the page.
        if (leaves > usable_ / 4 - 2) break;  // not a trunk page: the chain is destroyed
        for (std::uint32_t i = 0; i < leaves; ++i) {
            const std::uint32_t leaf = Be32(page, 8 + 4 * std::size_t(i));
            // Trunks and leaves share `seen`, so a page is listed once, and a trunk already listed
            // as a leaf ends the chain.
            if (Valid(leaf) && !seen[leaf]) {
                seen[leaf] = true;
                pages.emplace_back(leaf, PageType::FreeLeaf);
            }
        }
        trunk = Be32(page, 0);
    }
    return pages;
}

}  // namespace zipdb::repair
