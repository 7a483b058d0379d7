#pragma once
// A TAX.DBZ of a few thousand rows for the repair tests, with the tools to damage it the
// way disks damage files (whole pages overwritten, a file cut off, a journal left by a
// write that was killed) and to read a file back with the plain sqlite3 library.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/Process.h"
#include "zipdb/FileFormat.h"
#include "zipdb/tables.h"

namespace zipdb::repair::test {

namespace fs = std::filesystem;

inline constexpr int kRowCount = 3000;

inline std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void PutBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The page size a database file's header gives (offset 16, big-endian).
inline std::size_t PageSizeOf(const std::string& bytes) {
    return (std::uint8_t(bytes[16]) << 8) | std::uint8_t(bytes[17]);
}

inline std::vector<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return {names.begin(), names.end()};
}

// The first two columns of every row a query gives, as text (NULL as ""), read from the
// file opened read-only with the plain sqlite3 library.
inline std::vector<std::pair<std::string, std::string>> TextPairs(const fs::path& file,
                                                                  const char* sql) {
    std::vector<std::pair<std::string, std::string>> rows;
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    const auto text = [&](int column) {
        const unsigned char* t = sqlite3_column_text(s, column);
        return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    };
    while (sqlite3_step(s) == SQLITE_ROW) rows.emplace_back(text(0), text(1));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return rows;
}

// The root page of each of the file's schema entries, by name.
inline std::map<std::string, std::uint32_t> Roots(const fs::path& file) {
    std::map<std::string, std::uint32_t> roots;
    for (const auto& [name, root] : TextPairs(file, "SELECT name, rootpage FROM sqlite_schema"))
        roots[name] = std::uint32_t(std::stoul(root));
    return roots;
}

// Notes is not indexed, so its text is found only on the table's own pages.
inline std::string Note(int i) { return "note-" + std::to_string(100000 + i) + "-end"; }

inline ExtraRecord TaxRow(int i) {
    ExtraRecord row;
    row.SetZipCode(std::to_string(10000 + i));
    row.SetTaxNum("tax " + std::to_string(i % 37));
    row.SetNotes(Note(i));
    row.SetHold1("h" + std::to_string(i % 5));
    return row;
}

// The Notes (without their trailing blanks) of every row read through an index, in its
// order; the empty index name reads in insertion order.
inline std::vector<std::string> NotesThrough(const fs::path& file, const std::string& index) {
    Engine engine;
    engine.OpenTable(file, "TAXinfo", 1, TAXinfoLayout());
    engine.SetIndex(1, index);
    std::vector<std::string> notes;
    ExtraRecord row;
    for (engine.MoveFirst(1); !engine.AtEnd(1); engine.MoveNext(1)) {
        engine.Retrieve(1, row);
        notes.push_back(row.Notes().substr(0, row.Notes().find(' ')));
    }
    return notes;
}

class TaxFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine engine;
        engine.OpenTable(file, "TAXinfo", 1, TAXinfoLayout());
        engine.BeginBulk(1);
        for (int i = 0; i < kRowCount; ++i) engine.Insert(1, TaxRow(i));
        engine.CommitBulk(1);
        for (const IndexDef& index : TAXinfoIndexes()) {
            engine.CreateIndex(1, index.name, false, index.columns);
        }
        engine.CloseAll();
        const std::string bytes = Bytes(file);
        pageSize = PageSizeOf(bytes);
        ASSERT_GE(pageSize, 512u);
    }

    std::string Page(const std::string& bytes, std::size_t page) const {
        return bytes.substr((page - 1) * pageSize, pageSize);
    }
    // The rows whose Notes lie on each page of the file, by page number; `rows` are those
    // the file holds (all of them when empty).
    std::map<std::size_t, std::set<int>> RowsByPage(const std::string& bytes,
                                                    std::set<int> rows = {}) const {
        if (rows.empty()) {
            for (int i = 0; i < kRowCount; ++i) rows.insert(i);
        }
        std::map<std::size_t, std::set<int>> pages;
        for (int i : rows) {
            const auto at = bytes.find(Note(i));
            EXPECT_NE(at, std::string::npos) << i;
            pages[at / pageSize + 1].insert(i);
        }
        return pages;
    }

    // Leaves the file as a write killed midway leaves it: every row's Hold2 changed in a
    // transaction whose pages already reached the file, and its hot journal beside it.
    void LeaveHotJournal() {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            sqlite3* db = nullptr;
            sqlite3_open(file.c_str(), &db);
            fileformat::RegisterTextCollation(db);
            sqlite3_exec(db,
                         "PRAGMA cache_size=1; BEGIN; UPDATE TAXinfo SET Hold2 = 'changed' || "
                         "qrx_row; UPDATE TAXinfo SET Hold1 = 'again'",
                         nullptr, nullptr, nullptr);
            _exit(0);  // killed: no commit, no rollback, the journal stays hot
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(fs::exists(fs::path(file.string() + "-journal")));
    }

    testsupport::TempDir dir;
    fs::path file = dir.Path() / "TAX.DBZ";
    fs::path backup = dir.Path() / "tax.bak";
    std::size_t pageSize = 0;
};

}  // namespace zipdb::repair::test
