#include "tools/qrxprep/ZipLines.h"

#include <algorithm>

#include "tools/qrxprep/PrepError.h"

namespace qrxprep {

std::string MilitaryState(const std::string& place, const std::string& zipCode) {
    std::size_t space = place.rfind(' ');
    std::string last = space == std::string::npos ? place : place.substr(space + 1);
    if (last == "AA" || last == "AE" || last == "AP") return last;
    int prefix = std::stoi(zipCode.substr(0, 3));
    if (prefix == 340) return "AA";
    if (prefix >= 90 && prefix <= 98) return "AE";
    if (prefix >= 962 && prefix <= 966) return "AP";
    return {};
}

std::vector<ZipLine> BuildZipLines(const std::vector<PostalCode>& postalCodes,
                                   const std::map<std::string, Locality>& localities,
                                   const NearestAreaCode& areaCodes) {
    std::vector<const PostalCode*> sorted;
    sorted.reserve(postalCodes.size());
    for (const PostalCode& code : postalCodes) sorted.push_back(&code);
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
        line.city = code.place;
        line.county = code.county;
        line.areaCode = areaCodes.For(code.stateCode, code.latitude, code.longitude);
        line.sourceFile = code.sourceFile;
        line.sourceLine = code.sourceLine;

        // The census locality is the place name where the census knows one for the same
        // state; where it differs, the postal city follows as a second place name.
        auto locality = localities.find(code.zipCode);
        bool known = locality != localities.end() && !locality->second.name.empty() &&
                     locality->second.stateCode == code.stateCode;
        line.area = known ? locality->second.name : code.place;
        lines.push_back(line);
        if (line.area != code.place) {
            line.area = code.place;
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

}  // namespace qrxprep
