#pragma once
// The utility's main menu: shows the menu, dispatches the answer and ends the utility.

#include <string>
#include <string_view>

namespace console {
class Console;
}

namespace maintenance {

// The title line, written at row 1 of every screen.
inline constexpr std::string_view TitleLine = "QRX Utility Program v4.0";

// A typed menu answer in capitals (ASCII letters), blanks removed at both ends.
std::string MenuAnswer(std::string_view typed);

// Shows the menu until the user quits, then runs EndUtility (clears the screen) and
// returns. Failures leave as UtilityError or zipdb/console errors.
void MainMenu(console::Console& console);

}  // namespace maintenance
