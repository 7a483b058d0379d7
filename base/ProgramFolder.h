#pragma once
// The folder of the running program's own executable, where the programs installed with it
// (and, beside it, their data) are found, wherever the installation was put.

#include <filesystem>

namespace base {

// The folder holding the executable of this process, with symbolic links resolved (a link
// to an installed program leads to the installation); empty when the system cannot tell.
std::filesystem::path ProgramFolder();

}  // namespace base
