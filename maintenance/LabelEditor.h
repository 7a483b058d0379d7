#pragma once
// The label editor: shows the caption of the user-defined field kept in QRX.LBL and
// replaces it on request.

#include <optional>
#include <string>
#include <string_view>

namespace console {
class Console;
}

namespace maintenance {

// The first line of QRX.LBL (found ignoring case), without its line end and otherwise
// whole; nullopt when the file does not exist. A file holding no line gives an empty
// caption. Reading never creates the file. Throws UtilityError when it cannot be read.
std::optional<std::string> ReadLabelFile();

// Writes QRX.LBL anew holding exactly `caption` and CR LF. The new file is written beside
// the old one and renamed over it, so a failed write leaves the old caption in place.
// Throws UtilityError when it cannot be written.
void WriteLabelFile(std::string_view caption);

// The label sub-menu; returns to the main menu on an empty answer or one containing Q.
void EditUserLabel(console::Console& console);

}  // namespace maintenance
