// Checking, repair and compaction of engine database files (see Repair.h).
//
// Repair does not trust SQLite to read a damaged table: a damaged interior page would hide
// every intact row below it. It reads the file's pages itself, by SQLite's documented file
// format (https://www.sqlite.org/fileformat2.html):
//   - page 1 starts with the 100-byte header: "SQLite format 3\0", page size (offset 16,
//     big-endian; 1 means 65536), reserved bytes per page (20), first freelist trunk (32);
//   - a b-tree page has a header (at offset 100 on page 1, else 0): type (2 index interior,
//     5 table interior, 10 index leaf, 13 table leaf), first freeblock, cell count, cell
//     content start, fragmented bytes, and on interior pages the right-most child;
//     the cell pointer array follows the header;
//   - a table interior cell is a 4-byte child page and a varint key; a table leaf cell is
//     a varint payload size, a varint row id and the payload; an index cell (interior:
//     after a 4-byte child page) is a varint payload size and the payload. A payload's
//     tail may continue in a chain of overflow pages (4-byte next page, then content);
//   - a payload is a record: a varint header size, one varint serial type per column, then
//     the values (0 NULL, 1-6 integers, 7 real, 8/9 the constants 0/1, even >= 12 blob,
//     odd >= 13 text of (n - 13) / 2 bytes).
// The engine's table is WITHOUT ROWID: an index b-tree whose records are (qrx_row, the
// columns in layout order). Rows are taken from that b-tree from its root page down,
// skipping pages that do not parse; then from b-tree pages that belong to no b-tree and
// are not free (pages whose parent was destroyed), where they hold records of the table's
// exact shape (index records have fewer values). A qrx_row found twice keeps the copy found
// from the root. Rows go back in qrx_row order, so insertion order survives.

#include "zipdb/Repair.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

#include "base/Utf8.h"
#include "zipdb/FileFormat.h"
#include "zipdb/Layout.h"
#include "zipdb/Record.h"

namespace zipdb {

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------------------
// SQLite handles

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

struct StmtFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

bool IsCorruption(int code) {
    const int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_IOERR;
}

// An SQLite failure; `corrupt` tells damage from other failures.
class SqlError : public EngineError {
public:
    SqlError(sqlite3* db, int code)
        : EngineError(db ? sqlite3_errmsg(db) : sqlite3_errstr(code)),
          corrupt(IsCorruption(code)),
          notADatabase((code & 0xFF) == SQLITE_NOTADB) {}
    bool corrupt;
    bool notADatabase;
};

Db OpenDb(const fs::path& file) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    Db db(raw);
    if (rc != SQLITE_OK) throw SqlError(db.get(), rc);
    sqlite3_extended_result_codes(db.get(), 1);
    fileformat::RegisterTextCollation(db.get());
    return db;
}

Stmt Prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr);
    Stmt stmt(raw);
    if (rc != SQLITE_OK) throw SqlError(db, rc);
    return stmt;
}

// Steps once: true on a row, false when done.
bool Step(sqlite3* db, sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw SqlError(db, rc);
}

void Exec(sqlite3* db, const std::string& sql) {
    Stmt stmt = Prepare(db, sql);
    while (Step(db, stmt.get())) {
    }
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
    const auto* text = sqlite3_column_text(stmt, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              std::size_t(sqlite3_column_bytes(stmt, column)))
                : std::string();
}

std::string QuoteName(std::string_view name) {
    std::string quoted = "\"";
    for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + '"';
}

// ---------------------------------------------------------------------------------------
// Files

constexpr char SqliteMagic[] = "SQLite format 3";  // with its zero byte: 16 bytes

// Reads the first bytes of a file; throws EngineError when it cannot be opened.
std::string ReadHead(const fs::path& file, std::size_t count) {
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EngineError(file.string() + ": " + std::strerror(errno));
    std::string head(count, '\0');
    const ssize_t n = pread(fd, head.data(), count, 0);
    close(fd);
    head.resize(n > 0 ? std::size_t(n) : 0);
    return head;
}

