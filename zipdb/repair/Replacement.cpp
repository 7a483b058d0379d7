#include "zipdb/repair/Replacement.h"

#include <sys/stat.h>

#include "base/FileError.h"
#include "zipdb/Engine.h"
#include "zipdb/repair/WorkingCopy.h"

namespace zipdb::repair {

namespace fs = std::filesystem;

namespace {

// A copy of `from` written through a temporary file beside `to`, with the permissions of
// `modeOf` (the backup of a private file stays private).
void CopyThroughTemporary(const fs::path& from, const fs::path& to, const fs::path& modeOf) {
    base::AtomicFile copy(to);
    CopyFileInto(from, copy.Fd(), copy.TemporaryPath());
    copy.Commit();
    struct stat st {};
    if (stat(modeOf.c_str(), &st) == 0) chmod(to.c_str(), st.st_mode & 0777);
}

void Remove(const fs::path& path) {
    std::error_code ec;
    if (fs::is_regular_file(fs::symlink_status(path, ec)) && !fs::remove(path, ec)) {
        throw EngineError(path.string() + ": " + ec.message());
    }
}

}  // namespace

void RequireDistinct(const fs::path& file, const fs::path& backup) {
    std::error_code ec;
    if (fs::exists(backup, ec) && fs::equivalent(file, backup, ec)) {
        throw EngineError("the backup " + backup.string() + " is the database file itself");
    }
}

void ReplaceKeepingBackup(const fs::path& file, const fs::path& backup,
                          base::AtomicFile& replacement) {
    try {
        const bool journal = HasJournal(file);
        Remove(JournalOf(backup));
        CopyThroughTemporary(file, backup, file);
        if (journal) CopyThroughTemporary(JournalOf(file), JournalOf(backup), file);
        if (journal) RollBackJournal(file);
        Remove(JournalOf(file));
        replacement.Commit();
    } catch (const base::FileError& e) {
        throw EngineError(e.what());
    }
}

}  // namespace zipdb::repair
