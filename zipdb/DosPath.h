#pragma once
// File names as DOS matched them: without regard to case. "QRX\QRX.DBZ" names the
// subfolder QRX (found the same way) and its file QRX.DBZ.

#include <filesystem>
#include <optional>
#include <string_view>

namespace zipdb {

// The existing file (or folder) whose every path component equals the given one ignoring
// case, relative to the current directory; nullopt when there is none.
std::optional<std::filesystem::path> FindFile(std::string_view dosPath);
inline bool FileExists(std::string_view dosPath) { return FindFile(dosPath).has_value(); }

// The path to open or create: the existing match when there is one, otherwise the name as
// given (backslashes turned into slashes, folders matched ignoring case).
std::filesystem::path PathFor(std::string_view dosPath);

}  // namespace zipdb
