/*
 * Copies whole files between disk and strings through binary streams, which note a failed open in
 * their state instead of throwing.
 */
#include "tests/support/Files.h"

#include <fstream>
#include <iterator>

namespace testsupport {

void WriteFile(const std::filesystem::path& path, std::string_view content) {
    std::ofstream(path, std::ios::binary) << content;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace testsupport
