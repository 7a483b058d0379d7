#pragma once
// The first line of a small text file such as QRX.LBL.

#include <filesystem>
#include <string>

namespace base {

inline constexpr std::size_t kFirstLineLimit = 4096;

// The first line of the regular file at `path`, without its line end (CR LF, LF or a lone
// CR); the empty text for an empty file. Only the first `limit` bytes are read: a longer
// first line is cut there (never inside a UTF-8 character). Throws FileError when the file
// is not a regular file or cannot be read.
std::string ReadFirstLine(const std::filesystem::path& path, std::size_t limit = kFirstLineLimit);

}  // namespace base
