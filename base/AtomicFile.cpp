#include "base/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "base/FileError.h"
#include "base/RegularFile.h"

namespace base {

namespace fs = std::filesystem;

namespace {

fs::path FolderOf(const fs::path& target) {
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

std::string Prefix(const fs::path& target) { return "." + target.filename().string() + ".tmp-"; }

[[noreturn]] void Throw(const fs::path& path, int error, std::string_view doing) {
    throw FileError(path, error,
                    path.string() + ": " + std::string(doing) + ": " + std::strerror(error));
}

// The replaced file keeps its permissions (only a regular file's: never those of what a
// link points to); a new one gets what the umask allows.
mode_t NewFileMode(const fs::path& target) {
    struct stat st {};
    if (lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 0777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Whether the open file `fd` is still the file named `path`.
bool StillNamed(int fd, const fs::path& path) {
    struct stat open {
    }, named{};
    return fstat(fd, &open) == 0 && lstat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// A regular file at `path`, opened without following a link and without blocking.
UniqueFd OpenExisting(const fs::path& path) {
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (fd && (fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))) return UniqueFd();
    return fd;
}

// Whether a live program holds the temporary file at `path` (its AtomicFile's lock).
bool Held(int fd) { return flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK; }

enum class Kind { None, Temporary, Journal };

// Whether `name` is a temporary file of the target with the prefix, or SQLite's journal
// of one (mkostemp's six characters follow the prefix; SQLite names the journal of a
// temporary database file it writes after it).
Kind KindOf(const std::string& name, const std::string& prefix) {
    constexpr std::string_view Journal = "-journal";
    if (name.compare(0, prefix.size(), prefix) != 0) return Kind::None;
    if (name.size() == prefix.size() + 6) return Kind::Temporary;
    if (name.size() == prefix.size() + 6 + Journal.size() &&
        name.compare(name.size() - Journal.size(), Journal.size(), Journal) == 0) {
        return Kind::Journal;
    }
    return Kind::None;
}

bool LiveTemporaryExists(const fs::path& target) {
    const std::string prefix = Prefix(target);
    std::error_code ec;
    for (fs::directory_iterator it(FolderOf(target), ec), end; !ec && it != end; it.increment(ec)) {
        if (KindOf(it->path().filename().string(), prefix) != Kind::Temporary) continue;
        const UniqueFd fd = OpenExisting(it->path());
        if (fd && Held(fd.Get())) return true;
    }
    return false;
}

}  // namespace

AtomicFile::AtomicFile(fs::path target, Writers writers) : target_(std::move(target)) {
    // Two programs that each must be the only writer look for each other's temporary file
    // and create their own one at a time, under a lock on the folder.
    UniqueFd folder;
    if (writers == Writers::One) {
        folder = UniqueFd(open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder) flock(folder.Get(), LOCK_EX);
        if (LiveTemporaryExists(target_)) Throw(target_, EBUSY, "another program is writing it");
    }
    // Between its creation and its lock another program may take the new file for stale
    // and remove it; then a new one is made.
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string name = (FolderOf(target_) / (Prefix(target_) + "XXXXXX")).string();
        const int fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0 && (errno == EACCES || errno == EROFS)) {
            Throw(target_, errno,
                  "cannot create a temporary file beside it (the folder cannot be written)");
        }
        if (fd < 0) Throw(target_, errno, "cannot create a temporary file beside it");
        while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        if (StillNamed(fd, name)) {
            fd_ = fd;
            temporary_ = name;
            return;
        }
        close(fd);
    }
    Throw(target_, EAGAIN, "cannot create a temporary file beside it");
}

AtomicFile::~AtomicFile() {
    if (!committed_ && !temporary_.empty()) unlink(temporary_.c_str());
    if (fd_ >= 0) close(fd_);  // the lock goes last: the file is gone by then
}

void AtomicFile::Write(std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = write(fd_, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            Throw(target_, errno, "cannot write");
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

void AtomicFile::Commit() {
    int error = 0;
    const char* doing = "";
    if (fchmod(fd_, mode_ ? *mode_ : NewFileMode(target_)) != 0) {
        error = errno;
        doing = "cannot set the permissions";
    } else if (fsync(fd_) != 0) {
        error = errno;
        doing = "cannot write";
    } else if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error = errno;
        doing = "cannot replace the file";
    }
    if (error != 0) {
        unlink(temporary_.c_str());
        temporary_.clear();
        close(fd_);
        fd_ = -1;
        Throw(target_, error, doing);
    }
    committed_ = true;
    // Held until the rename is done, so that the file is never taken for stale.
    close(fd_);
    fd_ = -1;
    // The rename is durable once the folder is on disk too.
    const int dir = open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}

void WriteFileAtomically(const fs::path& target, std::string_view content) {
    AtomicFile file(target);
    file.Write(content);
    file.Commit();
}

void RemoveStaleTemporaries(const fs::path& target) {
    const std::string prefix = Prefix(target);
    std::error_code ec;
    for (fs::directory_iterator it(FolderOf(target), ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path path = it->path();
        const Kind kind = KindOf(path.filename().string(), prefix);
        if (kind == Kind::None) continue;
        const UniqueFd fd = OpenExisting(path);
        if (!fd) continue;
        if (kind == Kind::Journal) {
            // The journal of a temporary file that a live program holds is in use.
            const std::string name = path.string();
            const UniqueFd owner = OpenExisting(name.substr(0, name.size() - 8));
            if (owner && Held(owner.Get())) continue;
        } else if (Held(fd.Get())) {
            continue;
        }
        // Locked now, the file is no live program's: removed while the lock is held.
        if (StillNamed(fd.Get(), path)) unlink(path.c_str());
    }
}

}  // namespace base