std::uint32_t Be16(const std::string& p, std::size_t at) {
    return (std::uint32_t(std::uint8_t(p[at])) << 8) | std::uint8_t(p[at + 1]);
}
std::uint32_t Be32(const std::string& p, std::size_t at) {
    return (Be16(p, at) << 16) | Be16(p, at + 2);
}
void PutBe16(std::string& p, std::size_t at, std::uint32_t value) {
    p[at] = char(value >> 8);
    p[at + 1] = char(value);
}
void PutBe32(std::string& p, std::size_t at, std::uint32_t value) {
    PutBe16(p, at, value >> 16);
    PutBe16(p, at + 2, value & 0xFFFF);
}

// A file of the engine starts with SQLite's 16-byte magic; when that is destroyed, the
// engine's application id (offset 68) still tells a damaged file from a foreign one.
bool HasEngineHeader(const std::string& head) {
    if (head.size() < 100) return false;
    return std::memcmp(head.data(), SqliteMagic, 16) == 0 ||
           Be32(head, 68) == std::uint32_t(fileformat::kApplicationId);
}

void RequireSqliteFile(const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(file, ec)) throw EngineError(file.string() + ": File not found");
    if (fs::is_directory(file, ec)) throw NotEngineDatabase(file.string() + " is a folder");
    const std::string head = ReadHead(file, 100);
    if (!HasEngineHeader(head)) {
        throw NotEngineDatabase(file.string() +
                                " is not a database file of the table engine (or its first "
                                "page is destroyed)");
    }
}

// Writes `from` byte for byte to `to`, through a temporary file beside `to` that is
// renamed into place only when complete and on disk.
void CopyFileSafely(const fs::path& from, const fs::path& to) {
    const fs::path folder = to.has_parent_path() ? to.parent_path() : fs::path(".");
    std::string temp = (folder / (".isam-copy-XXXXXX")).string();
    const int out = mkstemp(temp.data());
    if (out < 0) throw EngineError(to.string() + ": " + std::strerror(errno));
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    int error = in < 0 ? errno : 0;
    char buffer[1 << 16];
    while (error == 0) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        for (ssize_t done = 0; done < n && error == 0;) {
            const ssize_t w = write(out, buffer + done, std::size_t(n - done));
            if (w < 0 && errno != EINTR) error = errno;
            if (w > 0) done += w;
        }
    }
    if (in >= 0) close(in);
    struct stat st {};
    if (error == 0 && stat(from.c_str(), &st) == 0) fchmod(out, st.st_mode & 0777);
    if (error == 0 && fsync(out) != 0) error = errno;
    if (close(out) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(temp.c_str(), to.c_str()) != 0) error = errno;
    if (error != 0) {
        unlink(temp.c_str());
        throw EngineError(to.string() + ": " + std::strerror(error));
    }
}

bool ValidPageSize(std::uint32_t size) {
    return size >= 512 && size <= 65536 && (size & (size - 1)) == 0;
}

// Whether the file's pages are `size` bytes long: page 1's b-tree header (after the file
// header) must then describe cells that lie inside a page of that size.
bool PageSizeFits(int fd, std::uint32_t size) {
    std::string page(size, '\0');
    if (pread(fd, page.data(), size, 0) != ssize_t(size)) return false;
    const auto type = std::uint8_t(page[100]);
    if (type != 5 && type != 13) return false;
    const std::uint32_t cells = Be16(page, 103);
    const std::uint32_t content = Be16(page, 105) == 0 ? 65536 : Be16(page, 105);
    const std::uint32_t pointers = 100 + (type == 5 ? 12 : 8);
    if (pointers + 2 * cells > content || content > size) return false;
    for (std::uint32_t i = 0; i < cells; ++i) {
        const std::uint32_t at = Be16(page, pointers + 2 * i);
        if (at < content || at >= size) return false;
    }
    return true;
}

