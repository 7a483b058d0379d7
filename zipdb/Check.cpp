/*
 * Judges a database file by its header, its schema rows and its layout record, and reports what
 * differs from what the engine writes. CheckStructure makes a Checker, whose Run first sorts out
 * empty and foreign files, then reads the layout record and tries the quick comparison of
 * Canonical. When that fails, the data table, the coordinate tables and the indexes are checked
 * one after another, each marking the schema entries it accounts for; entries with SQL text left
 * unmarked are reported as extra. A failed query is recorded in the report as a read error and
 * ends the check.
 */
#include "zipdb/Check.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>

#include "base/NoCase.h"
#include "base/SafeText.h"
#include "zipdb/Connection.h"
#include "zipdb/Coordinates.h"
#include "zipdb/Engine.h"
#include "zipdb/FileFormat.h"
#include "zipdb/Layout.h"

namespace zipdb {

namespace {

namespace ff = fileformat;
using base::SafeText;

// One row of the schema table. The checks set seen on the rows they expect, even on one they find
// altered, so that it is not reported a second time as extra.
struct Entry {
    std::string type, name, table;
    std::optional<std::string> sql;  // none for SQLite's own indexes of a key
    bool seen = false;               // accounted for by one of the checks
};

// SQLite's own index of the layout table's key.
constexpr const char* kLayoutKeyIndex = "sqlite_autoindex_qrx_layout_1";

// Names that are never the data table: SQLite's own, the layout table, the coordinates.
bool IsReserved(std::string_view name) {
    // The comparison ignores case, as SQLite does for names, so "SQLITE_x" is reserved too.
    return base::StartsWithNoCase(name, "sqlite_") || base::EqualNoCase(name, ff::kLayoutTable) ||
           IsCoordinateEntry(name);
}

// Gathers entries_ and r_ over a single run. Run moves the report out, so an object serves for one
// call.
class Checker {
public:
    Checker(sqlite3* db, std::string_view schema)
        : db_(db), schema_(schema), prefix_(ff::Quote(schema) + ".") {}

    // The order of the steps matters: the kind is settled before any damage is reported, the
    // layout record gives the table's name, and the search for extra entries comes last, when the
    // other checks have set their marks.
    StructureReport Run() {
        std::int64_t appId = 0, version = 0;
        // The first query that fails stops the others. The kind is then still the default Engine,
        // but the read error keeps Sound() false.
        if (!Value("PRAGMA " + prefix_ + "application_id", appId) ||
            !Value("PRAGMA " + prefix_ + "user_version", version) || !ReadSchema()) {
            return std::move(r_);
        }
        const bool hasLayoutTable = std::ranges::any_of(entries_, [](const Entry& e) {
            return e.type == "table" && e.name == ff::kLayoutTable;
        });
        // Either sign is enough to go on as an engine file: a file with the layout table but
        // another application id is reported as damaged, not as foreign. Without both signs, only
        // a file with id 0 and no schema rows counts as empty.
        if (appId != ff::kApplicationId && !hasLayoutTable) {
            r_.kind = appId == 0 && entries_.empty() ? FileKind::Empty : FileKind::Foreign;
            if (r_.kind == FileKind::Foreign) {
                r_.problems.push_back("an SQLite database of another program");
            }
            return std::move(r_);
        }
        // The version is trusted to mean a newer format only under the engine's own application
        // id. With another id it becomes an ordinary problem below, as does an older version.
        if (appId == ff::kApplicationId && version > ff::kVersion) {
            r_.kind = FileKind::Foreign;
            r_.problems.push_back("made by a newer version of the engine (format " +
                                  std::to_string(version) + ")");
            return std::move(r_);
        }
        r_.kind = FileKind::Engine;
        if (appId != ff::kApplicationId) {
            Problem("the file header does not mark it as a zip database file");
        }
        if (version != ff::kVersion) {
            Problem("the file header gives the format version " + std::to_string(version) +
                    ", not " + std::to_string(ff::kVersion));
        }
        std::optional<Layout> layout = CheckLayoutRecord();
        // A missing result alone does not end the check: a damaged record still leaves the tables
        // to be judged, while a read error ends it.
        if (r_.readError) return std::move(r_);
        // The problems must be empty first, since Canonical compares schema rows and layout but
        // not the header; a wrong version there must not end as canonical.
        if (r_.problems.empty() && layout && Canonical(*layout)) {
            r_.canonical = true;
            return std::move(r_);
        }
        // Takes the layout by reference and may fill it in from the system table, so that the
        // indexes can be checked even when the record is unreadable. The layout in the report
        // stays empty then.
        const Entry* table = CheckDataTable(layout);
        // Beside another table the coordinate entries are not marked, so those with SQL text come
        // out as extra below.
        if (table && base::EqualNoCase(table->name, "QRXInfo")) CheckCoordinates();
        if (table && layout) {
            CheckIndexes(*table, *layout);
        } else if (table) {  // without the layout its indexes cannot be judged
            for (Entry& e : entries_)
                e.seen = e.seen || (e.type == "index" && e.table == table->name);
        }
        if (r_.readError) return std::move(r_);
        for (const Entry& e : entries_) {
            // An entry without SQL text is an index SQLite made for a key; it belongs to a table
            // that is judged itself, so it is not named separately.
            if (!e.seen && e.sql) Problem("extra " + e.type + " " + SafeText(e.name));
        }
        return std::move(r_);
    }

private:
    void Problem(std::string text) { r_.problems.push_back(std::move(text)); }

