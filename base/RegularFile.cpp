/*
 * Opens a file by its path, makes sure that what was opened is a regular file, and reads it with a
 * bound on its size. ReadWholeFile joins the two steps, OpenRegularFile and ReadUpTo; the
 * descriptor travels in a UniqueFd, so it is closed when an error is thrown as well.
 */
#include "base/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/FileError.h"

namespace base {

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) close(fd_);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    // Moving an object to itself would otherwise close the descriptor it keeps.
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = other.Release();
    }
    return *this;
}

UniqueFd OpenRegularFile(const std::filesystem::path& path, Links links) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer. O_NOFOLLOW:
    // a link planted in a folder others can write would lead anywhere.
    const int noFollow = links == Links::Refuse ? O_NOFOLLOW : 0;
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | noFollow | O_CLOEXEC));
    if (!fd && errno == ELOOP && noFollow != 0) {
        throw FileError(path, 0, path.string() + ": not a regular file (a symbolic link)");
    }
    if (!fd) {
        // Kept at once, since building the message may change errno.
        const int error = errno;
        throw FileError(path, error, path.string() + ": " + std::strerror(error));
    }
    struct stat st {};
    // Asks about the open descriptor, not the path, so the answer holds for the file that is read
    // even if the path is changed meanwhile.
    if (fstat(fd.Get(), &st) != 0) {
        const int error = errno;
        throw FileError(path, error, path.string() + ": " + std::strerror(error));
    }
    if (!S_ISREG(st.st_mode)) {
        throw FileError(path, 0,
                        path.string() + (S_ISDIR(st.st_mode) ? ": is a folder, not a file"
                                                             : ": not a regular file"));
    }
    // Non-blocking mode was needed only for the open.
    const int flags = fcntl(fd.Get(), F_GETFL);
    if (flags >= 0) fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::string ReadUpTo(int fd, std::size_t limit, const std::filesystem::path& pathForErrors) {
    std::string data;
    char buffer[65536];
    while (data.size() < limit) {
        const std::size_t want = std::min(sizeof buffer, limit - data.size());
        const ssize_t n = read(fd, buffer, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            throw FileError(pathForErrors, error,
                            pathForErrors.string() + ": " + std::strerror(error));
        }
        if (n == 0) break;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    return data;
}

std::string ReadWholeFile(const std::filesystem::path& path, std::size_t limit, Links links) {
    UniqueFd fd = OpenRegularFile(path, links);
    // One byte over the limit is enough to tell: for a limit of 10, a file of 10 bytes gives 10
    // and a longer one 11, without its rest being read.
    std::string data = ReadUpTo(fd.Get(), limit + 1, path);
    if (data.size() > limit) {
        throw FileError(path, 0,
                        path.string() + ": larger than " + std::to_string(limit) + " bytes");
    }
    return data;
}

}  // namespace base
