// qrxutl: the maintenance utility. A console menu that changes the caption of the
// user-defined field in QRX.LBL and runs the table engine's repair and compaction programs
// ISAMREPR.EXE and ISAMPACK.EXE on QRX.DBZ and TAX.DBZ.

#include <exception>

#include "base/Options.h"
#include "console/Console.h"
#include "maintenance/MainMenu.h"

namespace {

const base::Usage kUsage{
    "qrxutl",
    {},
    {},
    "The maintenance utility of the QRX zip code reference, run in the folder that holds\n"
    "the database files. Its menu offers:\n"
    "  1  change the caption of the user-defined field (kept in QRX.LBL)\n"
    "  3  repair QRX.DBZ and Tax.Dbz with ISAMREPR.EXE (isamrepr)\n"
    "  4  compact QRX.DBZ and Tax.Dbz with ISAMPACK.EXE (isampack)\n"
    "  Q  quit\n"
    "The two programs are looked for in the current folder first, named ISAMREPR.EXE and\n"
    "ISAMPACK.EXE or without the ending, in any case, then beside qrxutl itself, where\n"
    "isamrepr and isampack are installed; never on the PATH. A copy in the current folder\n"
    "wins. To repair or compact a file by hand, MEMO.Dbz included, see isamrepr --help and\n"
    "isampack --help.\n",
    "Exit status: 0 when the user quits, 1 when an error ends the utility and on a usage\n"
    "error (any other argument).\n"};

}  // namespace

int main(int argc, char** argv) {
    // The utility reads no command line; only the two options every program has.
    int exitStatus = 0;
    if (!base::ReadArguments(argc, argv, kUsage, exitStatus)) return exitStatus;
    console::Console console;
    try {
        maintenance::MainMenu(console);
    } catch (const std::exception& e) {
        console::FailureReport(console, e.what());
    }
    return 0;
}
