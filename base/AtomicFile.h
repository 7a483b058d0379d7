#pragma once
// Writing a file so that it is never seen half-written: the content goes to a hidden
// temporary file beside the target, which is synced and renamed over the target only by
// Commit. Until then the old file stays exactly as it was; a failure or a kill leaves at
// most the temporary file, named ".<target name>.tmp-XXXXXX" so that the program that
// writes the target can recognise and remove it (RemoveStaleTemporaries). While an
// AtomicFile lives its temporary file is locked (flock), which tells it from one that a
// killed run left behind: only a temporary file no live program holds is stale.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace base {

class AtomicFile {
public:
    // Whether another live AtomicFile for the same target may exist at the same time.
    enum class Writers { Many, One };

    // Creates the temporary file, exclusively, readable and writable by its owner only.
    // The new file will get the permissions of the regular file it replaces, or what the
    // umask allows for a new one (SetMode sets them instead). With Writers::One, a live
    // temporary file of another program for the same target is refused: FileError with
    // EBUSY, and nothing is created. Throws FileError.
    explicit AtomicFile(std::filesystem::path target, Writers writers = Writers::Many);
    ~AtomicFile();  // removes the temporary file unless committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    const std::filesystem::path& Target() const { return target_; }
    const std::filesystem::path& TemporaryPath() const { return temporary_; }
    int Fd() const { return fd_; }

    void Write(std::string_view data);  // throws FileError (a full disk: ENOSPC)
    // The permissions the new file gets, set on the open file before it is renamed.
    void SetMode(mode_t mode) { mode_ = mode & 0777; }
    // Sets the permissions, syncs and renames the temporary file over the target, then
    // closes it and syncs the folder. Nothing acts on a path after the rename. Throws
    // FileError; the target is then unchanged and the temporary file removed.
    void Commit();

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    std::optional<mode_t> mode_;
    bool committed_ = false;
};

// Writes `content` as the whole new content of `target` through an AtomicFile.
void WriteFileAtomically(const std::filesystem::path& target, std::string_view content);

// Removes the temporary files an AtomicFile for `target` left behind in a run that was
// killed, and the "-journal" files SQLite kept beside them when it wrote one (only files
// of that pattern, only regular files, never one a live program holds, nor the journal of
// one). Errors are ignored.
void RemoveStaleTemporaries(const std::filesystem::path& target);

}  // namespace base
