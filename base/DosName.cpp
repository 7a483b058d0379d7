#include "base/DosName.h"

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
        // A name the listing lacks may have been made since it was read: read it again.
        if (!best && !added) {
            at->second = ReadNames(folder);
            best = BestMatch(at->second, name);
        }
    } else {
        best = BestMatch(ReadNames(folder), name);
    }
    if (!best) return std::nullopt;
    return folder / *best;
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
