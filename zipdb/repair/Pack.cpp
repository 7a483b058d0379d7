#include "zipdb/repair/Pack.h"

#include <optional>

#include "base/AtomicFile.h"
#include "base/FileError.h"
#include "zipdb/Connection.h"
#include "zipdb/Engine.h"
#include "zipdb/repair/Replacement.h"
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
            Connection db(true);
            db.Open(copy ? copy->Path() : file, "", AsFound());
            Statement vacuum = db.Prepare("VACUUM INTO ?1");
            BindText(vacuum.get(), 1, SqliteName(packed.TemporaryPath(), true));
            while (db.Step(vacuum.get())) {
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
