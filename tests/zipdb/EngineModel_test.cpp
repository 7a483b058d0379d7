// The engine's cursor against a plain in-memory model over thousands of random operations:
// moves, seeks, inserts, updates, deletes and index changes, with keys full of texts that
// are equal under the text comparison but spelled differently.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "base/Trim.h"
#include "zipdb/Engine.h"
#include "zipdb/TextCompare.h"

namespace zipdb {
namespace {

// Each step picks one random operation, applies it to the engine and to the model, then compares
// their end flags, current row and row count. The model keeps its rows in a plain vector and finds
// every target by scanning them all, so its answers owe nothing to a stored index. Keys go to the
// engine as spelled and enter the model stripped. A move starts from the model's saved copy of a
// row, which is why updates and deletes must keep that copy in step.
constexpr int kTax = 2;

// TAXinfo with indexes of one to three key columns; Hold1 names the row.
const std::vector<IndexDef> kIndexes = {
    {"Zip", {"ZipCode"}},
    {"TaxNotes", {"TaxNum", "Notes"}},
    {"Three", {"Notes", "ZipCode", "TaxNum"}},
};

// Rows may share all three keys, so seq is what makes the order total. It starts at 1 and is not
// reused after a delete.
struct ModelRow {
    std::vector<std::string> keys;  // ZipCode, TaxNum, Notes as stored (no trailing spaces)
    std::string id;                 // Hold1
    long seq;                       // insertion order
};

// What the callers rely on, written as directly as possible: an order (index keys by the
// text comparison, then insertion order), a state and a position (a row's keys and seq).
class Model {
public:
    // Deleted still has a position to move on from. Nowhere holds until the first move or seek,
    // with both end flags false.
    enum State { Nowhere, OnRow, Deleted, OffEnd };

    std::vector<ModelRow> rows;
    const IndexDef* index = nullptr;
    State state = Nowhere;
    bool atStart = false, atEnd = false;
    // A copy, not a pointer into rows, so it outlives the erased row. It counts only in OnRow and
    // Deleted.
    ModelRow position;

