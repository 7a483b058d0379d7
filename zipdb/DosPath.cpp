#include "zipdb/DosPath.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

namespace zipdb {

namespace fs = std::filesystem;

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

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

// The entry of `dir` named `name` ignoring case: the exact name when it exists, otherwise
// the first match in name order (so the choice does not depend on directory order).
std::optional<fs::path> Match(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    const fs::path exact = dir / name;
    if (name == "." || name == ".." || fs::exists(fs::symlink_status(exact, ec))) return exact;
    std::optional<std::string> best;
    for (fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (EqualIgnoringAsciiCase(entry, name) && (!best || entry < *best)) best = entry;
    }
    if (!best) return std::nullopt;
    return dir / *best;
}

// Folders of the path matched one by one; nullopt when one is missing.
std::optional<fs::path> MatchAll(const std::vector<std::string>& parts, std::size_t count) {
    fs::path path;
    for (std::size_t i = 0; i < count; ++i) {
        if (parts[i] == "/") {
            path = "/";
            continue;
        }
        const auto next = Match(path, parts[i]);
        if (!next) return std::nullopt;
        path = *next;
    }
    return path;
}

}  // namespace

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

}  // namespace zipdb
