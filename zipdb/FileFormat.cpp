#include "zipdb/FileFormat.h"

#include <sqlite3.h>

#include "zipdb/TextCompare.h"

namespace zipdb::fileformat {

namespace {

int CompareForSqlite(void*, int lengthA, const void* a, int lengthB, const void* b) {
    return CompareText({static_cast<const char*>(a), std::size_t(lengthA)},
                       {static_cast<const char*>(b), std::size_t(lengthB)});
}

// "schema". in front of a created object's name, or nothing.
std::string Qualifier(std::string_view schema) {
    return schema.empty() ? std::string() : Quote(schema) + ".";
}

}  // namespace

std::string Quote(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + '"';
}

std::string LayoutTableSql(std::string_view schema) {
    return "CREATE TABLE " + Qualifier(schema) + kLayoutTable +
           "(table_name TEXT PRIMARY KEY, layout BLOB NOT NULL)";
}

std::string TableSql(std::string_view tableName, const Layout& layout, std::string_view schema) {
    std::string sql = "CREATE TABLE " + Qualifier(schema) + Quote(tableName) + "(" + kRowColumn +
                      " INTEGER PRIMARY KEY";
    for (const Column& c : layout.Columns()) {
        sql += ", " + Quote(c.name) + " TEXT NOT NULL";
        if (c.kind == ColumnKind::Text) sql += std::string(" COLLATE ") + kCollation;
    }
    return sql + ") WITHOUT ROWID";
}

std::string IndexSql(std::string_view indexName, std::string_view tableName,
                     const std::vector<std::string>& keyColumns, std::string_view schema) {
    std::string sql =
        "CREATE INDEX " + Qualifier(schema) + Quote(indexName) + " ON " + Quote(tableName) + "(";
    for (const std::string& column : keyColumns) {
        sql += Quote(column) + " COLLATE " + kCollation + ", ";
    }
    return sql + kRowColumn + ")";
}

int CreateIndexSortedByKeys(sqlite3* db, std::string_view indexName, std::string_view tableName,
                            const std::vector<std::string>& keyColumns, std::string_view schema) {
    // Without the row column the statement makes the same entries: SQLite appends the
    // table's primary key to every entry of an index that does not name it.
    std::string sql =
        "CREATE INDEX " + Qualifier(schema) + Quote(indexName) + " ON " + Quote(tableName) + "(";
    for (std::size_t i = 0; i < keyColumns.size(); ++i)
        sql += (i ? ", " : "") + Quote(keyColumns[i]) + " COLLATE " + kCollation;
    if (const int rc = sqlite3_exec(db, (sql + ")").c_str(), nullptr, nullptr, nullptr)) return rc;
    // The entry in the schema gets the text of IndexSql, which describes the same entries in
    // the same order. The schema cookie stays as the CREATE INDEX left it, and the schema is
    // read again so that this connection sees the index as every other one will. A
    // defensive connection writes its schema only while defensive mode is off.
    int defensive = 0;
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
    if (defensive) sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
    int rc = sqlite3_exec(db, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        const std::string update = "UPDATE " + Qualifier(schema) +
                                   "sqlite_master SET sql = ?1 WHERE type = 'index' AND name = ?2";
        const std::string text = IndexSql(indexName, tableName, keyColumns);
        sqlite3_stmt* s = nullptr;
        rc = sqlite3_prepare_v2(db, update.c_str(), -1, &s, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_bind_text(s, 1, text.data(), int(text.size()), SQLITE_STATIC);
        if (rc == SQLITE_OK)
            rc = sqlite3_bind_text(s, 2, indexName.data(), int(indexName.size()), SQLITE_STATIC);
        if (rc == SQLITE_OK) rc = sqlite3_step(s);
        if (rc == SQLITE_DONE) rc = sqlite3_changes(db) == 1 ? SQLITE_OK : SQLITE_CORRUPT;
        sqlite3_finalize(s);
    }
    const int reset = sqlite3_exec(db, "PRAGMA writable_schema=RESET", nullptr, nullptr, nullptr);
    if (defensive) sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    if (rc == SQLITE_OK) rc = reset;
    // An index without its text would look like damage once committed.
    if (rc != SQLITE_OK)
        sqlite3_exec(db, ("DROP INDEX " + Qualifier(schema) + Quote(indexName)).c_str(), nullptr,
                     nullptr, nullptr);
    return rc;
}

std::string HeaderSql(std::string_view schema) {
    const std::string q = Qualifier(schema);
    return "PRAGMA " + q + "application_id=" + std::to_string(kApplicationId) + "; PRAGMA " + q +
           "user_version=" + std::to_string(kVersion);
}

int WriteNewTable(sqlite3* db, std::string_view schema, std::string_view tableName,
                  const Layout& layout, const std::vector<IndexDef>& indexes) {
    std::vector<std::string> statements = {HeaderSql(schema), LayoutTableSql(schema),
                                           TableSql(tableName, layout, schema)};
    for (const IndexDef& index : indexes) {
        statements.push_back(IndexSql(index.name, tableName, index.columns, schema));
    }
    for (const std::string& sql : statements) {
        if (const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr)) return rc;
    }
    const std::string insert =
        "INSERT INTO " + Qualifier(schema) + kLayoutTable + "(table_name, layout) VALUES(?1, ?2)";
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, insert.c_str(), -1, &s, nullptr);
    const std::string serialized = layout.Serialize();
    if (rc == SQLITE_OK) {
        rc = sqlite3_bind_text(s, 1, tableName.data(), int(tableName.size()), SQLITE_STATIC);
    }
    if (rc == SQLITE_OK) {
        rc = sqlite3_bind_blob(s, 2, serialized.data(), int(serialized.size()), SQLITE_STATIC);
    }
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(s);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(s);
    return rc;
}

int RegisterTextCollation(sqlite3* db) {
    return sqlite3_create_collation_v2(db, kCollation, SQLITE_UTF8, nullptr, CompareForSqlite,
                                       nullptr);
}

}  // namespace zipdb::fileformat
