#pragma once
// The public source data in data/: GeoNames postal codes (of the states and of the
// territories), the census localities of the ZIP Code Tabulation Areas, the centroids of
// the telephone area codes, and the area codes of the zip codes by telephone exchange. Each reader
// reads only a regular file of sensible size, checks that it is UTF-8 text of the file's shape and
// holds enough rows, and stops with the file (and line) named on anything unexpected, before
// anything is written.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qrxprep {

// The least a source must hold: fewer rows (or fewer distinct states) means it is cut off
// or not the file it should be. A source without any row is refused even with {0, 0}.
// Files without a state column have no states to count.
struct SourceSize {
    std::size_t rows = 0;
    std::size_t states = 0;
};

// One line of a GeoNames postal-code file. Texts are UTF-8 as in the file.
struct PostalCode {
    std::string zipCode;    // five digits
    std::string place;      // the postal city
    std::string stateCode;  // empty for military APO/FPO codes
    std::string county;     // empty for military codes
    double latitude = 0;
    double longitude = 0;
    std::string accuracy;    // GeoNames' mark: "1" estimated, "4", "6", or empty (none given)
    std::string sourceFile;  // file name and 1-based line, for messages
    int sourceLine = 0;
};

// One line of zcta-localities.tsv.
struct Locality {
    std::string name;  // the census locality
    std::string stateCode;
};

// One local area code of an area-code list (toll-free codes have no state and no place).
struct AreaCodeCentroid {
    std::string code;
    std::string stateCode;
    double latitude = 0;
    double longitude = 0;
};

// The postal codes of `file`, whose country column must be one of `countries`.
std::vector<PostalCode> ReadPostalCodes(const std::filesystem::path& file,
                                        const std::set<std::string>& countries,
                                        SourceSize least = {});
// By zip code.
std::map<std::string, Locality> ReadLocalities(const std::filesystem::path& file,
                                               SourceSize least = {});
// The local area codes of a JSON object of area codes, in code order.
std::vector<AreaCodeCentroid> ReadAreaCodes(const std::filesystem::path& file,
                                            SourceSize least = {});

// The primary area code of each zip code of zip-area-codes.tsv (a header line, then zip
// and its area codes separated by "|", primary first), by zip code.
std::map<std::string, std::string> ReadPrimaryAreaCodes(const std::filesystem::path& file,
                                                        SourceSize least = {});

// The whole of a source file as UTF-8 text; PrepError naming the file when it is not a
// regular file, cannot be read, is larger than any source could be, or is not UTF-8.
std::string ReadSourceFile(const std::filesystem::path& file);

// A count as messages write it: 41,490.
std::string WithCommas(std::size_t n);

}  // namespace qrxprep
