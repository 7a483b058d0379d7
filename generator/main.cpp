// qrxgen: builds the zip code table QRX.DBZ and its six indexes from QRX1.DAT to QRX9.DAT
// in the current directory.
#include <exception>
#include <string>

#include "base/Options.h"
#include "console/Console.h"
#include "generator/Generation.h"
#include "zipdb/Engine.h"

namespace {

const base::Usage kUsage{
    "qrxgen",
    {},
    {},
    "Builds the zip code database QRX.DBZ (table QRXInfo and its six indexes, and the\n"
    "coordinates of the zip codes where the data files have them) from the data files\n"
    "QRX1.DAT to QRX9.DAT in the current directory; Tax.Dbz, MEMO.Dbz and QRX.LBL are\n"
    "left alone. The program asks for YES (in capital letters) before it changes\n"
    "anything, and checks that the nine data files can be read. The new database is built\n"
    "beside the old one and replaces it only when it is complete with its indexes: a run\n"
    "that ends early (an error, a quit, a kill) leaves the old QRX.DBZ as it was. A key\n"
    "pressed during the import asks whether to quit; an answer containing Y ends the run.\n"
    "\n"
    "Unattended:  printf 'YES\\n' | qrxgen\n",
    "Exit status: 0 on a normal end (also when not confirmed), 1 when an error ended it or\n"
    "on wrong arguments.\n"};

}  // namespace

int main(int argc, char** argv) {
    int exitStatus = 0;
    if (!base::ReadArguments(argc, argv, kUsage, exitStatus)) return exitStatus;

    console::Console console;
    zipdb::Engine engine;
    generator::Generation generation(console, engine);
    try {
        generation.Run();
    } catch (const std::exception& error) {
        // Run has thrown the unfinished build away; say what became of the old database.
        console::FailureReport(console, error.what() + ("\n" + generation.KeptLine()));
    }
    return 0;
}
