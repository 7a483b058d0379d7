#pragma once
// The records of the data files, built from the sources: one line per zip code in zip
// code order, and a second line for a zip code whose census locality differs from its
// postal city, so that such zip codes carry both place names.

#include <map>
#include <string>
#include <vector>

#include "tools/qrxprep/AreaCodes.h"
#include "tools/qrxprep/Sources.h"

namespace qrxprep {

// The six fields of a data line, UTF-8, and where the line came from (for messages).
struct ZipLine {
    std::string zipCode;
    std::string state;
    std::string area;
    std::string city;
    std::string county;
    std::string areaCode;
    std::string sourceFile;  // where the postal code came from, for messages
    int sourceLine = 0;
};

// The state code of a military APO/FPO code: AA, AE or AP as the place name ends, else by
// the zip code's range (340 AA, 090-098 AE, 962-966 AP); empty when neither tells.
std::string MilitaryState(const std::string& place, const std::string& zipCode);

// Lines in zip code order. A zip code listed twice in the postal codes keeps its first
// entry. Throws PrepError for a postal code whose state cannot be told.
std::vector<ZipLine> BuildZipLines(const std::vector<PostalCode>& postalCodes,
                                   const std::map<std::string, Locality>& localities,
                                   const NearestAreaCode& areaCodes);

}  // namespace qrxprep
