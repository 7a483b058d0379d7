#include "base/ProgramFolder.h"

#include <system_error>

namespace base {

std::filesystem::path ProgramFolder() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || !self.is_absolute()) return {};
    return self.parent_path();
}

}  // namespace base