// Puts back, in a working copy of a damaged file, the header fields SQLite needs before
// it reads anything and that are the same in every file the engine writes: the magic, a
// page size that fits the pages, the format numbers, no reserved bytes and UTF-8. The
// database size is set to 0 so that the length of the file counts: a truncated file
// opens, with its lost pages missing. The schema, the layout record and the rows stay.
void RepairHeader(const fs::path& copy) {
    const int fd = open(copy.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) throw EngineError(copy.string() + ": " + std::strerror(errno));
    std::string head(100, '\0');
    bool ok = pread(fd, head.data(), 100, 0) == 100;
    if (ok) {
        std::memcpy(head.data(), SqliteMagic, 16);
        std::uint32_t pageSize = Be16(head, 16) == 1 ? 65536 : Be16(head, 16);
        if (!ValidPageSize(pageSize) || !PageSizeFits(fd, pageSize)) {
            pageSize = 0;
            for (std::uint32_t size = 512; size <= 65536 && pageSize == 0; size *= 2) {
                if (PageSizeFits(fd, size)) pageSize = size;
            }
        }
        ok = pageSize != 0;
        PutBe16(head, 16, pageSize == 65536 ? 1 : pageSize);
        for (std::size_t version : {18, 19}) {
            if (head[version] != 1 && head[version] != 2) head[version] = 1;
        }
        head[20] = 0;   // the engine reserves no bytes at the end of a page
        head[21] = 64;  // payload fractions: fixed by the file format
        head[22] = 32;
        head[23] = 32;
        PutBe32(head, 28, 0);
        if (Be32(head, 44) < 1 || Be32(head, 44) > 4) PutBe32(head, 44, 4);
        PutBe32(head, 56, 1);
        ok = ok && pwrite(fd, head.data(), 100, 0) == 100;
    }
    close(fd);
    if (!ok) throw EngineError("the database header is destroyed beyond repair");
}

void RequireDistinct(const fs::path& file, const fs::path& backup) {
    std::error_code ec;
    if (fs::exists(backup, ec) && fs::equivalent(file, backup, ec)) {
        throw EngineError("the backup " + backup.string() + " is the database file itself");
    }
}

// ---------------------------------------------------------------------------------------
// Pages

// A varint of 1 to 9 bytes at `at`, not reading past `end`; false when cut off.
bool Varint(const std::string& p, std::size_t& at, std::size_t end, std::uint64_t& value) {
    value = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= end) return false;
        const auto byte = std::uint8_t(p[at++]);
        if (i == 8) {
            value = (value << 8) | byte;
            return true;
        }
        value = (value << 7) | (byte & 0x7F);
        if ((byte & 0x80) == 0) return true;
    }
    return true;
}

// One value of a record: kind 0 NULL, 1 integer, 2 real, 3 text, 4 blob.
struct Value {
    int kind = 0;
    std::string bytes;
    std::int64_t integer = 0;
};

// Decodes a record; nullopt when it does not parse.
std::optional<std::vector<Value>> DecodeRecord(const std::string& payload) {
    std::size_t at = 0;
    std::uint64_t headerSize = 0;
    if (!Varint(payload, at, payload.size(), headerSize) || headerSize > payload.size() ||
        headerSize < at) {
        return std::nullopt;
    }
    std::vector<std::uint64_t> types;
    while (at < headerSize) {
        std::uint64_t type = 0;
        if (!Varint(payload, at, headerSize, type)) return std::nullopt;
        types.push_back(type);
    }
    std::vector<Value> values;
    std::size_t body = headerSize;
    for (std::uint64_t type : types) {
        Value v;
        std::size_t size = 0;
        if (type == 0) {
        } else if (type <= 6) {
            static constexpr std::size_t Sizes[] = {0, 1, 2, 3, 4, 6, 8};
            size = Sizes[type];
            v.kind = 1;
        } else if (type == 7) {
            size = 8;
            v.kind = 2;
        } else if (type == 8 || type == 9) {
            v.kind = 1;
            v.integer = type == 9;
        } else if (type >= 12) {
            size = std::size_t((type - 12) / 2);
            v.kind = type % 2 == 1 ? 3 : 4;
        } else {
            return std::nullopt;  // 10 and 11 are reserved
        }
        if (size > payload.size() - body) return std::nullopt;
        if (v.kind == 1 && size > 0) {
            std::uint64_t raw = std::uint8_t(payload[body]) & 0x80 ? ~std::uint64_t(0) : 0;
            for (std::size_t i = 0; i < size; ++i)
                raw = (raw << 8) | std::uint8_t(payload[body + i]);
            v.integer = std::int64_t(raw);
        } else if (v.kind >= 3) {
            v.bytes = payload.substr(body, size);
        }
        body += size;
        values.push_back(std::move(v));
    }
    if (body != payload.size()) return std::nullopt;
    return values;
}

