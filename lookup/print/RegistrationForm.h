#pragma once
// The printout of the registration form: the text file REGISTER.DOC, line by line. The
// programs ship a plain form of their own with their data; one in the current folder is
// printed instead.

#include <cstddef>
#include <filesystem>
#include <optional>

#include "lookup/print/Printer.h"

namespace print {

// The file REGISTER.DOC of the current folder, otherwise the one of `installedData` (the
// data installed with the programs), each found without regard to case; nothing when
// neither holds one.
std::optional<std::filesystem::path> FindRegistrationForm(
    const std::filesystem::path& installedData);

// A registration form is a page or two; a larger file is refused rather than printed.
inline constexpr std::size_t kRegistrationFormLimit = 1024 * 1024;

// Prints each line of the file as one line (CR LF, a lone CR and a lone LF each end a
// line; a last line break adds no empty line), and no form feed after them: an empty file
// prints nothing. Throws PrintError naming the file when it is not a regular file (a
// folder, a FIFO, a device), is larger than kRegistrationFormLimit, is not text (holds a
// NUL byte) or cannot be read; then nothing is printed.
void PrintRegistrationForm(Printer& printer, const std::filesystem::path& file);

}  // namespace print
