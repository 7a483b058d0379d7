#include "base/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "base/FileError.h"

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

// The replaced file keeps its permissions; a new one gets what the umask allows.
mode_t NewFileMode(const fs::path& target) {
    struct stat st {};
    if (stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

AtomicFile::AtomicFile(fs::path target) : target_(std::move(target)) {
    std::string name = (FolderOf(target_) / (Prefix(target_) + "XXXXXX")).string();
    fd_ = mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) Throw(target_, errno, "cannot create a temporary file beside it");
    temporary_ = name;
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) close(fd_);
    if (!committed_ && !temporary_.empty()) unlink(temporary_.c_str());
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
    if (fchmod(fd_, NewFileMode(target_)) != 0) {
        error = errno;
        doing = "cannot set the permissions";
    } else if (fsync(fd_) != 0) {
        error = errno;
        doing = "cannot write";
    }
    if (close(fd_) != 0 && error == 0) {
        error = errno;
        doing = "cannot write";
    }
    fd_ = -1;
    if (error == 0 && std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error = errno;
        doing = "cannot replace the file";
    }
    if (error != 0) {
        unlink(temporary_.c_str());
        temporary_.clear();
        Throw(target_, error, doing);
    }
    committed_ = true;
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
        const std::string name = it->path().filename().string();
        // mkostemp's six characters follow the prefix; SQLite names the journal of a
        // temporary database file it writes after it.
        constexpr std::string_view Journal = "-journal";
        const bool journal =
            name.size() == prefix.size() + 6 + Journal.size() &&
            name.compare(name.size() - Journal.size(), Journal.size(), Journal) == 0;
        if ((name.size() == prefix.size() + 6 || journal) &&
            name.compare(0, prefix.size(), prefix) == 0 && it->is_regular_file(ec)) {
            fs::remove(it->path(), ec);
        }
    }
}

}  // namespace base