class PageFile {
public:
    explicit PageFile(const fs::path& file) {
        fd_ = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) throw EngineError(file.string() + ": " + std::strerror(errno));
        std::string header(100, '\0');
        if (pread(fd_, header.data(), 100, 0) != 100 ||
            std::memcmp(header.data(), SqliteMagic, 16) != 0) {
            close(fd_);
            throw NotEngineDatabase(file.string() + " has no readable database header");
        }
        pageSize_ = Be16(header, 16);
        if (pageSize_ == 1) pageSize_ = 65536;
        if (pageSize_ < 512 || pageSize_ > 65536 || (pageSize_ & (pageSize_ - 1)) != 0) {
            close(fd_);
            throw EngineError(file.string() + ": the database header is destroyed");
        }
        usable_ = pageSize_ - std::uint8_t(header[20]);
        firstTrunk_ = Be32(header, 32);
        struct stat st {};
        fstat(fd_, &st);
        pageCount_ = std::uint32_t(std::uint64_t(st.st_size) / pageSize_);
    }
    ~PageFile() { close(fd_); }
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;

    std::uint32_t PageCount() const { return pageCount_; }
    std::uint32_t Usable() const { return usable_; }
    std::uint32_t FirstTrunk() const { return firstTrunk_; }
    bool Valid(std::uint32_t page) const { return page >= 1 && page <= pageCount_; }

    // The page's bytes; false for a page outside the file or one that cannot be read.
    bool Read(std::uint32_t page, std::string& bytes) const {
        if (!Valid(page)) return false;
        bytes.resize(pageSize_);
        return pread(fd_, bytes.data(), pageSize_, off_t(page - 1) * pageSize_) ==
               ssize_t(pageSize_);
    }

private:
    int fd_ = -1;
    std::uint32_t pageSize_ = 0;
    std::uint32_t usable_ = 0;
    std::uint32_t firstTrunk_ = 0;
    std::uint32_t pageCount_ = 0;
};

// Reads the table rows still present in a file's pages. The engine's table is WITHOUT
// ROWID, so it is kept as an index b-tree whose interior and leaf cells both hold rows;
// the same walker follows the other b-trees of the file to mark their pages as taken.
class Salvage {
public:
    using Row = std::vector<Value>;
    // True for a record of the table's shape; sets the row's key (its qrx_row).
    using Accept = std::function<bool(const Row&, std::int64_t& key)>;

    Salvage(const PageFile& file, Accept accept)
        : file_(file), accept_(std::move(accept)), seen_(file.PageCount() + 1, false) {}

    // Free pages hold deleted rows; they must never come back.
    void MarkFreelist() {
        std::string page;
        std::uint32_t trunk = file_.FirstTrunk();
        for (std::uint32_t guard = 0; trunk != 0 && guard < file_.PageCount(); ++guard) {
            if (!file_.Valid(trunk) || seen_[trunk] || !file_.Read(trunk, page)) break;
            seen_[trunk] = true;
            const std::uint32_t leaves = Be32(page, 4);
            for (std::uint32_t i = 0; i < leaves && 8 + 4 * i + 4 <= file_.Usable(); ++i) {
                const std::uint32_t leaf = Be32(page, 8 + 4 * i);
                if (file_.Valid(leaf)) seen_[leaf] = true;
            }
            trunk = Be32(page, 0);
        }
    }

    // Walks a b-tree from its root; with `collect`, keeps the accepted rows.
    void Walk(std::uint32_t root, bool collect) { WalkPage(root, collect, false, 0); }

    // B-tree pages reached from no root and not free: their parent was destroyed.
    void CollectOrphans() {
        std::string page;
        for (std::uint32_t p = 2; p <= file_.PageCount(); ++p) {
            if (seen_[p] || !file_.Read(p, page)) continue;
            const auto type = std::uint8_t(page[0]);
            if (type == 2 || type == 10) ReadCells(p, page, true, true);
        }
    }

