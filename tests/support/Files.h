#pragma once
// Whole files for the tests: written and read as bytes, with no line-end translation.

#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport {

// Creates or overwrites `path` with exactly `content`.
void WriteFile(const std::filesystem::path& path, std::string_view content);
// The whole content of `path`; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

}  // namespace testsupport
