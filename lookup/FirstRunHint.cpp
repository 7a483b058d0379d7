/*
 * Words the message that tells a user how to make the zip code database; it only looks at the disk
 * and changes nothing. Whether data files lie in the database's folder or in the data folder
 * decides between asking for them and giving one shell line that goes from folder to copy to
 * generator.
 */
#include "lookup/FirstRunHint.h"

#include <system_error>

#include "base/DosName.h"

namespace lookup {

namespace {

// A path as a shell reads it: single-quoted unless it holds only characters no shell treats
// specially.
std::string Quoted(const std::string& path) {
    constexpr std::string_view plain =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._+-,:=@%";
    if (!path.empty() && path.find_first_not_of(plain) == std::string::npos) return path;
    std::string quoted = "'";
    // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote
    // and reopens them: a'b becomes 'a'\''b'.
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool IsFile(const std::filesystem::path& path) {
    // With the error code, a path that cannot be examined counts as no file instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::string FirstRunHint(std::string_view databasePath, const std::filesystem::path& dataFolder,
                         const std::filesystem::path& programFolder) {
    // The folder the database belongs in, as the DOS path names it ("" for this one).
    const std::size_t slash = databasePath.rfind('\\');
    // "DATA\X.DB" gives "DATA", and the prefix below "DATA\".
    const std::string folder(slash == std::string_view::npos ? "" : databasePath.substr(0, slash));
    const std::string prefix = folder.empty() ? "" : folder + "\\";

    bool dataHere = false;
    // One file of the nine is enough to leave out the copy step.
    for (char n = '1'; n <= '9'; ++n)
        dataHere = dataHere || base::FileExists(prefix + "QRX" + n + ".DAT");
    const bool dataInstalled = !dataFolder.empty() && IsFile(dataFolder / "QRX1.DAT");
    const std::filesystem::path qrxgen = programFolder / "qrxgen";
    // The bare name leaves the shell to find qrxgen on its search path.
    const std::string generate =
        !programFolder.empty() && IsFile(qrxgen) ? Quoted(qrxgen.string()) : "qrxgen";

    std::string commands;
    if (!folder.empty()) {
        const std::string shellFolder = Quoted(base::PathFor(folder).string());
        commands = "mkdir -p " + shellFolder + " && cd " + shellFolder + " && ";
    }
    const std::string where = folder.empty() ? "here" : "in " + folder;
    if (!dataHere && !dataInstalled) {
        return "To make the zip code database " + where +
               ", put QRX1.DAT to QRX9.DAT there (qrxprep makes them) and run qrxgen there.";
    }
    // The wildcard stays outside the quotes so that the shell expands it; "." is the database's
    // folder after the cd.
    if (!dataHere) commands += "cp " + Quoted(dataFolder.string()) + "/QRX?.DAT . && ";
    return "To make the zip code database " + where + ", run: " + commands + generate;
}

}  // namespace lookup
