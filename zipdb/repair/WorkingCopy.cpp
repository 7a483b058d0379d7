/*
 * Builds a private copy of a locked database file, along with helpers for journals and leftover
 * files. The constructor copies the bytes, makes the header readable if asked, puts a hot journal
 * beside the copy and lets SQLite roll it back there. That order matters: SQLite needs both a
 * readable header and the journal in place when it opens the copy.
 */
#include "zipdb/repair/WorkingCopy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/FileError.h"
#include "base/RegularFile.h"
#include "zipdb/Connection.h"
#include "zipdb/Engine.h"
#include "zipdb/repair/FileHeader.h"
#include "zipdb/repair/WriterLock.h"

namespace zipdb::repair {

namespace fs = std::filesystem;

fs::path JournalOf(const fs::path& file) { return fs::path(file.string() + "-journal"); }

bool HasJournal(const fs::path& file) {
    std::error_code ec;
    const fs::path journal = JournalOf(file);
    // A link is not followed and so is no journal. On failure file_size returns the largest value,
    // which passes the comparison, so ec has to be looked at last.
    return fs::is_regular_file(fs::symlink_status(journal, ec)) && fs::file_size(journal, ec) > 0 &&
           !ec;
}

void RemoveEntry(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    // A missing entry is neither kind, so it passes without an error.
    if ((fs::is_regular_file(status) || fs::is_symlink(status)) && !fs::remove(path, ec)) {
        throw EngineError(path.string() + ": " + ec.message());
    }
}

void RemoveStaleWorkFiles(const fs::path& file) {
    base::RemoveStaleTemporaries(file);
    base::RemoveStaleTemporaries(JournalOf(file));
}

void CopyFileInto(const fs::path& from, int fd, const fs::path& to) {
    base::UniqueFd in;
    try {
        in = base::OpenRegularFile(from);
    } catch (const base::FileError& e) {
        throw EngineError(e.what());
    }
    if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) {
        throw EngineError(to.string() + ": " + std::strerror(errno));
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = read(in.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw EngineError(from.string() + ": " + std::strerror(errno));
        if (n == 0) return;
        // One write may take less than asked: if it takes 40000 of 65536 bytes, the next pass
        // sends the other 25536.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(fd, buffer + done, std::size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) throw EngineError(to.string() + ": " + std::strerror(errno));
            done += w;
        }
    }
}

namespace {

// Copies a journal to the place SQLite looks for the copy's journal.
void CopyJournal(const fs::path& journal, const fs::path& copyJournal) {
    // O_EXCL refuses a name that already exists, a link included, so nothing there is overwritten.
    base::UniqueFd out(open(copyJournal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!out) throw EngineError(copyJournal.string() + ": " + std::strerror(errno));
    CopyFileInto(journal, out.Get(), copyJournal);
}

}  // namespace

WorkingCopy::WorkingCopy(const WriterLock& lock, bool repairHeader) : copy_(lock.File()) {
    try {
        // Copied through the lock's handle, since CopyFileInto would open and close the file and
        // so drop the lock.
        lock.CopyInto(copy_.Fd(), copy_.TemporaryPath());
        if (repairHeader) RepairHeader(Path());
        if (lock.HotJournal()) {
            hadJournal_ = true;
            CopyJournal(JournalOf(lock.File()), JournalOf(Path()));
            // SQLite rolls the copy's journal back as it locks; a damaged journal leaves
            // the copy as it is.
            try {
                Connection db;
                db.Open(Path(), "", AsFound());
                db.Exec("BEGIN IMMEDIATE; ROLLBACK");
            } catch (const SqlError&) {
            }
        }
    } catch (const base::FileError& e) {
        // The destructor does not run when the constructor throws, so the copied journal is
        // removed here.
        std::error_code ec;
        fs::remove(JournalOf(Path()), ec);
        throw EngineError(e.what());
    } catch (...) {
        std::error_code ec;
        fs::remove(JournalOf(Path()), ec);
        throw;
    }
}

WorkingCopy::~WorkingCopy() {
    std::error_code ec;
    fs::remove(JournalOf(Path()), ec);
}

}  // namespace zipdb::repair
