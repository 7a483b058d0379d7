#pragma once
// Writing a file so that it is never seen half-written: the content goes to a hidden
// temporary file beside the target, which is synced and renamed over the target only by
// Commit. Until then the old file stays exactly as it was; a failure or a kill leaves at
// most the temporary file, named ".<target name>.tmp-XXXXXX" so that the program that
// writes the target can recognise and remove it (RemoveStaleTemporaries).

#include <filesystem>
#include <string>
#include <string_view>

namespace base {

class AtomicFile {
public:
    // Creates the temporary file. The new file will get the permissions of the file it
    // replaces, or what the umask allows for a new one. Throws FileError.
    explicit AtomicFile(std::filesystem::path target);
    ~AtomicFile();  // removes the temporary file unless committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    const std::filesystem::path& Target() const { return target_; }
    const std::filesystem::path& TemporaryPath() const { return temporary_; }
    int Fd() const { return fd_; }

    void Write(std::string_view data);  // throws FileError (a full disk: ENOSPC)
    // Syncs, closes and renames the temporary file over the target, then syncs the folder.
    // Throws FileError; the target is then unchanged and the temporary file removed.
    void Commit();

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    bool committed_ = false;
};

// Writes `content` as the whole new content of `target` through an AtomicFile.
void WriteFileAtomically(const std::filesystem::path& target, std::string_view content);

// Removes the temporary files an AtomicFile for `target` left behind in a run that was
// killed, and the "-journal" files SQLite kept beside them when it wrote one (only files
// of that pattern, only regular files). Errors are ignored.
void RemoveStaleTemporaries(const std::filesystem::path& target);

}  // namespace base