    // Runs a query with text parameters; false (and the read error recorded) on failure.
    bool Query(const std::string& sql, const std::vector<std::string>& parameters,
               const std::function<void(sqlite3_stmt*)>& row) {
        // Prepares, binds and steps in one chain: rc stays SQLITE_OK until a call fails, and a
        // failure skips the steps after it. A query with no rows is a success that never calls the
        // row function.
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql.c_str(), int(sql.size()), &raw, nullptr);
        Statement s(raw);
        for (std::size_t i = 0; rc == SQLITE_OK && i < parameters.size(); ++i) {
            // SQLITE_STATIC makes SQLite use the text without copying it; the parameters outlive
            // the statement, which ends with this function.
            rc = sqlite3_bind_text(s.get(), int(i) + 1, parameters[i].data(),
                                   int(parameters[i].size()), SQLITE_STATIC);
        }
        while (rc == SQLITE_OK) {
            const int step = sqlite3_step(s.get());
            if (step == SQLITE_DONE) return true;
            if (step != SQLITE_ROW) {
                rc = step;
                break;
            }
            row(s.get());
        }
        // The extended code tells more than rc. Should the connection hold no error, rc is taken
        // instead, so that a failed query never leaves readError at 0.
        r_.readError = sqlite3_extended_errcode(db_);
        if (r_.readError == SQLITE_OK) r_.readError = rc;
        Problem("the file cannot be read: " + SafeText(sqlite3_errmsg(db_)));
        return false;
    }

    // Leaves out as it was when the query gives no row, so callers set a starting value.
    bool Value(const std::string& sql, std::int64_t& out) {
        return Query(sql, {}, [&](sqlite3_stmt* s) { out = sqlite3_column_int64(s, 0); });
    }

    bool ReadSchema() {
        return Query(
            // Unary plus leaves every value as it is, and spares SQLite working out where
            // each result column comes from: a sixth of the statement's preparation.
            "SELECT +type, +name, +tbl_name, +sql FROM " + prefix_ + "sqlite_schema", {},
            [&](sqlite3_stmt* s) {
                Entry e{ColumnText(s, 0), ColumnText(s, 1), ColumnText(s, 2), std::nullopt};
                // A null must stay apart from an empty text: it is the mark of an index that
                // SQLite made itself.
                if (sqlite3_column_type(s, 3) != SQLITE_NULL) e.sql = ColumnText(s, 3);
                entries_.push_back(std::move(e));
            });
    }

