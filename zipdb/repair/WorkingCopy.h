#pragma once
// What the repair tools read instead of the file itself: a private copy, so that nothing
// they do to read a damaged file can change it. The copy is a hidden temporary file beside
// the file, named as base::AtomicFile names them; a run that is killed leaves it behind,
// and the next run removes it (RemoveStaleWorkFiles).
//
// A journal beside the file (a hot journal: a program was killed during a write) is copied
// too and rolled back on the copy, so the copy holds what the file held before that write.
// The file and its journal stay exactly as they are until a backup of both exists.

#include <filesystem>

#include "base/AtomicFile.h"

namespace zipdb::repair {

class WriterLock;

// SQLite's rollback journal of a database file: its name with "-journal".
std::filesystem::path JournalOf(const std::filesystem::path& file);
bool HasJournal(const std::filesystem::path& file);  // a regular file, not empty

// Removes the entry `path` of the folder when it is a regular file or a symbolic link
// (never what a link points to). Throws EngineError.
void RemoveEntry(const std::filesystem::path& path);

// Removes the hidden temporary files (and their journals) that a killed run of the tools
// left beside `file`, for the file and for its journal: only files of that pattern, only
// regular files.
void RemoveStaleWorkFiles(const std::filesystem::path& file);

// Writes the content of the regular file `from` (never through a link) into the open file
// `fd` from its start. Throws EngineError naming `from` or `to`.
void CopyFileInto(const std::filesystem::path& from, int fd, const std::filesystem::path& to);

class WorkingCopy {
public:
    // Copies the locked file and its hot journal. With `repairHeader` the copy's header is
    // made readable first (RepairHeader), so that even a damaged header lets the journal
    // be rolled back. Throws EngineError; nothing is left behind then.
    WorkingCopy(const WriterLock& lock, bool repairHeader);
    ~WorkingCopy();  // removes the copy and what is left of its journal
    WorkingCopy(const WorkingCopy&) = delete;
    WorkingCopy& operator=(const WorkingCopy&) = delete;

    const std::filesystem::path& Path() const { return copy_.TemporaryPath(); }
    bool HadJournal() const { return hadJournal_; }

private:
    base::AtomicFile copy_;  // never committed: only its temporary file is used
    bool hadJournal_ = false;
};

}  // namespace zipdb::repair