    std::map<std::int64_t, Row>& Rows() { return rows_; }

private:
    void WalkPage(std::uint32_t pageNumber, bool collect, bool orphan, int depth) {
        std::string page;
        if (depth > 40 || !file_.Valid(pageNumber) || seen_[pageNumber] ||
            !file_.Read(pageNumber, page)) {
            return;
        }
        seen_[pageNumber] = true;
        const std::size_t h = pageNumber == 1 ? 100 : 0;
        const auto type = std::uint8_t(page[h]);
        if (type != 2 && type != 5 && type != 10 && type != 13) return;  // destroyed
        const std::vector<std::uint32_t> children = ReadCells(pageNumber, page, collect, orphan);
        for (std::uint32_t child : children) WalkPage(child, collect, orphan, depth + 1);
    }

    // Reads the cells of one b-tree page; returns its child pages (interior pages).
    std::vector<std::uint32_t> ReadCells(std::uint32_t pageNumber, const std::string& page,
                                         bool collect, bool orphan) {
        const std::size_t h = pageNumber == 1 ? 100 : 0;
        const auto type = std::uint8_t(page[h]);
        const bool interior = type == 2 || type == 5;
        const bool tableTree = type == 5 || type == 13;
        const std::uint32_t usable = file_.Usable();
        const std::uint32_t cells = Be16(page, h + 3);
        const std::size_t pointers = h + (interior ? 12 : 8);
        std::vector<std::uint32_t> children;
        if (pointers + 2 * cells > usable) return children;  // destroyed
        for (std::uint32_t i = 0; i < cells; ++i) {
            std::size_t at = Be16(page, pointers + 2 * i);
            if (at < pointers + 2 * cells || at >= usable) continue;
            if (interior) {
                if (at + 4 > usable) continue;
                children.push_back(Be32(page, at));
                at += 4;
            }
            if (type == 5) continue;  // a table interior cell holds only a key
            std::uint64_t size = 0, rowid = 0;
            if (!Varint(page, at, usable, size) || size > (std::uint64_t(1) << 26)) continue;
            if (tableTree && !Varint(page, at, usable, rowid)) continue;
            std::string payload;
            if (!ReadPayload(page, at, size, tableTree, payload) || !collect) continue;
            auto record = DecodeRecord(payload);
            std::int64_t key = 0;
            if (!record || !accept_(*record, key)) continue;
            if (orphan && rows_.count(key) != 0) continue;  // the copy from the root wins
            rows_[key] = std::move(*record);
        }
        if (interior) children.push_back(Be32(page, h + 8));
        return children;
    }

    // The payload of a cell starting at `at`, following its overflow chain.
    bool ReadPayload(const std::string& page, std::size_t at, std::uint64_t size, bool tableTree,
                     std::string& payload) {
        const std::uint64_t usable = file_.Usable();
        const std::uint64_t maxLocal = tableTree ? usable - 35 : (usable - 12) * 64 / 255 - 23;
        const std::uint64_t minLocal = (usable - 12) * 32 / 255 - 23;
        std::uint64_t local = size;
        if (size > maxLocal) {
            const std::uint64_t k = minLocal + (size - minLocal) % (usable - 4);
            local = k <= maxLocal ? k : minLocal;
        }
        if (at + local > usable) return false;
        payload.assign(page, at, std::size_t(local));
        if (local == size) return true;
        if (at + local + 4 > usable) return false;
        std::uint32_t next = Be32(page, at + std::size_t(local));
        std::string overflow;
        for (std::uint32_t guard = 0; payload.size() < size; ++guard) {
            if (guard > file_.PageCount() || !file_.Valid(next) || !file_.Read(next, overflow)) {
                return false;
            }
            seen_[next] = true;
            const std::size_t take =
                std::size_t(std::min<std::uint64_t>(usable - 4, size - payload.size()));
            payload.append(overflow, 4, take);
            next = Be32(overflow, 0);
        }
        return true;
    }

    const PageFile& file_;
    Accept accept_;
    std::vector<bool> seen_;  // by page number: taken by a b-tree, an overflow chain or free
    std::map<std::int64_t, Row> rows_;
};

// ---------------------------------------------------------------------------------------
// The file's table as its schema and layout record describe it

struct IndexInfo {
    std::string name;
    std::vector<std::string> columns;  // key columns, without the trailing qrx_row
};

