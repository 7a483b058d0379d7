#pragma once
// A fresh temporary folder that is the current directory while a test runs.

#include <filesystem>

#include "tests/support/Process.h"

namespace zipdb::test {

class TempFolder {
public:
    const std::filesystem::path& Path() const { return dir_.Path(); }

private:
    testsupport::TempDir dir_;
    testsupport::ScopedChdir chdir_{dir_.Path()};  // declared after dir_: leaves it first
};

}  // namespace zipdb::test
