#pragma once
// The records of the data files, built from the sources: one line per zip code in zip
// code order, and a second line for a zip code whose census locality differs from its
// postal city, so that such zip codes carry both place names.
//
// The area code of a zip code is the primary code of the exchange list where the list has
// the zip code (it is right for far more zip codes), otherwise the nearest centroid of
// its state's area codes; military zip codes have none.

#include <map>
#include <string>
#include <vector>

#include "tools/qrxprep/AreaCodes.h"
#include "tools/qrxprep/Sources.h"

namespace qrxprep {

// Where a line's area code came from.
enum class AreaCodeFrom { ExchangeList, Centroid, None };

// The fields of a data line, UTF-8, and where the line came from (for messages): the six
// of QRXInfo, then the zip code's location and GeoNames' accuracy mark.
struct ZipLine {
    std::string zipCode;
    std::string state;
    std::string area;
    std::string city;
    std::string county;
    std::string areaCode;
    double latitude = 0;
    double longitude = 0;
    std::string accuracy;
    AreaCodeFrom areaCodeFrom = AreaCodeFrom::None;
    std::string sourceFile;  // where the postal code came from, for messages
    int sourceLine = 0;
};

// The state code of a military APO/FPO code: by the zip code's range, which the postal
// service fixes (340 AA, 090-098 AE, 962-966 AP), else AA, AE or AP as the place name
// ends; empty when neither tells. The range comes first: GeoNames ends the names of 140
// such codes with another one (96201, in Korea, is "APO AA").
std::string MilitaryState(const std::string& place, const std::string& zipCode);

// The city of a military zip code as the postal service writes it: "APO", "FPO" or "DPO",
// the first word of the place name ("APO AE", "APO STA"); the state goes in the state
// column. A name that starts with none of them stays as it is.
std::string MilitaryCity(const std::string& place);

// Lines in zip code order. A zip code listed twice in the postal codes keeps its first
// entry. Throws PrepError for a postal code whose state cannot be told.
std::vector<ZipLine> BuildZipLines(const std::vector<PostalCode>& postalCodes,
                                   const std::map<std::string, Locality>& localities,
                                   const std::map<std::string, std::string>& primaryAreaCodes,
                                   const NearestAreaCode& areaCodes);

}  // namespace qrxprep
