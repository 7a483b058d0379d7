#pragma once
// What qrx tells a user who starts it where there is no zip code database yet: one line
// with the commands that make it there, from the data files installed with the programs.

#include <filesystem>
#include <string>
#include <string_view>

namespace lookup {

// The hint for the database path qrx looked for ("QRX.DBZ", or "QRX\QRX.DBZ" with
// DEVELOP), relative to the current folder. `dataFolder` holds the installed QRX1.DAT to
// QRX9.DAT and `programFolder` qrxgen; either may be empty or lack them. Data files already
// in the database's folder are never overwritten: then the hint only runs qrxgen there.
std::string FirstRunHint(std::string_view databasePath, const std::filesystem::path& dataFolder,
                         const std::filesystem::path& programFolder);

}  // namespace lookup
