/*
 * Finds the program's folder from the link Linux keeps at /proc/self/exe and derives the data
 * folder from it as a path only: nothing here checks that it exists.
 */
#include "base/ProgramFolder.h"

#include <system_error>

namespace base {

std::filesystem::path ProgramFolder() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || !self.is_absolute()) return {};
    return self.parent_path();
}

std::filesystem::path InstalledDataFolder() {
    const std::filesystem::path programs = ProgramFolder();
    return programs.empty() ? programs : (programs / QRX_DATA_FROM_BIN).lexically_normal();
}

}  // namespace base
