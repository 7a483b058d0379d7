// qrxprep: prepares the nine data files of qrxgen from the public postal data.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "base/Options.h"
#include "base/ProgramFolder.h"
#include "base/SafeText.h"
#include "tools/qrxprep/AreaCodes.h"
#include "tools/qrxprep/DataFiles.h"
#include "tools/qrxprep/PrepError.h"
#include "tools/qrxprep/Sources.h"
#include "tools/qrxprep/ZipLines.h"

namespace {

// The operands go by position, so OUT_DIR can only be given after a SOURCE_DIR.
const base::Usage kUsage{
    "qrxprep",
    {{"SOURCE_DIR", base::Operand::Count::Optional}, {"OUT_DIR", base::Operand::Count::Optional}},
    {},
    "Builds the data files QRX1.DAT to QRX9.DAT in OUT_DIR (created when missing) from the\n"
    "public data in SOURCE_DIR (see data/README.md): the postal codes of the states and\n"
    "the territories (geonames-us-postal.txt, geonames-territories-postal.txt), the census\n"
    "localities (zcta-localities.tsv), the area codes by exchange (zip-area-codes.tsv) and\n"
    "the area codes' centroids (nanp-area-codes.json, nanp-territory-area-codes.json).\n"
    "One line per zip code in zip code order, spread evenly over the nine files; a zip\n"
    "code whose census locality differs from its postal city gets a second line. The\n"
    "output is the same byte for byte on every run.\n"
    "\n"
    "SOURCE_DIR defaults to the sources installed with the programs (share/qrx/sources\n"
    "beside their bin folder, with the data's licences), OUT_DIR to the current folder:\n"
    "qrxprep alone refreshes the data files of the current folder.\n"
    "Then build the database there:  printf 'YES\\n' | qrxgen\n"
    "\n"
    "Each source is checked before anything is written: a missing, empty, cut-off or\n"
    "foreign file is an error naming it. The nine files replace those in OUT_DIR only\n"
    "when all nine are written.\n",
    "Exit status: 0 when the nine files were written, 1 on an error (OUT_DIR is then as\n"
    "it was) or on wrong arguments.\n"};

// What was written, and where the area codes came from (counted per zip code).
std::string Summary(const std::vector<qrxprep::ZipLine>& lines) {
    // Counts a zip code at its first line and skips a line with the same code as the one before.
    // This needs the lines in zip code order, as BuildZipLines returns them. Both lines of a zip
    // code carry the same area code source, so the first can speak for the two.
    std::size_t zips = 0, fromList = 0, fromCentroid = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0 && lines[i].zipCode == lines[i - 1].zipCode) continue;
        ++zips;
        fromList += lines[i].areaCodeFrom == qrxprep::AreaCodeFrom::ExchangeList;
        fromCentroid += lines[i].areaCodeFrom == qrxprep::AreaCodeFrom::Centroid;
    }
    // The last number is what remains: with 10 zip codes, 7 from the list and 2 by centroid, 1 is
    // without. It cannot go below zero, since a zip code has one source and is counted in one of
    // the two sums at most.
    return "QRX1.DAT to QRX9.DAT: " + qrxprep::WithCommas(lines.size()) + " lines for " +
           qrxprep::WithCommas(zips) + " zip codes; area codes: " + qrxprep::WithCommas(fromList) +
           " from the exchange list, " + qrxprep::WithCommas(fromCentroid) +
           " by the nearest centroid, " + qrxprep::WithCommas(zips - fromList - fromCentroid) +
           " without\n";
}

}  // namespace

int main(int argc, char** argv) {
    int exitStatus = 0;
    // Without arguments to work on, the run ends here with the status that the call left in
    // exitStatus.
    const auto arguments = base::ReadArguments(argc, argv, kUsage, exitStatus);
    if (!arguments) return exitStatus;
    const std::vector<std::string>& operands = arguments->operands;
    const std::filesystem::path sourceDir = operands.size() > 0
                                                ? std::filesystem::path(operands[0])
                                                : base::InstalledDataFolder() / "sources";
    const std::filesystem::path outDir = operands.size() > 1 ? operands[1] : ".";
    try {
        // The least each source holds: about a tenth below what the shipped files hold.
        auto postalCodes =
            qrxprep::ReadPostalCodes(sourceDir / "geonames-us-postal.txt", {"US"}, {37000, 51});
        auto territories =
            qrxprep::ReadPostalCodes(sourceDir / "geonames-territories-postal.txt",
                                     {"PR", "VI", "GU", "AS", "MP", "FM", "PW"}, {200, 7});
        // The territories go behind the states. BuildZipLines keeps the first entry of a repeated
        // zip code, so a code in both files keeps the entry of the states' file.
        postalCodes.insert(postalCodes.end(), territories.begin(), territories.end());
        auto localities = qrxprep::ReadLocalities(sourceDir / "zcta-localities.tsv", {30000, 51});
        // The least number of states is 0 because this file has no state column to count.
        auto primaryAreaCodes =
            qrxprep::ReadPrimaryAreaCodes(sourceDir / "zip-area-codes.tsv", {36000, 0});
        auto centroids = qrxprep::ReadAreaCodes(sourceDir / "nanp-area-codes.json", {300, 51});
        // The list returned here lives until the loop ends, and its elements are not const, so
        // each can be moved into centroids below.
        for (auto& code :
             qrxprep::ReadAreaCodes(sourceDir / "nanp-territory-area-codes.json", {2, 1})) {
            // Searches the whole list for each new code, which is cheap for some hundred codes. A
            // code already present stops the run before anything is written, so one area code
            // never stands for two centroids.
            for (const auto& known : centroids)
                if (known.code == code.code)
                    throw qrxprep::PrepError("nanp-territory-area-codes.json: area code " +
                                             code.code + " is in nanp-area-codes.json too");
            centroids.push_back(std::move(code));
        }
        // The NearestAreaCode object is a temporary that lives until this call returns; the lines
        // hold their own strings and do not refer to it.
        auto lines = qrxprep::BuildZipLines(postalCodes, localities, primaryAreaCodes,
                                            qrxprep::NearestAreaCode(centroids));
        // The files' contents are built before the folder is created or touched, so an error in
        // the sources or in building the lines leaves OUT_DIR as it was.
        auto files = qrxprep::BuildDataFiles(lines);
        std::filesystem::create_directories(outDir);
        qrxprep::WriteDataFiles(outDir, files);
        // Printed after the files are written, so a run that failed to write them prints no
        // summary.
        std::fputs(Summary(lines).c_str(), stdout);
    } catch (const std::exception& error) {
        // Messages quote the sources, which may hold anything.
        std::fprintf(stderr, "qrxprep: %s\n", base::SafeText(error.what()).c_str());
        return 1;
    }
    return 0;
}
