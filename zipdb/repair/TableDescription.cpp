/*
 * Works out which table a possibly damaged file holds, with its root page, layout and indexes, and
 * the roots of the other b-trees. The schema and the layout record are read straight from the
 * pages, so that they can be had even where SQLite would refuse the file. Each then fills gaps in
 * the other: the record picks among several tables or names one whose schema entry is damaged.
 * SQLite itself is used only at the end, on the copy, and only for the indexes of a table that is
 * not the system's.
 */
#include "zipdb/repair/TableDescription.h"

#include <algorithm>
#include <optional>

#include "base/NoCase.h"
#include "base/SafeText.h"
#include "zipdb/Connection.h"
#include "zipdb/Coordinates.h"
#include "zipdb/FileFormat.h"
#include "zipdb/repair/FileHeader.h"

namespace zipdb::repair {

namespace {

// One row of sqlite_schema: type, name, tbl_name, rootpage, sql.
struct SchemaEntry {
    std::string type;
    std::string name;
    std::string tableName;
    std::uint32_t root = 0;
};

// Takes the entries whose first three values are still text and skips the rest, so one damaged
// entry does not cost the others.
std::vector<SchemaEntry> ReadSchema(const PageReader& pages) {
    std::vector<SchemaEntry> entries;
    for (const RecordValues& r : pages.TableRecords(1)) {
        if (r.size() != 5 || r[0].kind != ValueKind::Text || r[1].kind != ValueKind::Text ||
            r[2].kind != ValueKind::Text) {
            continue;
        }
        SchemaEntry entry{r[0].bytes, r[1].bytes, r[2].bytes, 0};
        // A root that is no integer, or lies outside 1 to 4294967295, stays 0, which later code
        // takes as no known root. The entry is kept, since its names are still of use.
        if (r[3].kind == ValueKind::Integer && r[3].integer > 0 && r[3].integer <= 0xFFFFFFFF) {
            entry.root = std::uint32_t(r[3].integer);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Names that are never the data table: SQLite's own, the layout table, the coordinates.
bool IsReserved(std::string_view name) {
    return base::StartsWithNoCase(name, "sqlite_") ||
           base::EqualNoCase(name, fileformat::kLayoutTable) || IsCoordinateEntry(name);
}

struct LayoutRecord {
    std::string tableName;
    std::optional<Layout> layout;  // nullopt when it does not parse
};

// Returns the first record with a readable table name. Nullopt means that no such record was
// found, which differs from a record whose layout is nullopt.
std::optional<LayoutRecord> ReadLayoutRecord(const PageReader& pages,
                                             const std::vector<SchemaEntry>& schema) {
    for (const SchemaEntry& entry : schema) {
        if (entry.type != "table" || entry.name != fileformat::kLayoutTable) continue;
        for (const RecordValues& r : pages.TableRecords(entry.root)) {
            if (r.size() != 2 || r[0].kind != ValueKind::Text) continue;
            LayoutRecord record{r[0].bytes, std::nullopt};
            try {
                // A layout that fails to parse must not lose the name beside it: the name can
                // still identify the table, and a system table needs no layout from the file.
                if (r[1].kind == ValueKind::Blob) record.layout = Layout::Parse(r[1].bytes);
            } catch (const EngineError&) {
            }
            return record;
        }
    }
    return std::nullopt;
}

// The engine indexes of a table that is not the system's, as SQLite reads them: 1 to 4
// key columns in QRXTEXT order, then qrx_row.
std::vector<IndexDef> EngineIndexes(const std::filesystem::path& copy, const std::string& table,
                                    const std::vector<SchemaEntry>& schema,
                                    const std::filesystem::path& file) {
    std::vector<IndexDef> indexes;
    try {
        Connection db(true);
        db.Open(copy, "", AsFound());
        // Lets SQLite read a schema that names pages a cut-off end lost.
        db.Exec("PRAGMA writable_schema=ON");
        for (const SchemaEntry& entry : schema) {
            if (entry.type != "index" || entry.tableName != table || IsReserved(entry.name)) {
                continue;
            }
            Statement keys =
                db.Prepare("PRAGMA index_xinfo(" + fileformat::Quote(entry.name) + ")");
            std::vector<std::pair<std::string, std::string>> columns;  // name, collation
            while (db.Step(keys.get())) {
                if (ColumnInt(keys.get(), 5) == 1) {
                    columns.emplace_back(ColumnText(keys.get(), 2), ColumnText(keys.get(), 4));
                }
            }
            // The row column counts too, hence 2 to 5. An index on a, b and the row column gives
            // three entries, and the loop below takes a and b. An index SQLite does not know gives
            // no rows and is passed over.
            if (columns.size() < 2 || columns.size() > 5 ||
                columns.back().first != fileformat::kRowColumn) {
                continue;
            }
            IndexDef index{entry.name, {}};
            bool engineForm = true;
            for (std::size_t i = 0; i + 1 < columns.size(); ++i) {
                engineForm = engineForm && columns[i].second == fileformat::kCollation;
                index.columns.push_back(columns[i].first);
            }
            if (engineForm) indexes.push_back(std::move(index));
        }
    } catch (const SqlError& e) {
        // One SQLite failure ends the whole description instead of dropping a single index. The
        // message names the user's file, not the copy that was opened.
        throw EngineError(file.string() + ": the description of its table is destroyed (" +
                              base::SafeText(e.what()) + "); the file cannot be repaired",
                          ErrorKind::Damaged);
    }
    return indexes;
}

}  // namespace

// Takes the table's name and root first, then the other roots, then the layout and indexes. `copy`
// is what SQLite opens; `file` serves only for messages.
TableDescription DescribeTable(const PageReader& pages, const std::filesystem::path& copy,
                               const std::filesystem::path& file) {
    const std::vector<SchemaEntry> schema = ReadSchema(pages);
    const std::optional<LayoutRecord> record = ReadLayoutRecord(pages, schema);

    std::vector<const SchemaEntry*> tables;
    for (const SchemaEntry& entry : schema) {
        if (entry.type == "table" && !IsReserved(entry.name)) tables.push_back(&entry);
    }
    if (tables.size() > 1) {
        // An extra table beside the one the layout record names is damage, not the table.
        const auto named = std::find_if(tables.begin(), tables.end(), [&](const SchemaEntry* e) {
            // Without a layout record nothing can choose between the tables, so the search finds
            // none and the file is refused.
            return record && e->name == record->tableName;
        });
        if (named == tables.end()) {
            throw NotEngineDatabase(file.string() +
                                    ": not a database file of the table engine (it holds "
                                    "several tables)");
        }
        tables = {*named};
    }

    TableDescription description;
    if (!tables.empty()) {
        description.name = tables.front()->name;
        description.root = tables.front()->root;
    } else if (record) {
        // The table's schema entry lost its type: the entry under its name keeps the root.
        description.name = record->tableName;
        for (const SchemaEntry& entry : schema) {
            // Both names must match, which leaves out the table's indexes: they carry its name
            // only as tableName. If no entry matches, the root keeps its default.
            if (entry.name == record->tableName && entry.tableName == record->tableName) {
                description.root = entry.root;
            }
        }
    } else {
        throw EngineError(file.string() +
                              ": the description of its table is destroyed; the file cannot be "
                              "repaired",
                          ErrorKind::Damaged);
    }
    description.otherRoots.push_back(1);
    for (const SchemaEntry& entry : schema) {
        // The table's own tree must not be listed among the others, whose pages are marked as
        // holding none of its rows. Entries without a usable root have nothing to mark.
        if (entry.root != 0 && entry.root != description.root) {
            description.otherRoots.push_back(entry.root);
        }
        if (IsCoordinateEntry(entry.name)) {
            // An entry of any type sets this flag, while the two roots below are taken from tables
            // alone.
            description.coordinateEntries = true;
            if (entry.type == "table" && base::EqualNoCase(entry.name, CoordinateTable))
                description.coordinateRoot = entry.root;
            if (entry.type == "table" && base::EqualNoCase(entry.name, PointRunTable))
                description.pointRunRoot = entry.root;
        }
    }

    const SystemTable* system = FindSystemTable(description.name);
    // The schema's name may be damaged while the record's is intact, so the record gets a second
    // try.
    if (!system && record) system = FindSystemTable(record->tableName);
    if (system) {
        // Name, layout and indexes all come from the built-in definition, so a lost layout record
        // or unreadable index entries do not matter for a system table.
        description.name = std::string(system->name);
        description.layout = system->layout;
        description.indexes = system->indexes;
        description.systemTable = true;
        return description;
    }
    // For any other table the file holds the only description of the layout, so without it the
    // repair stops here.
    if (!record || !record->layout) {
        throw EngineError(file.string() + ": the layout of table " +
                              base::SafeText(description.name) +
                              " is lost; the file cannot be repaired",
                          ErrorKind::Damaged);
    }
    description.layout = *record->layout;
    description.indexes = EngineIndexes(copy, description.name, schema, file);
    return description;
}

}  // namespace zipdb::repair
