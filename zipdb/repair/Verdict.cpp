#include "zipdb/repair/Verdict.h"

#include <optional>

#include "base/FileError.h"
#include "base/SafeText.h"
#include "zipdb/FileFormat.h"
#include "zipdb/Layout.h"
#include "zipdb/repair/FileHeader.h"
#include "zipdb/repair/Sqlite.h"
#include "zipdb/repair/WorkingCopy.h"

namespace zipdb::repair {

namespace {

constexpr std::size_t kMaxProblems = 5;

void AddProblem(std::vector<std::string>& problems, std::string_view problem) {
    if (problems.size() < kMaxProblems) problems.push_back(base::SafeText(problem));
}

// The table's name from the layout record; empty when it cannot be read.
std::string TableNameOf(sqlite3* db) {
    try {
        Stmt s = Prepare(
            db, std::string("SELECT table_name FROM ") + fileformat::kLayoutTable + " NOT INDEXED");
        if (Step(db, s.get())) return ColumnText(s.get(), 0);
    } catch (const SqlError&) {
    }
    return {};
}

// CHECK-CALL: the structural part of the verdict. It stays the check these tools have
// always made (one table, its layout record, its columns) until the engine's structural
// check of header, schema, layout record and indexes is there; that one call replaces it.
std::vector<std::string> StructuralProblems(sqlite3* db) {
    std::vector<std::string> problems;
    try {
        std::vector<std::string> tables;
        Stmt schema = Prepare(db, "SELECT name FROM sqlite_schema WHERE type = 'table'");
        while (Step(db, schema.get())) {
            const std::string name = ColumnText(schema.get(), 0);
            if (name.rfind("sqlite_", 0) != 0 && name != fileformat::kLayoutTable) {
                tables.push_back(name);
            }
        }
        if (tables.size() != 1) {
            AddProblem(problems, "the file holds " + std::to_string(tables.size()) +
                                     " tables instead of one");
            return problems;
        }
        Stmt record =
            Prepare(db, std::string("SELECT table_name, layout FROM ") + fileformat::kLayoutTable);
        if (!Step(db, record.get())) {
            AddProblem(problems, "the layout record is missing");
            return problems;
        }
        if (ColumnText(record.get(), 0) != tables.front()) {
            AddProblem(problems, "the layout record names another table");
            return problems;
        }
        const std::string bytes = ColumnText(record.get(), 1);
        const Layout layout = Layout::Parse(bytes);
        Stmt columns = Prepare(db, "PRAGMA table_xinfo(" + QuoteName(tables.front()) + ")");
        std::vector<std::string> names;
        while (Step(db, columns.get())) names.push_back(ColumnText(columns.get(), 1));
        bool match = names.size() == layout.ColumnCount() + 1 && names[0] == fileformat::kRowColumn;
        for (std::size_t i = 0; match && i < layout.ColumnCount(); ++i) {
            match = names[i + 1] == layout.Columns()[i].name;
        }
        if (!match) AddProblem(problems, "the table's columns differ from its layout");
    } catch (const EngineError& e) {  // SQLite's, or a layout record that does not parse
        AddProblem(problems, e.what());
    }
    return problems;
}

// SQLite reads every page: one result may hold several problems, one a line, under the
// heading "*** in database main ***".
void IntegrityProblems(sqlite3* db, CheckDepth depth, std::vector<std::string>& problems) {
    try {
        const char* pragma = depth == CheckDepth::EveryPage ? "quick_check" : "integrity_check";
        Stmt check =
            Prepare(db, std::string("PRAGMA ") + pragma + "(" + std::to_string(kMaxProblems) + ")");
        bool ok = true;
        while (Step(db, check.get())) {
            const std::string text = ColumnText(check.get(), 0);
            if (text == "ok") continue;
            ok = false;
            std::size_t start = 0;
            while (start < text.size()) {
                const std::size_t end = std::min(text.find('\n', start), text.size());
                const std::string line = text.substr(start, end - start);
                if (!line.empty() && line.rfind("***", 0) != 0) AddProblem(problems, line);
                start = end + 1;
            }
        }
        if (!ok && problems.empty()) AddProblem(problems, "integrity check failed");
    } catch (const SqlError& e) {
        AddProblem(problems, e.what());
    }
}

}  // namespace

CheckReport CheckDatabase(const std::filesystem::path& file, CheckDepth depth) {
    RequireEngineFile(file);
    CheckReport report;
    try {
        RemoveStaleWorkFiles(file);
        std::optional<WorkingCopy> copy;
        if (HasJournal(file)) copy.emplace(file, false);
        Db db;
        try {
            db = OpenDb(copy ? copy->Path() : file, true);
        } catch (const SqlError& e) {
            AddProblem(report.problems, e.what());
            return report;
        }
        report.tableName = base::SafeText(TableNameOf(db.get()));
        report.problems = StructuralProblems(db.get());
        IntegrityProblems(db.get(), depth, report.problems);
    } catch (const base::FileError& e) {
        throw EngineError(e.what());
    }
    return report;
}

}  // namespace zipdb::repair
