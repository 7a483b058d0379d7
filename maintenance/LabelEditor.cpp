/*
 * Shows the stored caption in a small menu loop and rewrites it when asked. EditUserLabel calls
 * ReadLabelFile on each pass, so a caption just saved by WriteLabelFile is what the next screen
 * shows. A base::FileError from reading or writing becomes a UtilityError, which the loop does not
 * catch.
 */
#include "maintenance/LabelEditor.h"

#include <cerrno>

#include "base/AtomicFile.h"
#include "base/DosName.h"
#include "base/FileError.h"
#include "base/FirstLine.h"
#include "base/SafeText.h"
#include "console/Console.h"
#include "maintenance/MainMenu.h"
#include "maintenance/UtilityError.h"

namespace maintenance {

namespace {

constexpr std::string_view LabelFileName = "QRX.LBL";

// The console's error report names the file: "QRX.LBL: Path/File access error".
[[noreturn]] void ThrowFileError(const base::FileError& e) {
    throw UtilityError(base::SafeText(e.Path().string()) + ": " +
                       (e.Error() == ENOSPC ? "Disk full" : "Path/File access error"));
}

}  // namespace

std::optional<std::string> ReadLabelFile() {
    if (const auto twice = base::TwoSpellings(LabelFileName)) throw UtilityError(*twice);
    const auto path = base::FindFile(LabelFileName);
    if (!path) return std::nullopt;
    try {
        return base::ReadFirstLine(*path);
    } catch (const base::FileError& e) {
        // Does not return, so no value is needed after the catch.
        ThrowFileError(e);
    }
}

void WriteLabelFile(std::string_view caption) {
    if (const auto twice = base::TwoSpellings(LabelFileName)) throw UtilityError(*twice);
    try {
        base::WriteFileAtomically(base::PathFor(LabelFileName), std::string(caption) + "\r\n");
    } catch (const base::FileError& e) {
        ThrowFileError(e);
    }
}

void EditUserLabel(console::Console& console) {
    for (;;) {
        // USER stands in only for a missing file; an existing file without a line shows an empty
        // caption.
        const std::string userLabel = ReadLabelFile().value_or("USER");

        console.Clear();
        console.WriteLine(TitleLine);
        console.WriteLine("");
        console.WriteLine("The user defined label is:   " + base::SafeText(userLabel));
        console.WriteLine("");
        console.WriteLine("C.   Change");
        console.WriteLine("");
        console.WriteLine("Q.   Quit");
        console.WriteLine("");
        const std::string answer = MenuAnswer(console.LineInput("Please enter your selection:  "));

        // A Q anywhere quits, so QUIT works too, while C must be the whole answer; other answers
        // redraw the menu.
        if (answer.empty() || answer.find('Q') != std::string::npos) return;
        if (answer == "C") {
            console.Locate(11, 5);
            // The text goes on as LineInput returned it, so an empty one stores an empty caption.
            WriteLabelFile(console.LineInput("Change to:  "));
        }
    }
}

}  // namespace maintenance
