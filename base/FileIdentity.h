#pragma once
// Which file a path names: its device and inode, which stay while the file is renamed
// or written, and change when another file is put in its place.

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace base {

struct FileIdentity {
    std::uint64_t device = 0, inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The file `path` names now; none when there is none (or it cannot be looked at).
inline std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

}  // namespace base
