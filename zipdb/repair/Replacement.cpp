/*
 * Moves a finished file over a locked database once the old bytes, and a hot journal with them,
 * are committed under the backup's name.
 */
#include "zipdb/repair/Replacement.h"

#include <sys/stat.h>

#include "base/FileError.h"
#include "zipdb/Engine.h"
#include "zipdb/repair/WorkingCopy.h"
#include "zipdb/repair/WriterLock.h"

namespace zipdb::repair {

namespace fs = std::filesystem;

void RequireDistinct(const fs::path& file, const fs::path& backup) {
    std::error_code ec;
    // A backup that does not exist yet counts as distinct, and so does one whose check fails; a
    // link that leads to the file counts as the file.
    if (fs::exists(backup, ec) && fs::equivalent(file, backup, ec)) {
        throw EngineError("the backup " + backup.string() + " is the database file itself");
    }
}

void ReplaceKeepingBackup(WriterLock& lock, const fs::path& backup, base::AtomicFile& replacement) {
    const fs::path& file = lock.File();
    const mode_t mode = lock.Mode();
    try {
        const bool journal = lock.HotJournal();
        RemoveEntry(JournalOf(backup));
        {
            base::AtomicFile copy(backup);
            copy.SetMode(mode);  // the backup of a private file stays private
            lock.CopyInto(copy.Fd(), copy.TemporaryPath());
            copy.Commit();
        }
        if (journal) {
            base::AtomicFile copy(JournalOf(backup));
            copy.SetMode(mode);
            CopyFileInto(JournalOf(file), copy.Fd(), copy.TemporaryPath());
            copy.Commit();
            // Only after both copies are committed: the rollback changes the file's bytes, and the
            // backup needs them as they were to match its own journal.
            lock.RollBackJournal();
        }
        RemoveEntry(JournalOf(file));
        replacement.SetMode(mode);
        replacement.Commit();
    } catch (const base::FileError& e) {
        throw EngineError(e.what());
    }
}

}  // namespace zipdb::repair
