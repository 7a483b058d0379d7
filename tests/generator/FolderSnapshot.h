#pragma once
// Everything in a folder, so that a test can tell that a program left it exactly as it was:
// each entry's name, kind, permissions and, for a regular file, its content.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace generatortest {

inline std::map<std::string, std::string> FolderSnapshot(const std::filesystem::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        struct stat st {};
        lstat(entry.path().c_str(), &st);
        std::string description = std::to_string(st.st_mode) + ":";
        if (S_ISREG(st.st_mode)) {
            std::ifstream in(entry.path(), std::ios::binary);
            description.append(std::istreambuf_iterator<char>(in), {});
        } else if (S_ISLNK(st.st_mode)) {
            description += std::filesystem::read_symlink(entry.path()).string();
        }
        entries[entry.path().filename().string()] = description;
    }
    return entries;
}

}  // namespace generatortest
