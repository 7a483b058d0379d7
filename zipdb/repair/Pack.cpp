#include "zipdb/repair/Pack.h"

#include <sqlite3.h>

#include <optional>

#include "base/AtomicFile.h"
#include "base/FileError.h"
#include "zipdb/Engine.h"
#include "zipdb/repair/Replacement.h"
#include "zipdb/repair/Sqlite.h"
#include "zipdb/repair/Verdict.h"
#include "zipdb/repair/WorkingCopy.h"
#include "zipdb/repair/WriterLock.h"

namespace zipdb::repair {

namespace fs = std::filesystem;

PackReport PackDatabase(const fs::path& file, const fs::path& backup) {
    // Held from the check to the rename: a write committed meanwhile would be lost.
    WriterLock lock(file);
    const CheckReport check = CheckDatabase(lock);
    if (!check.Sound()) {
        throw EngineError(file.string() + " is damaged (" + check.problems.front() +
                              "); repair it with isamrepr first",
                          ErrorKind::Damaged);
    }
    RequireDistinct(file, backup);
    try {
        RemoveStaleWorkFiles(backup);
        PackReport report;
        report.sizeBefore = lock.Size();
        // A hot journal beside the file is rolled back on a copy, which is then compacted.
        std::optional<WorkingCopy> copy;
        if (lock.HotJournal()) copy.emplace(lock, false);
        base::AtomicFile packed(file);
        {
            Db db = OpenDb(copy ? copy->Path() : file, true);
            Statement vacuum = Prepare(db.get(), "VACUUM INTO ?1");
            const std::string into = SqlitePath(packed.TemporaryPath());
            sqlite3_bind_text(vacuum.get(), 1, into.c_str(), int(into.size()), SQLITE_TRANSIENT);
            while (Step(db.get(), vacuum.get())) {
            }
        }
        report.sizeAfter = fs::file_size(packed.TemporaryPath());
        ReplaceKeepingBackup(lock, backup, packed);
        return report;
    } catch (const base::FileError& e) {
        throw EngineError(e.what());
    }
}

}  // namespace zipdb::repair
