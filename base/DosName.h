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

// While an object of this class lives, FindInFolder reads each folder's listing once and
// looks names up in it, for a start-up that looks up several files in one folder. The exact
// spelling is still tried on the file system first, and a name the listing lacks, or one it
// has that is no longer there, reads the folder again, so files made or removed meanwhile are
// found as they are. Another spelling of a name the listing has, made since, is not seen, so
// keep one only while the program itself makes no file under a name already there. Objects
// nest: the outermost one keeps the listings. Not for use from several threads.
class FolderScanCache {
public:
    FolderScanCache();
    ~FolderScanCache();
    FolderScanCache(const FolderScanCache&) = delete;
    FolderScanCache& operator=(const FolderScanCache&) = delete;
};

}  // namespace base
