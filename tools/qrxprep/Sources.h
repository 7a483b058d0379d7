#pragma once
// The public source data in data/: GeoNames postal codes, the census localities of the ZIP
// Code Tabulation Areas, and the centroids of the telephone area codes. Each reader checks
// its file's shape and stops with the file and line named on anything unexpected.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qrxprep {

// One line of geonames-us-postal.txt. Texts are UTF-8 as in the file.
struct PostalCode {
    std::string zipCode;    // five digits
    std::string place;      // the postal city
    std::string stateCode;  // empty for military APO/FPO codes
    std::string county;     // empty for military codes
    double latitude = 0;
    double longitude = 0;
    int sourceLine = 0;  // 1-based line in the file
};

// One line of zcta-localities.tsv.
struct Locality {
    std::string name;  // the census locality
    std::string stateCode;
};

// One local area code of nanp-area-codes.json (toll-free codes have no state and no place).
struct AreaCodeCentroid {
    std::string code;
    std::string stateCode;
    double latitude = 0;
    double longitude = 0;
};

std::vector<PostalCode> ReadPostalCodes(const std::filesystem::path& file);
std::map<std::string, Locality> ReadLocalities(const std::filesystem::path& file);  // by zip
std::vector<AreaCodeCentroid> ReadAreaCodes(const std::filesystem::path& file);     // by code

// The whole file; PrepError when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& file);

}  // namespace qrxprep