struct TableInfo {
    std::string name;
    Layout layout;
    std::uint32_t root = 0;
    std::vector<IndexInfo> indexes;         // engine indexes, in the order they were created
    std::vector<std::uint32_t> otherRoots;  // every other b-tree of the file
};

// The layout of one of the system's tables, for a file whose layout record is unreadable.
const Layout* KnownLayout(std::string_view tableName) {
    if (tableName == "QRXInfo") return &QRXInfoLayout();
    if (tableName == "TAXinfo") return &TAXinfoLayout();
    if (tableName == "MEMO") return &MEMOLayout();
    return nullptr;
}

bool IsReserved(const std::string& name) {
    return name.rfind("sqlite_", 0) == 0 || name == fileformat::kLayoutTable;
}

// Reads the description of the file's table. Problems that do not keep the rows from
// being read are added to `problems`; a file of another program throws NotEngineDatabase;
// an unreadable schema throws SqlError.
TableInfo ReadTableInfo(sqlite3* db, const fs::path& file, std::vector<std::string>& problems) {
    const std::string foreign = file.string() + " is not a database file of the table engine";
    {
        Stmt id = Prepare(db, "PRAGMA application_id");
        if (!Step(db, id.get()) || sqlite3_column_int(id.get(), 0) != fileformat::kApplicationId) {
            throw NotEngineDatabase(foreign);
        }
        Stmt version = Prepare(db, "PRAGMA user_version");
        if (Step(db, version.get()) &&
            sqlite3_column_int(version.get(), 0) != fileformat::kVersion) {
            throw NotEngineDatabase(file.string() + " was made by another version of the engine");
        }
    }

    TableInfo info;
    std::vector<std::pair<std::string, std::uint32_t>> indexes;  // on the table, by creation
    std::vector<std::string> tables;
    {
        Stmt schema = Prepare(db,
                              "SELECT type, name, tbl_name, rootpage FROM sqlite_schema "
                              "ORDER BY rowid");
        std::vector<std::tuple<std::string, std::string, std::string, std::uint32_t>> entries;
        while (Step(db, schema.get())) {
            entries.emplace_back(ColumnText(schema.get(), 0), ColumnText(schema.get(), 1),
                                 ColumnText(schema.get(), 2),
                                 std::uint32_t(sqlite3_column_int64(schema.get(), 3)));
        }
        for (const auto& [type, name, table, root] : entries) {
            if (type == "table" && !IsReserved(name)) tables.push_back(name);
        }
        if (tables.size() != 1) throw NotEngineDatabase(foreign);
        info.name = tables.front();
        for (const auto& [type, name, table, root] : entries) {
            if (type == "table" && name == info.name) {
                info.root = root;
            } else if (type == "index" && table == info.name && !IsReserved(name)) {
                indexes.emplace_back(name, root);
            } else if (root != 0) {
                info.otherRoots.push_back(root);
            }
        }
    }

    bool haveLayout = false;
    try {
        Stmt layout =
            Prepare(db, std::string("SELECT table_name, layout FROM ") + fileformat::kLayoutTable);
        if (Step(db, layout.get())) {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(layout.get(), 1));
            const auto size = std::size_t(sqlite3_column_bytes(layout.get(), 1));
            if (ColumnText(layout.get(), 0) != info.name) {
                problems.push_back("the layout record names another table");
            } else {
                info.layout = Layout::Parse(std::string_view(bytes ? bytes : "", size));
                haveLayout = true;
            }
        } else {
            problems.push_back("the layout record is missing");
        }
    } catch (const SqlError& e) {
        if (!e.corrupt) throw NotEngineDatabase(foreign);
        problems.push_back(std::string("the layout record cannot be read: ") + e.what());
    } catch (const EngineError& e) {
        problems.push_back(e.what());
    }
    if (!haveLayout) {
        const Layout* known = KnownLayout(info.name);
        if (!known)
            throw EngineError(file.string() + ": the layout of table " + info.name +
                              " is lost; the file cannot be repaired");
        info.layout = *known;
    }

    // The table's columns: qrx_row, then the layout's columns in order.
    {
        Stmt columns = Prepare(db, "PRAGMA table_xinfo(" + QuoteName(info.name) + ")");
        std::vector<std::string> names;
        while (Step(db, columns.get())) names.push_back(ColumnText(columns.get(), 1));
        bool match =
            names.size() == info.layout.ColumnCount() + 1 && names[0] == fileformat::kRowColumn;
        for (std::size_t i = 0; match && i < info.layout.ColumnCount(); ++i) {
            match = names[i + 1] == info.layout.Columns()[i].name;
        }
        if (!match) problems.push_back("the table's columns differ from its layout");
    }

    // Engine indexes: 1 to 4 key columns in QRXTEXT order, then qrx_row.
    for (const auto& [name, root] : indexes) {
        info.otherRoots.push_back(root);
        Stmt keys = Prepare(db, "PRAGMA index_xinfo(" + QuoteName(name) + ")");
        std::vector<std::pair<std::string, std::string>> columns;  // name, collation
        while (Step(db, keys.get())) {
            if (sqlite3_column_int(keys.get(), 5) == 1) {
                columns.emplace_back(ColumnText(keys.get(), 2), ColumnText(keys.get(), 4));
            }
        }
        if (columns.size() < 2 || columns.size() > 5 ||
            columns.back().first != fileformat::kRowColumn) {
            continue;
        }
        IndexInfo index{name, {}};
        bool engineForm = true;
        for (std::size_t i = 0; i + 1 < columns.size(); ++i) {
            engineForm = engineForm && columns[i].second == fileformat::kCollation;
            index.columns.push_back(columns[i].first);
        }
        if (engineForm) info.indexes.push_back(std::move(index));
    }
    return info;
}

