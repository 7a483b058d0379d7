#include "zipdb/repair/Verdict.h"

#include <optional>

#include "base/FileError.h"
#include "base/SafeText.h"
#include "zipdb/Check.h"
#include "zipdb/Connection.h"
#include "zipdb/Coordinates.h"
#include "zipdb/repair/FileHeader.h"
#include "zipdb/repair/WorkingCopy.h"
#include "zipdb/repair/WriterLock.h"

namespace zipdb::repair {

namespace {

constexpr std::size_t kMaxProblems = 5;

// Problems past the fifth are dropped, so a full list may stand for more damage than it shows.
void AddProblem(std::vector<std::string>& problems, std::string_view problem) {
    if (problems.size() < kMaxProblems) problems.push_back(base::SafeText(problem));
}

// SQLite reads every page: one result may hold several problems, one a line, under the
// heading "*** in database main ***".
void IntegrityProblems(Connection& db, CheckDepth depth, std::vector<std::string>& problems) {
    try {
        const char* pragma = depth == CheckDepth::EveryPage ? "quick_check" : "integrity_check";
        Statement check =
            db.Prepare(std::string("PRAGMA ") + pragma + "(" + std::to_string(kMaxProblems) + ")");
        bool ok = true;
        while (db.Step(check.get())) {
            const std::string text = ColumnText(check.get(), 0);
            if (text == "ok") continue;
            ok = false;
            std::size_t start = 0;
            // With the heading first, find gives 24, the heading is skipped and start becomes 25.
            // The last line has no newline, so end is the text's size and start passes it, which
            // ends the loop.
            while (start < text.size()) {
                const std::size_t end = std::min(text.find('\n', start), text.size());
                const std::string line = text.substr(start, end - start);
                if (!line.empty() && line.rfind("***", 0) != 0) AddProblem(problems, line);
                start = end + 1;
            }
        }
        // A result that held nothing but a heading still counts as damage; without this entry the
        // report would read as sound.
        if (!ok && problems.empty()) AddProblem(problems, "integrity check failed");
    } catch (const SqlError& e) {
        // A lock held elsewhere says nothing about damage, so only other errors become problems.
        if (e.Kind() == ErrorKind::Busy) throw;
        AddProblem(problems, e.what());
    }
}

}  // namespace

CheckReport CheckDatabase(const WriterLock& lock, CheckDepth depth) {
    const std::filesystem::path& file = lock.File();
    CheckReport report;
    try {
        RemoveStaleWorkFiles(file);
        std::optional<WorkingCopy> copy;
        // The copy outlives the connection declared after it, so SQLite has closed it before it is
        // removed. Its header is left unrepaired, so that the check judges it as it was found.
        if (lock.HotJournal()) copy.emplace(lock, false);
        Connection db(true);
        try {
            db.Open(copy ? copy->Path() : file, "", AsFound());
        } catch (const SqlError& e) {
            if (e.Kind() == ErrorKind::Busy) throw;
            AddProblem(report.problems, e.what());
            return report;
        }
        // Header, schema, layout record and indexes: the check qrx makes at every start.
        const StructureReport structure = RequireEngineDatabase(db, file);
        report.tableName = base::SafeText(structure.tableName);
        for (const std::string& problem : structure.problems) AddProblem(report.problems, problem);
        IntegrityProblems(db, depth, report.problems);
        // The packed coordinates' runs, which SQLite reads as any bytes.
        if (report.problems.empty())
            if (const std::optional<std::string> run = DamagedCoordinateRun(db))
                AddProblem(report.problems, *run);
    } catch (const base::FileError& e) {
        throw EngineError(e.what());
    } catch (const SqlError& e) {
        if (e.Kind() != ErrorKind::Busy) throw;
        throw EngineError(file.string() + ": the file is in use by another program", e.Kind());
    }
    return report;
}

CheckReport CheckDatabase(const std::filesystem::path& file, CheckDepth depth) {
    const WriterLock lock(file);
    return CheckDatabase(lock, depth);
}

StructureReport RequireEngineDatabase(Connection& db, const std::filesystem::path& file) {
    StructureReport structure = CheckStructure(db.Handle());
    if (structure.kind != FileKind::Engine) {
        throw NotEngineDatabase(file.string() + ": not a database file of the table engine (" +
                                (structure.kind == FileKind::Empty ? "an empty SQLite database"
                                                                   : structure.problems.front()) +
                                ")");
    }
    return structure;
}

}  // namespace zipdb::repair
