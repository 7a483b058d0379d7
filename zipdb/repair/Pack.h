#pragma once
// Compacting a sound database file, for the program isampack: the file is rewritten
// without the room its deleted rows left, the old content kept as the backup.

#include <cstdint>
#include <filesystem>

namespace zipdb::repair {

struct PackReport {
    std::uintmax_t sizeBefore = 0;
    std::uintmax_t sizeAfter = 0;
};

// Checks the file (CheckDatabase); a damaged one is refused with EngineError and left
// alone, as is a file that is not an engine database (NotEngineDatabase). Otherwise the
// compacted file is written beside it as a hidden temporary file, the file as it was is
// kept as `backup` (with its journal), and the compacted one is renamed into its place.
// The file is locked against other writers from the check to the rename (WriterLock).
PackReport PackDatabase(const std::filesystem::path& file, const std::filesystem::path& backup);

}  // namespace zipdb::repair
