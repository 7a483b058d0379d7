#pragma once
// Holding a database file against every other writer while the repair tools check it,
// copy it and put a new file in its place, so that no write another program commits
// meanwhile is lost with the old file. The lock is SQLite's own: qrx and the sqlite3 shell
// find the file busy, wait a moment as they do for each other, and say so. A program that
// had the old file open and writes after the new one took its place is refused by SQLite
// (the file was moved), so its write fails instead of going into the replaced file.
//
// The lock is taken on SQLite's handle of the file without SQLite reading it, so a hot
// journal beside it (a program was killed during a write) stays as it is until the backup
// holds it. While such a journal is there other programs can neither read nor write the
// file (they would have to roll it back, which the lock forbids), and RollBackJournal rolls
// it back under the lock. Otherwise other programs may read the file, and none may write.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>

#include "base/RegularFile.h"
#include "zipdb/Connection.h"

struct sqlite3_file;

namespace zipdb::repair {

class WriterLock {
public:
    // Makes sure the file can be a database file of the engine (RequireEngineFile: a
    // regular file, not a link) and locks it, waiting as qrx does when another program is
    // writing it. Throws what RequireEngineFile throws, and EngineError (Busy: "the file
    // is in use by another program") when the file stays busy.
    explicit WriterLock(const std::filesystem::path& file);
    ~WriterLock();
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

    const std::filesystem::path& File() const { return file_; }
    mode_t Mode() const;  // the file's permissions
    std::uintmax_t Size() const;
    // A journal beside the file that no program is writing: the file holds a write cut off.
    bool HotJournal() const { return hotJournal_; }

    // Writes the file's bytes into the open file `fd` from its start. Read through the
    // lock's own handle: opening and closing the file again would drop the lock.
    void CopyInto(int fd, const std::filesystem::path& to) const;

    // With a hot journal: SQLite rolls it back into the file and removes it, and the file
    // is held as without one. When SQLite cannot (a damaged file or journal) the journal
    // is removed instead. Throws EngineError (Busy) when readers keep the file.
    void RollBackJournal();

private:
    void Lock();  // SHARED, then RESERVED unless a hot journal is there

    std::filesystem::path file_;
    base::UniqueFd fd_;  // open to the end: closing a handle of the file drops its locks
    Connection db_;
    sqlite3_file* handle_ = nullptr;
    bool readOnly_ = false;
    bool hotJournal_ = false;
};

}  // namespace zipdb::repair
