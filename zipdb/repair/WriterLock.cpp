#include "zipdb/repair/WriterLock.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/FileError.h"
#include "zipdb/repair/FileHeader.h"
#include "zipdb/repair/WorkingCopy.h"

namespace zipdb::repair {

namespace fs = std::filesystem;

namespace {

// As long as qrx waits for a busy file (its busy timeout), in steps.
constexpr int kWaitSteps = 80;
constexpr int kWaitStepMs = 25;

EngineError Busy(const fs::path& file) {
    return EngineError(file.string() +
                           ": the file is in use by another program; nothing was "
                           "changed (try again when it has finished)",
                       ErrorKind::Busy);
}

EngineError Failed(const fs::path& file, int rc) {
    return EngineError(file.string() + ": cannot lock the file (" + sqlite3_errstr(rc) + ")",
                       (rc & 0xFF) == SQLITE_BUSY ? ErrorKind::Busy : ErrorKind::Other);
}

}  // namespace

WriterLock::WriterLock(const fs::path& file) : file_(file) {
    RequireEngineFile(file);
    fd_ = base::UniqueFd(open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat open {
    }, named{};
    if (!fd_ || fstat(fd_.Get(), &open) != 0) {
        throw EngineError(file.string() + ": " + std::strerror(errno));
    }
    try {
        db_.Open(file, "", AsFound());
    } catch (const SqlError& e) {
        throw EngineError(file.string() + ": " + e.what(), e.Kind());
    }
    // SQLite opened the file the handle holds (a file swapped meanwhile is refused).
    if (lstat(file.c_str(), &named) != 0 || named.st_dev != open.st_dev ||
        named.st_ino != open.st_ino || !S_ISREG(open.st_mode)) {
        throw EngineError(file.string() + ": the file was replaced while it was opened");
    }
    readOnly_ = sqlite3_db_readonly(db_.Handle(), "main") == 1;
    const int rc = sqlite3_file_control(db_.Handle(), "main", SQLITE_FCNTL_FILE_POINTER, &handle_);
    if (rc != SQLITE_OK || !handle_ || !handle_->pMethods) throw Failed(file, rc);
    Lock();
}

WriterLock::~WriterLock() {
    if (handle_ && handle_->pMethods && !db_.SqliteInTransaction()) {
        handle_->pMethods->xUnlock(handle_, SQLITE_LOCK_NONE);
    }
}

void WriterLock::Lock() {
    const sqlite3_io_methods& io = *handle_->pMethods;
    for (int step = 0;; ++step) {
        int rc = io.xLock(handle_, SQLITE_LOCK_SHARED);
        if (rc == SQLITE_OK) {
            // A journal is hot when it is there and nobody holds the reserved lock, in that
            // order: a live writer holds the reserved lock for as long as its journal exists
            // (it cannot commit and remove it while this shared lock is held), but it may
            // take the lock and make its journal between a look at the lock and one at the
            // journal. Asked the other way round, such a journal passed for hot, and the
            // writer's transaction was rolled back on a copy and its journal removed while
            // it went on to commit into the file being replaced.
            const bool journal = HasJournal(file_);
            int reserved = 0;
            io.xCheckReservedLock(handle_, &reserved);
            // Nobody writes a hot journal: the shared lock alone keeps every writer out, as
            // each would first have to roll it back. A file that cannot be written (its
            // permissions) gets the shared lock only, which keeps others from committing.
            hotJournal_ = journal && !reserved;
            if (hotJournal_ || readOnly_) return;
            rc = io.xLock(handle_, SQLITE_LOCK_RESERVED);
            if (rc == SQLITE_OK) return;
            io.xUnlock(handle_, SQLITE_LOCK_NONE);
        }
        if ((rc & 0xFF) != SQLITE_BUSY) throw Failed(file_, rc);
        if (step == kWaitSteps) throw Busy(file_);
        sqlite3_sleep(kWaitStepMs);
    }
}

mode_t WriterLock::Mode() const {
    struct stat st {};
    fstat(fd_.Get(), &st);
    return st.st_mode & 0777;
}

std::uintmax_t WriterLock::Size() const {
    struct stat st {};
    fstat(fd_.Get(), &st);
    return std::uintmax_t(st.st_size);
}

void WriterLock::CopyInto(int fd, const fs::path& to) const {
    if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) {
        throw EngineError(to.string() + ": " + std::strerror(errno));
    }
    char buffer[1 << 16];
    for (off_t at = 0;;) {
        const ssize_t n = pread(fd_.Get(), buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw EngineError(file_.string() + ": " + std::strerror(errno));
        if (n == 0) return;
        at += n;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(fd, buffer + done, std::size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) throw EngineError(to.string() + ": " + std::strerror(errno));
            done += w;
        }
    }
}

void WriterLock::RollBackJournal() {
    if (!hotJournal_) return;
    sqlite3_busy_timeout(db_.Handle(), kWaitSteps * kWaitStepMs);
    try {
        // SQLite rolls the journal back as it locks; the transaction, never written in,
        // keeps the file reserved until the lock ends.
        db_.Exec("BEGIN IMMEDIATE");
        hotJournal_ = false;
        return;
    } catch (const SqlError& e) {
        if (e.Kind() == ErrorKind::Busy) throw Busy(file_);
    }
    // SQLite gave the lock up with its failure: taken again, the journal removed under it.
    Lock();
    if (hotJournal_) {
        RemoveEntry(JournalOf(file_));
        hotJournal_ = false;
        if (readOnly_) return;
        for (int step = 0;; ++step) {
            const int rc = handle_->pMethods->xLock(handle_, SQLITE_LOCK_RESERVED);
            if (rc == SQLITE_OK) return;
            if ((rc & 0xFF) != SQLITE_BUSY) throw Failed(file_, rc);
            if (step == kWaitSteps) throw Busy(file_);
            sqlite3_sleep(kWaitStepMs);
        }
    }
}

}  // namespace zipdb::repair