    // The type must match exactly, the name in any case. The pointer stays valid because entries_
    // no longer grows once ReadSchema is done.
    Entry* Find(std::string_view type, std::string_view name) {
        for (Entry& e : entries_) {
            if (e.type == type && base::EqualNoCase(e.name, name)) return &e;
        }
        return nullptr;
    }

    // Whether the schema rows are exactly those the programs write for the system table the
    // layout record names, with that table's layout: then every comparison of the rest of
    // the check holds by the texts alone. Compared as a set, so that the order the entries
    // were created in does not matter; any other spelling goes through the whole check.
    bool Canonical(const Layout& layout) const {
        const SystemTable* system = FindSystemTable(r_.tableName);
        // The name must also match in its exact spelling; a table in other case goes through the
        // full check.
        if (!system || r_.tableName != system->name || layout != system->layout) return false;
        struct Row {
            // These views refer to literals, the system table and the coordinate schema, so their
            // owners must outlive the list of expected rows. Only the SQL text is held by the row
            // itself.
            std::string_view type, name, table;
            std::optional<std::string> sql;
        };
        const std::string tableName(system->name);
        std::vector<Row> expected = {
            {"table", ff::kLayoutTable, ff::kLayoutTable, ff::LayoutTableSql()},
            {"index", kLayoutKeyIndex, ff::kLayoutTable, std::nullopt},
            {"table", system->name, system->name, ff::TableSql(tableName, layout)},
        };
        for (const IndexDef& index : system->indexes) {
            expected.push_back({"index", index.name, system->name,
                                ff::IndexSql(index.name, tableName, index.columns)});
        }
        // A QRXInfo file without coordinates has just the rows listed so far. With two indexes
        // that would be 5, and any other number leads to a try with the coordinate entries added.
        const bool coordinates = tableName == "QRXInfo" && entries_.size() != expected.size();
        if (coordinates) {
            // The layout the entries name; a mix of layouts then fails the comparison.
            const bool packed = std::ranges::any_of(entries_, [](const Entry& e) {
                return CoordinateLayoutOf(e.name) == CoordinateLayout::Packed;
            });
            for (const CoordinateSchemaEntry& e :
                 CoordinateSchema(packed ? CoordinateLayout::Packed : CoordinateLayout::Rows)) {
                // The entries outlive the rows, which view their texts.
                expected.push_back({e.type, e.name, e.table,
                                    e.hasSql ? std::optional<std::string>(e.sql) : std::nullopt});
            }
        }
        // With equal counts, and each entry claiming a different expected row, a full match leaves
        // no row missing and none extra.
        if (entries_.size() != expected.size()) return false;
        std::vector<bool> matched(expected.size(), false);
        for (const Entry& e : entries_) {
            const auto it = std::ranges::find_if(expected, [&](const Row& want) {
                // The position of the row follows from its address in the vector. A row already
                // claimed is passed over, so two equal entries cannot both match one expected row.
                return !matched[std::size_t(&want - expected.data())] && want.type == e.type &&
                       want.name == e.name && want.table == e.table && want.sql == e.sql;
            });
            if (it == expected.end()) return false;
            matched[std::size_t(it - expected.begin())] = true;
        }
        return true;
    }

