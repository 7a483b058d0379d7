#pragma once
// How a rebuilt or compacted file takes the place of a database file, the old content kept
// as the backup.

#include <filesystem>

#include "base/AtomicFile.h"

namespace zipdb::repair {

class WriterLock;

// Throws EngineError when `backup` names `file` itself.
void RequireDistinct(const std::filesystem::path& file, const std::filesystem::path& backup);

// Puts the finished content of `replacement` (an AtomicFile for the locked file) in place
// of the file, which stays locked throughout:
//   1. the file's bytes become `backup`, and a hot journal beside the file the backup's
//      journal, each written through a temporary file created for it with the file's
//      permissions (an old journal of the backup that would belong to no backup any more is
//      removed first);
//   2. now that the backup holds it, the journal beside the file is rolled back into the
//      file by SQLite, which removes it (or, when SQLite cannot, removed): it belongs to
//      the old content, and rolled back into the new one it would destroy it;
//   3. `replacement` gets the file's permissions and is renamed over the file.
// Nothing acts on a path after a rename.
// Killed at any moment, the folder holds the old file (with its journal, or rolled back)
// or the new one, and once step 1 is done the whole backup. Throws EngineError; when step
// 1 fails the file is unchanged.
void ReplaceKeepingBackup(WriterLock& lock, const std::filesystem::path& backup,
                          base::AtomicFile& replacement);

}  // namespace zipdb::repair
