#pragma once
// Reading a file that may be anything: only a regular file is ever read, so a FIFO never
// blocks, a device such as /dev/zero never floods a program and a link another user
// planted never leads to a file elsewhere.

#include <filesystem>
#include <string>

namespace base {

// An open file descriptor, closed with the object.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd();
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int Get() const { return fd_; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Whether a symbolic link at the path is refused (every file beside the databases, in a
// folder other users may write) or followed (a file the user names).
enum class Links { Refuse, Follow };

// Opens `path` for reading, refusing anything but a regular file (a folder, FIFO, device,
// socket or, unless followed, a symbolic link) without ever blocking on it. Throws
// FileError (errno, or 0 with "not a regular file").
UniqueFd OpenRegularFile(const std::filesystem::path& path, Links links = Links::Refuse);

// Reads up to `limit` bytes from the start of an open file; EINTR is retried. Throws
// FileError on a read error.
std::string ReadUpTo(int fd, std::size_t limit, const std::filesystem::path& pathForErrors);

// The whole of a regular file of at most `limit` bytes. Throws FileError when it is not a
// regular file, cannot be read, or is larger than `limit` ("larger than N bytes").
std::string ReadWholeFile(const std::filesystem::path& path, std::size_t limit,
                          Links links = Links::Refuse);

}  // namespace base
