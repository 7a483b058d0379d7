// qrxgen: builds the zip code table QRX.DBZ and its six indexes from QRX1.DAT to QRX9.DAT
// in the current directory.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "console/Console.h"
#include "generator/Generation.h"
#include "zipdb/Engine.h"

namespace {

constexpr const char* Help =
    "Usage: qrxgen [--help | --version]\n"
    "\n"
    "Builds the zip code database QRX.DBZ (table QRXInfo and its six indexes) from the data\n"
    "files QRX1.DAT to QRX9.DAT in the current directory. An existing QRX.DBZ is deleted\n"
    "first; TAX.DBZ, MEMO.DBZ and QRX.LBL are left alone. The program asks for YES (in\n"
    "capital letters) before it changes anything. A key pressed during the import asks\n"
    "whether to quit; an answer containing Y ends the run, keeping the rows read so far\n"
    "without indexes.\n"
    "\n"
    "Unattended:  printf 'YES\\n' | qrxgen\n"
    "\n"
    "Exit status: 0 on a normal end (also when not confirmed), 1 when an error ended it.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        if (std::strcmp(argv[1], "--help") == 0 && argc == 2) {
            std::fputs(Help, stdout);
            return 0;
        }
        if (std::strcmp(argv[1], "--version") == 0 && argc == 2) {
            std::puts("qrxgen " QRX_VERSION);
            return 0;
        }
        std::fprintf(stderr, "qrxgen: unexpected argument '%s' (try --help)\n", argv[1]);
        return 2;
    }

    console::Console console;
    zipdb::Engine engine;
    try {
        generator::Generation(console, engine).Run();
    } catch (const std::exception& error) {
        std::string message = error.what();
        // The file keeps what was written before the error.
        try {
            engine.CloseAll();
        } catch (const std::exception&) {
        }
        console::FailureReport(console, message);
    }
    return 0;
}