    // The layout table and its one record; the layout it holds, when it can be read.
    std::optional<Layout> CheckLayoutRecord() {
        Entry* table = Find("table", ff::kLayoutTable);
        if (!table) {
            Problem("the layout table is missing");
            return std::nullopt;
        }
        table->seen = true;
        if (Entry* key = Find("index", kLayoutKeyIndex)) {
            // An index under this name that has SQL text was not made by SQLite for the key; it
            // stays unmarked and is reported as extra.
            key->seen = !key->sql.has_value();
        }
        // An altered table is not queried, since its columns may not be those the query names.
        if (table->sql != ff::LayoutTableSql()) {
            Problem("the layout table is altered");
            return std::nullopt;
        }
        std::vector<std::pair<std::string, std::string>> records;
        if (!Query("SELECT +table_name, +layout FROM " + prefix_ + ff::kLayoutTable, {},
                   [&](sqlite3_stmt* s) {
                       // The blob pointer is null for an empty or null value, which becomes an
                       // empty string here; a null pointer must not reach std::string.
                       const auto* bytes = static_cast<const char*>(sqlite3_column_blob(s, 1));
                       records.emplace_back(ColumnText(s, 0),
                                            std::string(bytes ? bytes : "",
                                                        std::size_t(sqlite3_column_bytes(s, 1))));
                   })) {
            return std::nullopt;
        }
        if (records.size() != 1) {
            Problem(records.empty() ? "the layout record is missing"
                                    : "the layout table holds " + std::to_string(records.size()) +
                                          " records, not one");
            return std::nullopt;
        }
        // Stored before the layout is parsed, so that CheckDataTable can still look for the named
        // table when the layout is unreadable.
        r_.tableName = records[0].first;
        try {
            r_.layout = Layout::Parse(records[0].second);
            return r_.layout;
        } catch (const EngineError& e) {
            Problem("the layout record cannot be read (" + SafeText(e.what()) + ")");
        }
        return std::nullopt;
    }

    // The table the layout record names (or, without a record, the one table there is),
    // with the SQL of its layout.
    const Entry* CheckDataTable(std::optional<Layout>& layout) {
        std::vector<Entry*> tables;
        for (Entry& e : entries_) {
            if (e.type == "table" && !IsReserved(e.name)) tables.push_back(&e);
        }
        // Guesses only when a single candidate exists. With none or several the name stays empty
        // and the table is reported as missing.
        if (r_.tableName.empty() && tables.size() == 1) r_.tableName = tables.front()->name;
        Entry* table = nullptr;
        for (Entry* e : tables) {
            if (e->name == r_.tableName) table = e;
        }
        if (!table) {
            Problem(r_.tableName.empty() ? "the table is missing"
                                         : "the table " + SafeText(r_.tableName) + " is missing");
            return nullptr;
        }
        table->seen = true;
        const SystemTable* system = FindSystemTable(table->name);
        // The caller sees this layout too, as the parameter is a reference. For a table that is
        // not a system table nothing takes its place, and the SQL cannot be compared.
        if (!layout && system) layout = system->layout;  // to judge the rest without it
        if (!layout) return table;
        if (table->sql != ff::TableSql(table->name, *layout)) {
            Problem("the table " + SafeText(table->name) + " does not match its layout");
        }
        // A separate test, because the SQL text can agree with the record while both differ from
        // what the system needs.
        if (system && *layout != system->layout) {
            Problem("the table " + SafeText(table->name) + " has another layout than the " +
                    std::string(system->name) + " table of the system");
        }
        return table;
    }

    // A system table must have its defined indexes by name. For another table no list exists, so
    // each index found is read back and compared with the text the engine would write for its key
    // columns.
    void CheckIndexes(const Entry& table, const Layout& layout) {
        if (const SystemTable* system = FindSystemTable(table.name)) {
            for (const IndexDef& index : system->indexes) {
                Entry* e = Find("index", index.name);
                // An index of the right name on another table counts as missing, and stays
                // unmarked, so it is reported as extra as well.
                if (!e || e->table != table.name) {
                    Problem(MissingIndexProblem(index.name));
                    r_.missingIndexes.push_back(index.name);
                    continue;
                }
                e->seen = true;
                if (e->sql != ff::IndexSql(index.name, table.name, index.columns)) {
                    Problem("the index " + index.name + " is altered");
                }
            }
            return;
        }
        for (Entry& e : entries_) {
            if (e.type != "index" || !e.sql || e.table != table.name) continue;
            e.seen = true;
            std::optional<std::vector<std::string>> keys = KeyColumns(e.name, layout);
            // KeyColumns returns nothing both for a foreign form and for a failed query. Query has
            // already recorded the failure, so no second problem is added.
            if (r_.readError) return;
            if (!keys || e.sql != ff::IndexSql(e.name, table.name, *keys)) {
                Problem("the index " + SafeText(e.name) + " is not an index of the engine");
            }
        }
    }

