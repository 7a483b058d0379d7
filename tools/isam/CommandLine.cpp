/*
 * Turns the command line of the repair and packing programs into a pair of paths, the database and
 * its backup. ParseCommandLine has the words read against a usage description, then resolves each
 * name against the files present. With no result, the caller is to end with exitStatus.
 */
#include "tools/isam/CommandLine.h"

#include <iostream>
#include <string>
#include <vector>

#include "base/DosName.h"
#include "base/Options.h"
#include "base/SafeText.h"

namespace isam {

namespace fs = std::filesystem;

const char* const CommandLineHelp =
    "Repair and compaction from the command line\n"
    "  Run the programs in the folder that holds the database files, while qrx is not\n"
    "  running. The maintenance utility qrxutl runs exactly these four commands:\n"
    "    isamrepr QRX.DBZ stt.bak     isampack QRX.DBZ stt.bak\n"
    "    isamrepr Tax.Dbz tax.bak     isampack Tax.Dbz tax.bak\n"
    "  (and deletes stt.bak and tax.bak after packing). The memo file MEMO.Dbz is not in\n"
    "  the menu; repair or pack it by hand:\n"
    "    isamrepr MEMO.Dbz            keeps a damaged file as MEMO.bak\n"
    "    isampack MEMO.Dbz            keeps the file as it was as MEMO.bak\n"
    "  File names are matched without regard to case. A repair never changes a sound\n"
    "  file; a damaged one is kept as the backup and rebuilt from every row that can\n"
    "  still be read. Delete the backup once qrx shows the data you expect.\n"
    "  Exit status: 0 when done (also when the file was sound), 1 on an error and on a\n"
    "  usage error (a wrong option or number of arguments).\n";

// Returns nullopt when there is nothing to run; exitStatus then holds the value from
// ReadArguments, or 1 for a name TwoSpellings objects to.
std::optional<Files> ParseCommandLine(int argc, char** argv, std::string_view program,
                                      std::string_view purpose, int& exitStatus) {
    const std::string about = std::string(purpose) +
                              "\nBACKUP defaults to DATABASE with the ending .bak "
                              "(QRX.DBZ -> QRX.bak).\n";
    const base::Usage usage{program,
                            {{"DATABASE"}, {"BACKUP", base::Operand::Count::Optional}},
                            {},
                            about,
                            CommandLineHelp};
    const auto arguments = base::ReadArguments(argc, argv, usage, exitStatus);
    if (!arguments) return std::nullopt;
    const std::vector<std::string>& words = arguments->operands;
    if (const auto twice = base::TwoSpellings(words[0])) {
        // The message may quote file names, so it goes through SafeText before it reaches the
        // terminal.
        std::cerr << program << ": " << base::SafeText(*twice) << '\n';
        exitStatus = 1;
        return std::nullopt;
    }
    Files files;
    std::error_code ec;
    // The name exactly as typed wins over a looked-up one. If neither exists the typed word is
    // kept, so a later error can name it. With `ec`, exists reports failure as false instead of
    // throwing.
    files.database =
        fs::exists(words[0], ec) ? fs::path(words[0]) : base::FindFile(words[0]).value_or(words[0]);
    if (words.size() == 2) {
        files.backup = fs::exists(words[1], ec) ? fs::path(words[1]) : base::PathFor(words[1]);
    } else {
        files.backup = files.database;
        // Built from the path found, not the word typed, so the backup lies in the database's
        // folder and follows its spelling.
        files.backup.replace_extension(".bak");
    }
    return files;
}

}  // namespace isam