    // <0, 0, >0 in the current order.
    int Compare(const ModelRow& a, const ModelRow& b, std::size_t keyCount = 99) const {
        if (index) {
            for (std::size_t i = 0; i < index->columns.size() && i < keyCount; ++i) {
                const std::size_t c = Column(index->columns[i]);
                if (const int r = CompareText(a.keys[c], b.keys[c])) return r;
            }
        }
        // A shorter keyCount compares leading columns only and must leave seq out, or a seek probe
        // with seq 0 would never equal a row. With the index Three and one key, only Notes
        // decides.
        if (keyCount < 99) return 0;
        return a.seq < b.seq ? -1 : a.seq > b.seq;
    }
    static std::size_t Column(const std::string& name) {
        return name == "ZipCode" ? 0 : name == "TaxNum" ? 1 : 2;
    }
    // The smallest (or largest) row for which `keep` holds.
    template <class Keep>
    std::optional<ModelRow> Extreme(bool smallest, Keep keep) const {
        std::optional<ModelRow> best;
        for (const ModelRow& r : rows) {
            if (!keep(r)) continue;
            // Rows that tie on a seek's leading keys are still ranked by the full order here, so
            // the first of them wins, down to the lowest seq.
            if (!best || (smallest ? Compare(r, *best) < 0 : Compare(r, *best) > 0)) best = r;
        }
        return best;
    }
    void Land(const std::optional<ModelRow>& r, bool offStart, bool offEnd) {
        if (r) {
            state = OnRow;
            position = *r;
            atStart = atEnd = false;
        } else {
            state = OffEnd;
            atStart = offStart;
            atEnd = offEnd;
        }
    }
    void ToEnd(bool first) {
        // With no rows both flags are set, as the table is then off at either end.
        Land(Extreme(first, [](const ModelRow&) { return true; }), true, true);
    }
    void Move(bool forward) {
        if (state == Nowhere || state == OffEnd) {
            // Off the end, only a move back towards the rows lands again: next after atStart gives
            // the first row, next after atEnd stays put.
            if (state == Nowhere || (forward ? atStart : atEnd)) ToEnd(forward);
            return;
        }
        const ModelRow from = position;
        // The strict comparison needs no surviving row. With rows 1, 2 and 3 in insertion order
        // and 2 deleted, next finds 3 and previous finds 1. If the only row was deleted, both
        // flags are set.
        Land(Extreme(forward,
                     [&](const ModelRow& r) {
                         return forward ? Compare(r, from) > 0 : Compare(r, from) < 0;
                     }),
             !forward || rows.empty(), forward || rows.empty());
    }
    void Seek(bool equal, const std::vector<std::string>& keys) {
        // Needs an index. Columns without a key stay empty here, and are not compared because
        // keyCount stops before them.
        ModelRow probe{{"", "", ""}, "", 0};
        for (std::size_t i = 0; i < keys.size(); ++i)
            probe.keys[Column(index->columns[i])] = keys[i];
        // A miss sets atEnd alone, even in an empty table, unlike a move to the first or last row.
        Land(Extreme(true,
                     [&](const ModelRow& r) {
                         const int c = Compare(r, probe, keys.size());
                         return equal ? c == 0 : c >= 0;
                     }),
             false, true);
    }
};

std::string Strip(std::string_view s) { return std::string(base::TrimTrailingBlanks(s)); }

// Run outside and inside bulk mode, which counts row numbers in memory.
class EngineModelTest : public ::testing::TestWithParam<bool> {};

TEST_P(EngineModelTest, RandomOperationsFollowTheModel) {
    const bool bulk = GetParam();
    test::TempFolder folder;
    Engine engine;
    engine.OpenTable("TAX.DBZ", "TAXinfo", kTax, TAXinfoLayout());
    for (const IndexDef& i : kIndexes) engine.CreateIndex(kTax, i.name, false, i.columns);
    if (bulk) engine.BeginBulk(kTax);

    // Few distinct keys under the comparison, many spellings of each.
    const std::vector<std::string> spellings = {
        "",   " ",     "a",      "A",    "\u00C1 ", "b",     "B  ",     "ss", "\u00DF",
        "SS", "a\x01", "a \x01", "\xFF", "\xC3",    "10001", "10001-1", "z",
    };
    std::mt19937 random(4242);
    auto pick = [&](std::size_t n) {
        // n must be at least 1, since n - 1 would wrap around for 0.
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    auto spelling = [&] { return spellings[pick(spellings.size())]; };

    Model model;
    long nextSeq = 1, nextId = 1;
    auto fill = [&](ExtraRecord& rec, ModelRow& row) {
        // The record takes the raw spelling before the loop below strips the keys, so the engine
        // has to deal with trailing spaces itself.
        rec.SetZipCode(row.keys[0]);
        rec.SetTaxNum(row.keys[1]);
        rec.SetNotes(row.keys[2]);
        rec.SetHold1(row.id);
        for (std::string& k : row.keys) k = Strip(k);  // as the engine stores it
    };

    std::string trail;  // the last operations, shown when the engine and the model part
    for (int step = 0; step < 3000; ++step) {
        // Without an index the seek band, 50 to 59, falls through to insert, which then takes 24
        // in 100 instead of 14.
        const std::size_t op = pick(100);
        std::string did;
        if (op < 10) {
            did = "first";
            engine.MoveFirst(kTax);
            model.ToEnd(true);
        } else if (op < 18) {
            did = "last";
            engine.MoveLast(kTax);
            model.ToEnd(false);
        } else if (op < 36) {
            did = "next";
            engine.MoveNext(kTax);
            model.Move(true);
        } else if (op < 50) {
            did = "previous";
            engine.MovePrevious(kTax);
            model.Move(false);
        } else if (op < 60 && model.index) {
            const bool equal = pick(2) == 0;
            // Between one key and all of the index's columns, so seeks on leading columns are
            // covered too.
            std::vector<std::string> keys(1 + pick(model.index->columns.size()));
            for (std::string& k : keys) k = spelling();
            did = std::string(equal ? "seek equal" : "seek at or after") + " with " +
                  std::to_string(keys.size()) + " keys";
            if (equal) {
                engine.SeekEqual(kTax, keys);
            } else {
                engine.SeekGreaterOrEqual(kTax, keys);
            }
            model.Seek(equal, keys);
        } else if (op < 74) {
            did = "insert";
            ModelRow row{{spelling(), spelling(), spelling()}, std::to_string(nextId++), nextSeq++};
            ExtraRecord rec;
            fill(rec, row);
            engine.Insert(kTax, rec);
            // State and position stay as they were, so the checks below also demand that an insert
            // leaves the engine's cursor alone.
            model.rows.push_back(row);
        } else if (op < 82) {
            did = "update";
            ExtraRecord rec;
            ModelRow row{{spelling(), spelling(), spelling()}, "", 0};
            if (model.state != Model::OnRow) {
                rec.SetZipCode("x");
                // A refused update changes nothing in the model, so the engine's state must be
                // unchanged as well.
                EXPECT_THROW(engine.Update(kTax, rec), EngineError) << trail;
            } else {
                row.id = model.position.id;
                // Keeping seq leaves the row its place among equal keys.
                row.seq = model.position.seq;
                fill(rec, row);
                engine.Update(kTax, rec);
                for (ModelRow& r : model.rows) {
                    if (r.seq == row.seq) r = row;
                }
                // The next move starts from the new keys: under the index Zip, a row changed from
                // "a" to "z" goes on from "z".
                model.position = row;
            }
        } else if (op < 94) {
            did = "delete";
            if (model.state != Model::OnRow) {
                EXPECT_THROW(engine.Delete(kTax), EngineError) << trail;
            } else {
                engine.Delete(kTax);
                std::erase_if(model.rows,
                              [&](const ModelRow& r) { return r.seq == model.position.seq; });
                // The position is kept for the next move, while Retrieve must fail until then.
                model.state = Model::Deleted;
            }
        } else {
            const std::size_t i = pick(kIndexes.size() + 1);
            // The extra pick means insertion order. State and position stay, so the next move
            // takes the same row's neighbour in the new order.
            model.index = i < kIndexes.size() ? &kIndexes[i] : nullptr;
            did = "set index " + (model.index ? model.index->name : std::string("(none)"));
            engine.SetIndex(kTax, model.index ? model.index->name : "");
        }
        // Commits at steps 0, 97, 194 and so on, and the checks that follow require the cursor to
        // survive each one.
        if (bulk && step % 97 == 0) engine.CommitBulk(kTax);
        trail = (trail.size() > 600 ? trail.substr(trail.size() - 600) : trail) + "; " + did;

        // ASSERT stops at the first difference, as later steps would only build on it.
        ASSERT_EQ(engine.AtStart(kTax), model.atStart) << "step " << step << trail;
        ASSERT_EQ(engine.AtEnd(kTax), model.atEnd) << "step " << step << trail;
        ExtraRecord got;
        if (model.state == Model::OnRow) {
            engine.Retrieve(kTax, got);
            // The id tells apart rows whose keys are all equal, so landing on the wrong duplicate
            // is caught.
            ASSERT_EQ(Strip(got.Hold1()), model.position.id) << "step " << step << trail;
        } else {
            ASSERT_THROW(engine.Retrieve(kTax, got), EngineError) << "step " << step << trail;
        }
        ASSERT_EQ(engine.RecordCount(kTax), std::int32_t(model.rows.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(EngineModel, EngineModelTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Bulk" : "Committed"; });

}  // namespace
}  // namespace zipdb
