#include "maintenance/MainMenu.h"

#include <array>

#include "base/NoCase.h"
#include "base/Trim.h"
#include "console/Console.h"
#include "maintenance/DatabaseTools.h"
#include "maintenance/LabelEditor.h"

namespace maintenance {

namespace {

// Rows 2 to 10; the prompt follows at row 11.
constexpr std::array<std::string_view, 9> MenuLines = {
    "",
    "1.  Modify User Label Name",
    "-.  Use the reindex routine in QRX.EXE now.",
    "3.  Repair Damaged Databases (only run this if damaged).",
    "4.  Pack Databases",
    "",
    "Q.  Quit",
    "",
    "",
};

void EndUtility(console::Console& console) {
    // The utility keeps no file open between steps, so closing is only the screen.
    console.Clear();
    console.Flush();
}

}  // namespace

std::string MenuAnswer(std::string_view typed) { return base::UpperAscii(base::TrimBlanks(typed)); }

void MainMenu(console::Console& console) {
    for (;;) {
        console.Clear();
        console.WriteLine(TitleLine);
        // The hint lines come before the menu lines, as the screen was always drawn.
        console.Locate(20, 1);
        console.WriteLine("If you have limited memory, read how to");
        console.WriteLine("run commands 3 and 4 from the command line.");
        console.Locate(2, 1);
        for (std::string_view line : MenuLines) console.WriteLine(line);
        const std::string answer = MenuAnswer(console.LineInput("Please enter your selection:  "));

        if (answer.empty() || answer.find('Q') != std::string::npos) {
            EndUtility(console);
            return;
        }
        if (answer == "1") {
            EditUserLabel(console);
        } else if (answer == "3") {
            RepairDatabases(console);
        } else if (answer == "4") {
            PackDatabases(console);
        }
    }
}

}  // namespace maintenance