void AddProblem(std::vector<std::string>& problems, std::string problem) {
    constexpr std::size_t MaxProblems = 5;
    if (problems.size() < MaxProblems) problems.push_back(std::move(problem));
}

// The row count through the first index (or the table) that can still count it.
std::optional<std::int64_t> CountRows(sqlite3* db, const TableInfo& info) {
    std::vector<std::string> ways;
    for (const IndexInfo& index : info.indexes)
        ways.push_back("INDEXED BY " + QuoteName(index.name));
    ways.push_back("NOT INDEXED");
    for (const std::string& way : ways) {
        try {
            Stmt count = Prepare(db, "SELECT count(*) FROM " + QuoteName(info.name) + " " + way);
            if (Step(db, count.get())) return sqlite3_column_int64(count.get(), 0);
        } catch (const SqlError&) {
        }
    }
    return std::nullopt;
}

// A temporary folder beside a file, removed with its content on every way out.
class TempFolder {
public:
    explicit TempFolder(const fs::path& beside) {
        const fs::path folder = beside.has_parent_path() ? beside.parent_path() : fs::path(".");
        std::string name = (folder / ".isamrepr-XXXXXX").string();
        if (!mkdtemp(name.data())) throw EngineError(folder.string() + ": " + std::strerror(errno));
        path_ = name;
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

}  // namespace

CheckReport CheckDatabase(const fs::path& file) {
    RequireSqliteFile(file);
    CheckReport report;
    Db db = OpenDb(file);
    try {
        const TableInfo info = ReadTableInfo(db.get(), file, report.problems);
        report.tableName = info.name;
        Stmt check = Prepare(db.get(), "PRAGMA integrity_check(5)");
        bool ok = true;
        while (Step(db.get(), check.get())) {
            const std::string text = ColumnText(check.get(), 0);
            if (text == "ok") continue;
            ok = false;
            // One result may hold several problems, one a line, under the heading
            // "*** in database main ***".
            std::size_t start = 0;
            while (start < text.size()) {
                const std::size_t end = std::min(text.find('\n', start), text.size());
                const std::string line = text.substr(start, end - start);
                if (!line.empty() && line.rfind("***", 0) != 0) AddProblem(report.problems, line);
                start = end + 1;
            }
        }
        if (!ok && report.problems.empty()) AddProblem(report.problems, "integrity check failed");
    } catch (const SqlError& e) {
        if (!e.corrupt && !e.notADatabase) throw;
        AddProblem(report.problems, e.what());
    }
    return report;
}

RepairReport RepairDatabase(const fs::path& file, const fs::path& backup) {
    RequireSqliteFile(file);
    RequireDistinct(file, backup);
    RepairReport report;
    // Everything is read from a copy whose header is made readable; the file itself is
    // only read until the rebuilt one replaces it.
    TempFolder temp(file);
    const fs::path damaged = temp.Path() / "damaged";
    CopyFileSafely(file, damaged);
    chmod(damaged.c_str(), 0600);  // the copy keeps a read-only file's mode
    RepairHeader(damaged);
    TableInfo info;
    std::optional<std::int64_t> total;
    {
        Db db = OpenDb(damaged);
        // Lets SQLite read a schema that names pages a truncation cut off.
        Exec(db.get(), "PRAGMA writable_schema=ON");
        std::vector<std::string> problems;
        try {
            info = ReadTableInfo(db.get(), file, problems);
        } catch (const SqlError& e) {
            throw EngineError(file.string() + ": the description of its table is destroyed (" +
                              e.what() + "); the file cannot be repaired");
        }
        total = CountRows(db.get(), info);
    }
    report.tableName = info.name;

    // A record of the table: qrx_row, then one text per column that fits its width.
    const Layout& layout = info.layout;
    PageFile pages(damaged);
    Salvage salvage(pages, [&layout](const Salvage::Row& row, std::int64_t& key) {
        if (row.size() != layout.ColumnCount() + 1 || row[0].kind != 1) return false;
        for (std::size_t i = 0; i < layout.ColumnCount(); ++i) {
            if (row[i + 1].kind != 3 ||
                base::utf8::Length(row[i + 1].bytes) > layout.Columns()[i].width) {
                return false;
            }
        }
        key = row[0].integer;
        return true;
    });
    salvage.MarkFreelist();
    salvage.Walk(1, false);
    for (std::uint32_t root : info.otherRoots) salvage.Walk(root, false);
    salvage.Walk(info.root, true);
    salvage.CollectOrphans();

    const fs::path rebuilt = temp.Path() / file.filename();
    {
        Engine engine;
        engine.OpenTable(rebuilt.string(), info.name, 1, layout);
        engine.BeginBulk(1);
        Record record(layout);
        for (const auto& [key, row] : salvage.Rows()) {
            for (std::size_t i = 0; i < layout.ColumnCount(); ++i)
                record.SetField(i, row[i + 1].bytes);
            engine.Insert(1, record);
        }
        engine.CommitBulk(1);
        for (const IndexInfo& index : info.indexes) {
            engine.CreateIndex(1, index.name, false, index.columns);
        }
        engine.CloseAll();
    }
    const CheckReport rebuiltCheck = CheckDatabase(rebuilt);
    if (!rebuiltCheck.Sound()) {
        throw EngineError(file.string() + ": the rebuilt file failed its check (" +
                          rebuiltCheck.problems.front() + "); nothing was changed");
    }
    struct stat st {};
    if (stat(file.c_str(), &st) == 0) chmod(rebuilt.c_str(), st.st_mode & 0777);

    // The damaged file stays as the backup; the rebuilt one then replaces it in one step.
    CopyFileSafely(file, backup);
    const fs::path journal = file.string() + "-journal";
    std::error_code ec;
    if (fs::exists(journal, ec)) fs::rename(journal, backup.string() + "-journal", ec);
    if (std::rename(rebuilt.c_str(), file.c_str()) != 0) {
        throw EngineError(file.string() + ": " + std::strerror(errno));
    }

    report.rowsSaved = std::int64_t(salvage.Rows().size());
    if (total) report.rowsLost = std::max<std::int64_t>(0, *total - report.rowsSaved);
    report.indexesRebuilt = info.indexes.size();
    return report;
}

PackReport PackDatabase(const fs::path& file, const fs::path& backup) {
    const CheckReport check = CheckDatabase(file);
    if (!check.Sound()) {
        throw EngineError(file.string() + " is damaged (" + check.problems.front() +
                          "); repair it with isamrepr first");
    }
    RequireDistinct(file, backup);
    PackReport report;
    report.sizeBefore = fs::file_size(file);
    CopyFileSafely(file, backup);
    {
        Db db = OpenDb(file);
        Exec(db.get(), "VACUUM");
    }
    report.sizeAfter = fs::file_size(file);
    return report;
}

}  // namespace zipdb
