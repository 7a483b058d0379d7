#pragma once
// The folder of the running program's own executable, where the programs installed with it
// (and, beside it, their data) are found, wherever the installation was put.

#include <filesystem>

namespace base {

// The folder holding the executable of this process, with symbolic links resolved (a link
// to an installed program leads to the installation); empty when the system cannot tell.
std::filesystem::path ProgramFolder();
// The folder of the data installed with the programs (share/qrx beside the programs' bin,
// as in the build folder); empty when the program's own folder is unknown.
std::filesystem::path InstalledDataFolder();

}  // namespace base
