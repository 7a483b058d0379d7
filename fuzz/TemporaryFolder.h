#pragma once
// A fresh folder for the files a fuzz target writes, removed when the process ends (a
// crash leaves it for a look). In $TMPDIR, which scripts/fuzz puts in memory.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzz {

inline std::filesystem::path TemporaryFolder(std::string_view name) {
    static std::filesystem::path folder;
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    folder = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    return folder;
}

}  // namespace fuzz