    // The coordinate tables beside QRXInfo: none of them, or all of those of one layout
    // exactly as the generator (of this release or an earlier one) writes them.
    void CheckCoordinates() {
        bool packed = false, rows = false;
        // The choice between the two flags is itself assignable, so each coordinate entry sets the
        // flag of its own layout.
        for (const Entry& e : entries_)
            if (const std::optional<CoordinateLayout> layout = CoordinateLayoutOf(e.name))
                (*layout == CoordinateLayout::Packed ? packed : rows) = true;
        if (!packed && !rows) return;
        if (packed && rows) {
            Problem("the coordinate tables are of two layouts");
            // Marks them all, so that the mix is one problem and not also a row of extra entries.
            for (Entry& e : entries_) e.seen = e.seen || IsCoordinateEntry(e.name);
            return;
        }
        std::vector<const CoordinateSchemaEntry*> missing;
        for (const CoordinateSchemaEntry& want :
             CoordinateSchema(packed ? CoordinateLayout::Packed : CoordinateLayout::Rows)) {
            Entry* e = nullptr;
            // The name is found in any case, and the exact spelling is tested below; an entry in
            // other case is thus altered, not missing.
            for (Entry& candidate : entries_)
                if (base::EqualNoCase(candidate.name, want.name)) e = &candidate;
            if (!e) {
                missing.push_back(&want);
                continue;
            }
            e->seen = true;
            // Whether there is SQL text is compared on its own, because value_or makes a null look
            // like an empty text.
            const bool same = e->type == want.type && e->name == want.name &&
                              e->sql.has_value() == want.hasSql && e->sql.value_or("") == want.sql;
            if (!same) Problem("the coordinate table entry " + SafeText(e->name) + " is altered");
        }
        // Reported after the loop, so the altered entries come first in the problems.
        for (const CoordinateSchemaEntry* want : missing)
            Problem("the coordinate table entry " + want->name + " is missing");
    }

    // The key columns of an index as the engine makes them: 1 to 4 text columns of the
    // layout, then qrx_row. None when it has another form.
    std::optional<std::vector<std::string>> KeyColumns(const std::string& index,
                                                       const Layout& layout) {
        std::vector<std::string> names;
        if (!Query("SELECT name FROM pragma_index_xinfo(?1, ?2) WHERE key ORDER BY seqno",
                   {index, schema_}, [&](sqlite3_stmt* s) { names.push_back(ColumnText(s, 0)); })) {
            return std::nullopt;
        }
        // Counts qrx_row as well: an index on two text columns gives three names here and returns
        // two. A lone qrx_row is refused, as no text column would remain.
        if (names.size() < 2 || names.size() > ff::kMaxKeyColumns + 1 ||
            names.back() != ff::kRowColumn) {
            return std::nullopt;
        }
        names.pop_back();
        for (const std::string& name : names) {
            const int c = layout.FindColumn(name);
            // A name that the layout does not have gives a negative number, which must be tested
            // before it is used as a position.
            if (c < 0 || layout.Columns()[std::size_t(c)].kind != ColumnKind::Text) {
                return std::nullopt;
            }
        }
        return names;
    }

    sqlite3* db_;
    std::string schema_;
    std::string prefix_;  // "schema".
    std::vector<Entry> entries_;
    StructureReport r_;
};

}  // namespace

// CheckIndexes reports a missing index in these words, so a caller can rebuild the text from a
// name in missingIndexes and find it among the problems.
std::string MissingIndexProblem(std::string_view indexName) {
    return "the index " + std::string(indexName) + " is missing";
}

StructureReport CheckStructure(sqlite3* db, std::string_view schema) {
    return Checker(db, schema).Run();
}

}  // namespace zipdb
