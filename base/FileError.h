#pragma once
// A failure of the file work in base/: the path, what was being done and the system's
// error number, so each program can word it its own way.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace base {

class FileError : public std::runtime_error {
public:
    // `error`: errno, or 0 when the failure has no system error (for example a file that
    // is not a regular file, whose reason is in `what`).
    FileError(std::filesystem::path path, int error, const std::string& what)
        : std::runtime_error(what), path_(std::move(path)), error_(error) {}
    const std::filesystem::path& Path() const { return path_; }
    int Error() const { return error_; }

private:
    std::filesystem::path path_;
    int error_;
};

}  // namespace base
