/*
 * Looks for the form in the current folder before the installed data, and prints from one
 * in-memory copy, so reading and checking finish before the first line goes out.
 */
#include "lookup/print/RegistrationForm.h"

#include <string>
#include <string_view>

#include "base/DosName.h"
#include "base/FileError.h"
#include "base/RegularFile.h"
#include "lookup/print/PrintError.h"
#include "lookup/print/TextLines.h"

namespace print {

namespace {

// Ends in a space because the error text or file name is appended directly.
constexpr std::string_view kCannotPrint = "Could not print the registration form ";

}  // namespace

std::optional<std::filesystem::path> FindRegistrationForm(
    const std::filesystem::path& installedData) {
    if (auto here = base::FindFile("REGISTER.DOC")) return here;
    // An empty path means no installed data: only the current folder counts.
    if (installedData.empty()) return std::nullopt;
    return base::FindInFolder(installedData, "REGISTER.DOC");
}

void PrintRegistrationForm(Printer& printer, const std::filesystem::path& file) {
    std::string text;
    try {
        text = base::ReadWholeFile(file, kRegistrationFormLimit);
    } catch (const base::FileError& e) {
        throw PrintError(std::string(kCannotPrint) + e.what());
    }
    if (text.find('\0') != std::string::npos) {
        throw PrintError(std::string(kCannotPrint) + file.string() + ": not a text file");
    }
    // `rest` is a view into `text`, shortened by each TakeLine: "a\r\n\r\nb" prints "a", an empty
    // line and "b".
    std::string_view rest = text;
    while (!rest.empty()) printer.Print(TakeLine(rest));
}

}  // namespace print
