#include "base/DosName.h"

#include <algorithm>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "base/NoCase.h"

namespace base {

namespace fs = std::filesystem;

namespace {

// The path split at slashes and backslashes; a leading separator is kept as "/".
std::vector<std::string> Components(std::string_view dosPath) {
    std::vector<std::string> parts;
    std::string part;
    if (!dosPath.empty() && (dosPath[0] == '/' || dosPath[0] == '\\')) parts.emplace_back("/");
    for (char c : dosPath) {
        if (c == '/' || c == '\\') {
            if (!part.empty()) parts.push_back(std::move(part));
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(std::move(part));
    return parts;
}

// Folders of the path matched one by one; nullopt when one is missing.
std::optional<fs::path> MatchAll(const std::vector<std::string>& parts, std::size_t count) {
    fs::path path;
    for (std::size_t i = 0; i < count; ++i) {
        if (parts[i] == "/") {
            path = "/";
            continue;
        }
        if (parts[i] == "." || parts[i] == "..") {
            path /= parts[i];
            continue;
        }
        const auto next = FindInFolder(path, parts[i]);
        if (!next) return std::nullopt;
        path = *next;
    }
    return path;
}

// The names in `folder`, read from the folder itself.
std::vector<std::string> ReadNames(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end;
         !ec && it != end; it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    return names;
}

// The listings kept while a FolderScanCache lives, by folder as given.
int cacheScopes = 0;
std::map<fs::path, std::vector<std::string>> cachedListings;

// The first name of `names` equal to `name` ignoring case, in byte order.
std::optional<std::string> BestMatch(const std::vector<std::string>& names, std::string_view name) {
    std::optional<std::string> best;
    for (const std::string& entry : names) {
        if (EqualNoCase(entry, name) && (!best || entry < *best)) best = entry;
    }
    return best;
}

}  // namespace

FolderScanCache::FolderScanCache() { ++cacheScopes; }

FolderScanCache::~FolderScanCache() {
    if (--cacheScopes == 0) cachedListings.clear();
}

std::optional<fs::path> FindInFolder(const fs::path& folder, std::string_view name) {
    std::error_code ec;
    const fs::path exact = folder / name;
    if (fs::exists(fs::symlink_status(exact, ec))) return exact;
    std::optional<std::string> best;
    if (cacheScopes > 0) {
        auto [at, added] = cachedListings.try_emplace(folder);
        if (added) at->second = ReadNames(folder);
        best = BestMatch(at->second, name);
        // A name the listing lacks may have been made since it was read, and one it has may
        // have been removed since: read it again.
        if (!added && (!best || !fs::exists(fs::symlink_status(folder / *best, ec)))) {
            at->second = ReadNames(folder);
            best = BestMatch(at->second, name);
        }
    } else {
        best = BestMatch(ReadNames(folder), name);
    }
    if (!best) return std::nullopt;
    return folder / *best;
}

std::vector<fs::path> AllSpellings(const fs::path& folder, std::string_view name) {
    // The listing a FolderScanCache keeps serves here too: one scan of the folder for a
    // start-up's every look-up.
    std::vector<std::string> read;
    const std::vector<std::string>* listing = &read;
    if (cacheScopes > 0) {
        auto [at, added] = cachedListings.try_emplace(folder);
        if (added) at->second = ReadNames(folder);
        listing = &at->second;
    } else {
        read = ReadNames(folder);
    }
    std::vector<std::string> names;
    for (const std::string& entry : *listing) {
        if (EqualNoCase(entry, name)) names.push_back(entry);
    }
    std::sort(names.begin(), names.end());
    std::vector<fs::path> spellings;
    for (const std::string& entry : names) spellings.push_back(folder / entry);
    return spellings;
}

std::optional<std::string> TwoSpellings(std::string_view dosPath) {
    const std::vector<std::string> parts = Components(dosPath);
    if (parts.empty()) return std::nullopt;
    const auto folder = MatchAll(parts, parts.size() - 1);
    if (!folder) return std::nullopt;
    const std::vector<fs::path> spellings = AllSpellings(*folder, parts.back());
    if (spellings.size() < 2) return std::nullopt;
    // A regular file of no byte holds no data; anything else may.
    std::vector<std::string> full, empty;
    for (const fs::path& spelling : spellings) {
        std::error_code ec;
        const bool none = fs::is_regular_file(fs::symlink_status(spelling, ec)) &&
                          fs::file_size(spelling, ec) == 0 && !ec;
        (none ? empty : full).push_back(spelling.filename().string());
    }
    const auto join = [](const std::vector<std::string>& names) {
        std::string text;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
            text += names[i];
        }
        return text;
    };
    std::vector<std::string> all = full;
    all.insert(all.end(), empty.begin(), empty.end());
    std::string message = join(all) + " are the same file name in " +
                          (all.size() == 2 ? "two" : std::to_string(all.size())) + " spellings; ";
    if (full.empty()) return message + "none of them holds data: remove all but one";
    if (empty.empty()) return message + "each holds data: move all but one of them elsewhere";
    return message + join(empty) +
           (empty.size() == 1 ? " holds no data: remove it" : " hold no data: remove them");
}

std::optional<fs::path> FindFile(std::string_view dosPath) {
    const std::vector<std::string> parts = Components(dosPath);
    if (parts.empty()) return std::nullopt;
    return MatchAll(parts, parts.size());
}

fs::path PathFor(std::string_view dosPath) {
    const std::vector<std::string> parts = Components(dosPath);
    if (parts.empty()) return {};
    if (auto found = MatchAll(parts, parts.size())) return *found;
    // A new file: its folders as they exist, its own name as given.
    fs::path folder;
    if (auto existing = MatchAll(parts, parts.size() - 1)) {
        folder = *existing;
    } else {
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) folder /= parts[i];
    }
    return folder / parts.back();
}

}  // namespace base
