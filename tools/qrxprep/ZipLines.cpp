/*
 * Turns the postal codes into the finished lines of the data files. BuildZipLines sorts pointers
 * to them by zip code, takes the first entry of each code and fills a line from it, looking up the
 * area code and the census locality on the way. An entry with an empty state code is military: its
 * state and city then come from MilitaryState and MilitaryCity. Nothing is kept between calls.
 */
#include "tools/qrxprep/ZipLines.h"

#include <algorithm>

#include "tools/qrxprep/PrepError.h"

namespace qrxprep {

namespace {

// The last word of a military place name when it is a military state ("APO AE"), else "".
std::string StateInName(const std::string& place) {
    // A name without a space is tested whole, so a bare "AE" counts as well.
    std::size_t space = place.rfind(' ');
    std::string last = space == std::string::npos ? place : place.substr(space + 1);
    return last == "AA" || last == "AE" || last == "AP" ? last : "";
}

}  // namespace

std::string MilitaryState(const std::string& place, const std::string& zipCode) {
    // The zip code must start with a digit, or std::stoi throws. It reads base ten, so "09012"
    // gives "090" and then 90, which is in the AE range.
    int prefix = std::stoi(zipCode.substr(0, 3));
    if (prefix == 340) return "AA";
    if (prefix >= 90 && prefix <= 98) return "AE";
    if (prefix >= 962 && prefix <= 966) return "AP";
    return StateInName(place);
}

std::string MilitaryCity(const std::string& place) {
    const std::string first = place.substr(0, place.find(' '));
    return first == "APO" || first == "FPO" || first == "DPO" ? first : place;
}

std::vector<ZipLine> BuildZipLines(const std::vector<PostalCode>& postalCodes,
                                   const std::map<std::string, Locality>& localities,
                                   const std::map<std::string, std::string>& primaryAreaCodes,
                                   const NearestAreaCode& areaCodes) {
    std::vector<const PostalCode*> sorted;
    sorted.reserve(postalCodes.size());
    for (const PostalCode& code : postalCodes) sorted.push_back(&code);
    // The sort must be stable: entries with the same zip code keep their input order, which
    // decides the one the loop below takes.
    std::stable_sort(sorted.begin(), sorted.end(), [](const PostalCode* a, const PostalCode* b) {
        return a->zipCode < b->zipCode;
    });

    std::vector<ZipLine> lines;
    lines.reserve(sorted.size() + sorted.size() / 100);
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const PostalCode& code = *sorted[i];
        if (i > 0 && sorted[i - 1]->zipCode == code.zipCode) continue;  // first entry counts

        ZipLine line;
        line.zipCode = code.zipCode;
        line.state =
            code.stateCode.empty() ? MilitaryState(code.place, code.zipCode) : code.stateCode;
        if (line.state.empty())
            throw PrepError(code.sourceFile + " line " + std::to_string(code.sourceLine) +
                            ": no state for zip code " + code.zipCode);
        line.city = code.stateCode.empty() ? MilitaryCity(code.place) : code.place;
        line.county = code.county;
        line.latitude = code.latitude;
        line.longitude = code.longitude;
        line.accuracy = code.accuracy;
        auto primary = primaryAreaCodes.find(code.zipCode);
        // The empty state code is tested first, so a military code gets no area code even when the
        // exchange list has it.
        if (code.stateCode.empty()) {
            line.areaCodeFrom = AreaCodeFrom::None;  // military
        } else if (primary != primaryAreaCodes.end()) {
            line.areaCode = primary->second;
            line.areaCodeFrom = AreaCodeFrom::ExchangeList;
        } else {
            line.areaCode = areaCodes.For(code.stateCode, code.latitude, code.longitude);
            line.areaCodeFrom = line.areaCode.empty() ? AreaCodeFrom::None : AreaCodeFrom::Centroid;
        }
        line.sourceFile = code.sourceFile;
        line.sourceLine = code.sourceLine;

        // The census locality is the place name where the census knows one for the same
        // state; where it differs, the postal city follows as a second place name.
        auto locality = localities.find(code.zipCode);
        bool known = locality != localities.end() && !locality->second.name.empty() &&
                     locality->second.stateCode == code.stateCode;
        line.area = known ? locality->second.name : line.city;
        // Pushed as a copy, because the line may serve again: locality X with city Y gives a line
        // with area X, then one with area Y, all else equal.
        lines.push_back(line);
        if (line.area != line.city) {
            line.area = line.city;
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

}  // namespace qrxprep
