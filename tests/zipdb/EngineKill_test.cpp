// Kill tables: a child process does a change and is killed (SIGKILL) just after one of the
// steps by which it reaches the disk, for every step (or steps spread over all of them);
// afterwards every file opens sound and holds the old state or the new one, never a mix.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "EngineFixture.h"
#include "KillVfs.h"
#include "RawSqlite.h"
#include "base/RegularFile.h"
#include "zipdb/Check.h"
#include "zipdb/Engine.h"

namespace zipdb {
namespace {

namespace fs = std::filesystem;

constexpr int kZip = 1, kTax = 2, kMemo = 4;

std::string ReadBytes(const fs::path& path) { return base::ReadWholeFile(path, 1 << 30); }

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The files of the folder, as a listing.
std::string Listing() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
    return out;
}

// Removes what SQLite may leave beside the files after a kill once it has rolled back what
// had to be: journals it no longer needs (empty, or of a committed change) and
// super-journals that no journal came to name. Anything else fails the test.
void RemoveLeftovers(const std::vector<std::string>& files) {
    for (const auto& e : fs::directory_iterator(".")) {
        const std::string name = e.path().filename();
        if (std::ranges::find(files, name) != files.end()) continue;
        const bool leftover = std::ranges::any_of(files, [&](const std::string& f) {
            return name == f + "-journal" ||
                   (name.rfind(f + "-mj", 0) == 0 && name.size() == f.size() + 12);
        });
        EXPECT_TRUE(leftover) << name;
        fs::remove(e.path());
    }
}

// SQLite's own verdict on every page, and the structural check, on a plain connection.
std::string Soundness(const std::string& path) {
    std::string verdict = test::Query(path, "PRAGMA integrity_check");
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (const std::string& p : CheckStructure(db).problems) verdict += "; " + p;
    sqlite3_close(db);
    return verdict;
}

// Every row of a table in its first index's order, one text.
std::string Rows(Engine& e, int table, const std::string& index) {
    e.SetIndex(table, index);
    std::string out;
    for (e.MoveFirst(table); !e.AtEnd(table); e.MoveNext(table)) {
        Record r(table == kZip ? QRXInfoLayout() : table == kTax ? TAXinfoLayout() : MEMOLayout());
        e.Retrieve(table, r);
        for (std::size_t i = 0; i < r.GetLayout().ColumnCount(); ++i) {
            out += test::Trim(r.Field(i)).substr(0, 40) + ",";
        }
        out += ";";
    }
    return out;
}

void OpenThree(Engine& e) {
    e.OpenTable("QRX.DBZ", "QRXInfo", kZip, QRXInfoLayout(), OpenMode::MustExist);
    e.OpenTable("TAX.DBZ", "TAXinfo", kTax, TAXinfoLayout(), OpenMode::MustExist);
    e.OpenTable("MEMO.DBZ", "MEMO", kMemo, MEMOLayout(), OpenMode::MustExist);
}

// What the three files hold together.
std::string State() {
    Engine e;
    OpenThree(e);
    return Rows(e, kZip, "ZIP") + "|" + Rows(e, kTax, "ZipCode") + "|" + Rows(e, kMemo, "ZipCode");
}

ExtraRecord Extra(const std::string& zip, const std::string& notes) {
    ExtraRecord r;
    r.SetZipCode(zip);
    r.SetNotes(notes);
    return r;
}

MemoRecord Memo(const std::string& zip, const std::string& text) {
    MemoRecord r;
    r.SetZipCode(zip);
    r.SetMemoText(text);
    return r;
}

// The step at which the change's commit begins, as the change last counted it.
std::int64_t commitStep = 0;

// The steps to kill at: every one of them with QRX_KILL_TABLE=full (kill_tables_full.sh);
// otherwise 5 spread over the steps before the commit, 20 spread over the commit and its
// last 3 steps.
std::vector<std::int64_t> KillPoints(std::int64_t steps) {
    std::set<std::int64_t> points;
    const char* full = std::getenv("QRX_KILL_TABLE");
    if (full && std::string(full) == "full") {
        for (std::int64_t k = 1; k <= steps; ++k) points.insert(k);
    } else {
        const std::int64_t commit = std::clamp<std::int64_t>(commitStep, 0, steps);
        for (int i = 1; i <= 5; ++i) points.insert(std::max<std::int64_t>(1, commit * i / 6));
        for (int i = 0; i < 20; ++i) points.insert(commit + 1 + (steps - commit - 1) * i / 19);
        for (std::int64_t k = std::max<std::int64_t>(1, steps - 2); k <= steps; ++k) {
            points.insert(k);
        }
    }
    return {points.begin(), points.end()};
}

// Counts the steps of `change` run here, in this process.
std::int64_t CountSteps(const std::function<void()>& change) {
    test::KillVfs::Arm();
    change();
    return test::KillVfs::Steps();
}

class KillTest : public ::testing::Test {
protected:
    test::TempFolder folder_;
    test::KillVfs vfs_;
};

// What qrx's Add, Update and Delete do: rows of three files in one transaction.
TEST_F(KillTest, AThreeFileTransactionIsAllOrNothing) {
    const std::vector<std::string> names = {"QRX.DBZ", "TAX.DBZ", "MEMO.DBZ"};
    for (std::size_t i = 0; i < names.size(); ++i) CreateTableFile(names[i], SystemTables()[i]);
    {
        Engine e;
        OpenThree(e);
        for (int i = 0; i < 200; ++i) {
            test::Add(e, {std::to_string(10000 + i), "CITY " + std::to_string(i)});
            if (i % 4 == 0) e.Insert(kTax, Extra(std::to_string(10000 + i), "old"));
        }
        e.Insert(kMemo, Memo("10000", std::string(6000, 'm')));
    }
    std::vector<std::string> pristine;
    for (const std::string& n : names) pristine.push_back(ReadBytes(n));
    const std::string before = State();

    auto change = [] {
        Engine e;
        OpenThree(e);
        e.SetIndex(kZip, "ZIP");
        e.SetIndex(kTax, "ZipCode");
        e.SetIndex(kMemo, "ZipCode");
        Transaction tx(e, {kZip, kTax, kMemo});
        test::Add(e, {"99999", "NEW CITY"});
        e.Insert(kTax, Extra("99999", "new"));
        e.Insert(kMemo, Memo("99999", std::string(9000, 'n')));  // overflow pages
        e.SeekEqual(kZip, {"10004"});
        e.Update(kZip, test::MakeRecord({"10004", "RENAMED"}));
        e.SeekEqual(kTax, {"10008"});
        e.Delete(kTax);
        e.SeekEqual(kMemo, {"10000"});
        e.Delete(kMemo);
        commitStep = test::KillVfs::Steps();
        tx.Commit();
    };
    const std::int64_t steps = CountSteps(change);
    const std::string after = State();
    ASSERT_NE(after, before);
    ASSERT_GE(steps - commitStep, 20);

    std::set<std::string> seen;
    for (std::int64_t k : KillPoints(steps)) {
        for (std::size_t i = 0; i < names.size(); ++i) WriteBytes(names[i], pristine[i]);
        ASSERT_EQ(test::RunKilledAt(k, change), -1) << "not killed at step " << k;
        const std::string state = State();  // opening rolls back what must be
        ASSERT_TRUE(state == before || state == after) << "a mix after a kill at step " << k;
        seen.insert(state == before ? "old" : "new");
        for (const std::string& n : names) EXPECT_EQ(Soundness(n), "ok") << n << ", step " << k;
        RemoveLeftovers(names);
    }
    EXPECT_EQ(seen.size(), 2u) << "the kills fell only on one side of the commit";
}

// Root pages of the file's indexes: new ones once the indexes were made again.
std::string IndexRoots(const std::string& path) {
    return test::Query(
        path,
        "SELECT name || ':' || rootpage FROM sqlite_schema WHERE type = 'index' ORDER BY name");
}

// What qrx's Reindex does: the six indexes deleted and made again in one transaction.
TEST_F(KillTest, IndexesRebuiltInOneTransactionAreNeverLost) {
    CreateTableFile("QRX.DBZ", SystemTables()[0]);
    {
        Engine e;
        e.OpenTable("QRX.DBZ", "QRXInfo", kZip, QRXInfoLayout(), OpenMode::MustExist);
        e.BeginBulk(kZip);
        for (int i = 0; i < 1000; ++i) {
            test::Add(e, {std::to_string(10000 + i), "CITY " + std::to_string(i % 300), "NY",
                          "PLACE " + std::to_string(i % 7), "COUNTY", "212"});
        }
    }
    const std::string pristine = ReadBytes("QRX.DBZ");
    const std::string before = IndexRoots("QRX.DBZ");
    auto reindex = [] {
        Engine e;
        e.OpenTable("QRX.DBZ", "QRXInfo", kZip, QRXInfoLayout(), OpenMode::MustExist);
        e.SetIndex(kZip, "City");
        Transaction tx(e, {kZip});
        for (const IndexDef& index : QRXInfoIndexes()) e.DeleteIndex(kZip, index.name);
        for (const IndexDef& index : QRXInfoIndexes()) {
            e.CreateIndex(kZip, index.name, false, index.columns);
        }
        commitStep = test::KillVfs::Steps();
        tx.Commit();
    };
    const std::int64_t steps = CountSteps(reindex);
    const std::string after = IndexRoots("QRX.DBZ");
    ASSERT_NE(after, before);
    ASSERT_GE(steps - commitStep, 20);

    std::set<std::string> seen;
    for (std::int64_t k : KillPoints(steps)) {
        WriteBytes("QRX.DBZ", pristine);
        ASSERT_EQ(test::RunKilledAt(k, reindex), -1) << "not killed at step " << k;
        Engine e;  // rolls back the journal left by the kill
        e.OpenTable("QRX.DBZ", "QRXInfo", kZip, QRXInfoLayout(), OpenMode::MustExist);
        for (const IndexDef& index : QRXInfoIndexes()) {
            e.SetIndex(kZip, index.name);
            int rows = 0;
            for (e.MoveFirst(kZip); !e.AtEnd(kZip); e.MoveNext(kZip)) ++rows;
            EXPECT_EQ(rows, 1000) << index.name << ", step " << k;
        }
        e.CloseAll();
        const std::string roots = IndexRoots("QRX.DBZ");
        ASSERT_TRUE(roots == before || roots == after) << "a mix after a kill at step " << k;
        seen.insert(roots);
        EXPECT_EQ(Soundness("QRX.DBZ"), "ok") << "step " << k;
        RemoveLeftovers({"QRX.DBZ"});
    }
    EXPECT_EQ(seen.size(), 2u);
}

// A companion file created at start-up: killed at any step, there is no file or a complete
// one, and the next creation clears what the killed one left.
TEST_F(KillTest, ACreationKilledMidwayLeavesNoFile) {
    auto create = [] { CreateTableFile("Tax.Dbz", SystemTables()[1]); };
    const std::int64_t steps = CountSteps(create);
    ASSERT_GE(steps, 5);
    ASSERT_EQ(Soundness("Tax.Dbz"), "ok");
    fs::remove("Tax.Dbz");
    for (std::int64_t k = 1; k <= steps; ++k) {
        ASSERT_EQ(test::RunKilledAt(k, create), -1) << "not killed at step " << k;
        EXPECT_FALSE(fs::exists("Tax.Dbz")) << "step " << k;
    }
    create();
    EXPECT_EQ(Listing(), "Tax.Dbz");  // the temporary files of the killed runs are gone
    EXPECT_EQ(Soundness("Tax.Dbz"), "ok");
}

}  // namespace
}  // namespace zipdb
