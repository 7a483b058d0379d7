// qrxutl: the maintenance utility. A console menu that changes the caption of the
// user-defined field in QRX.LBL and runs the table engine's repair and compaction programs
// ISAMREPR.EXE and ISAMPACK.EXE on QRX.DBZ and TAX.DBZ.

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "base/SafeText.h"
#include "console/Console.h"
#include "maintenance/MainMenu.h"

namespace {

constexpr const char* Help =
    "Usage: qrxutl\n"
    "\n"
    "The maintenance utility of the QRX zip code reference, run in the folder that holds\n"
    "the database files. Its menu offers:\n"
    "  1  change the caption of the user-defined field (kept in QRX.LBL)\n"
    "  3  repair QRX.DBZ and TAX.DBZ with ISAMREPR.EXE (isamrepr)\n"
    "  4  compact QRX.DBZ and TAX.DBZ with ISAMPACK.EXE (isampack)\n"
    "  Q  quit\n"
    "The two programs are looked for in the current folder only, named ISAMREPR.EXE and\n"
    "ISAMPACK.EXE or without the ending, in any case (copy or link the installed isamrepr\n"
    "and isampack there). To repair or compact a file by hand, MEMO.DBZ included, see\n"
    "isamrepr --help and isampack --help.\n"
    "\n"
    "Options:\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "Exit status: 0 when the user quits, 1 when an error ends the utility and on a usage\n"
    "error (any other argument).\n";

}  // namespace

int main(int argc, char** argv) {
    // The utility reads no command line; only the two options every program has.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(Help, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("qrxutl " QRX_VERSION);
        return 0;
    }
    if (argc > 1) {
        // Names what was given that the utility does not take; arguments reach the
        // terminal only through SafeText.
        std::string problem = "takes only one option at a time";
        for (int i = 1; i < argc; ++i) {
            const std::string word = argv[i];
            if (word == "--help" || word == "--version") continue;
            problem =
                (word[0] == '-' ? "unknown option " : "takes no argument: ") + base::SafeText(word);
            break;
        }
        std::fprintf(stderr, "qrxutl: %s\nUsage: qrxutl [--help | --version]\n", problem.c_str());
        return 1;
    }
    console::Console console;
    try {
        maintenance::MainMenu(console);
    } catch (const std::exception& e) {
        console::FailureReport(console, e.what());
    }
    return 0;
}
