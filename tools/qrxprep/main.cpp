// qrxprep: prepares the nine data files of qrxgen from the public postal data.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "base/SafeText.h"
#include "tools/qrxprep/AreaCodes.h"
#include "tools/qrxprep/DataFiles.h"
#include "tools/qrxprep/PrepError.h"
#include "tools/qrxprep/Sources.h"
#include "tools/qrxprep/ZipLines.h"

namespace {

constexpr const char* Help =
    "Usage: qrxprep SOURCE_DIR OUT_DIR\n"
    "       qrxprep --help | --version\n"
    "\n"
    "Builds the data files QRX1.DAT to QRX9.DAT in OUT_DIR (created when missing) from the\n"
    "public data in SOURCE_DIR: geonames-us-postal.txt, zcta-localities.tsv and\n"
    "nanp-area-codes.json (see data/README.md). One line per zip code in zip code order,\n"
    "spread evenly over the nine files; a zip code whose census locality differs from its\n"
    "postal city gets a second line. The output is the same byte for byte on every run.\n"
    "\n"
    "From the project's run folder:  qrxprep ../data .\n"
    "Then build the database there:  printf 'YES\\n' | qrxgen\n"
    "\n"
    "Each source is checked before anything is written: a missing, empty, cut-off or\n"
    "foreign file is an error naming it. The nine files replace those in OUT_DIR only\n"
    "when all nine are written.\n"
    "\n"
    "Exit status: 0 when the nine files were written, 1 on an error (OUT_DIR is then as\n"
    "it was) or on wrong arguments.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(Help, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("qrxprep " QRX_VERSION);
        return 0;
    }
    if (argc != 3) {
        std::fputs("Usage: qrxprep SOURCE_DIR OUT_DIR (try --help)\n", stderr);
        return 1;
    }
    const std::filesystem::path sourceDir = argv[1];
    const std::filesystem::path outDir = argv[2];
    try {
        // The least each source holds: a tenth below what the shipped files hold.
        auto postalCodes =
            qrxprep::ReadPostalCodes(sourceDir / "geonames-us-postal.txt", {"US"}, {37000, 51});
        auto localities = qrxprep::ReadLocalities(sourceDir / "zcta-localities.tsv", {30000, 51});
        qrxprep::NearestAreaCode areaCodes(
            qrxprep::ReadAreaCodes(sourceDir / "nanp-area-codes.json", {300, 51}));
        auto lines = qrxprep::BuildZipLines(postalCodes, localities, areaCodes);
        auto files = qrxprep::BuildDataFiles(lines);
        std::filesystem::create_directories(outDir);
        qrxprep::WriteDataFiles(outDir, files);
    } catch (const std::exception& error) {
        // Messages quote the sources, which may hold anything.
        std::fprintf(stderr, "qrxprep: %s\n", base::SafeText(error.what()).c_str());
        return 1;
    }
    return 0;
}
