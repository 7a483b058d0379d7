#pragma once
// File names as DOS matched them: without regard to case. "QRX\QRX.DBZ" names the
// subfolder QRX (found the same way) and its file QRX.DBZ. Every program finds every file
// by the same rule: in each folder of the path, the exact spelling when it exists,
// otherwise the first entry equal to it ignoring case in byte order of the names, so the
// choice never depends on the order of a directory listing.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// The existing file (or folder) whose every path component equals the given one ignoring
// case, relative to the current directory; nullopt when there is none.
std::optional<std::filesystem::path> FindFile(std::string_view dosPath);
inline bool FileExists(std::string_view dosPath) { return FindFile(dosPath).has_value(); }

// The path to open or create: the existing match when there is one, otherwise the name as
// given (backslashes turned into slashes, folders matched ignoring case).
std::filesystem::path PathFor(std::string_view dosPath);

// The entry of `folder` whose name equals `name` ignoring case, by the rule above.
std::optional<std::filesystem::path> FindInFolder(const std::filesystem::path& folder,
                                                  std::string_view name);

// Every entry of `folder` whose name equals `name` ignoring case, in byte order of the names.
std::vector<std::filesystem::path> AllSpellings(const std::filesystem::path& folder,
                                                std::string_view name);

// Where the file `dosPath` names exists under two or more spellings of its name (Tax.Dbz
// and TAX.DBZ), no program chooses one: this is the message that says so, naming them
// (those holding data first) and which must go ("Tax.Dbz and TAX.DBZ are the same file name
// in two spellings; TAX.DBZ holds no data: remove it"). nullopt for one spelling or none.
std::optional<std::string> TwoSpellings(std::string_view dosPath);

}  // namespace base
