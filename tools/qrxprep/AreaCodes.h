#pragma once
// The telephone area code of a zip code, approximated: the local area code of the same
// state whose centroid is nearest to the zip code's location by great-circle distance
// (good to roughly 100 miles). Ties go to the lower code, so the result never depends on
// the order of the source.

#include <map>
#include <string>
#include <vector>

#include "tools/qrxprep/Sources.h"

namespace qrxprep {

class NearestAreaCode {
public:
    explicit NearestAreaCode(const std::vector<AreaCodeCentroid>& codes);
    // Empty when the state has no area code (or the zip code has no state).
    std::string For(const std::string& stateCode, double latitude, double longitude) const;

private:
    std::map<std::string, std::vector<AreaCodeCentroid>> byState_;
};

}  // namespace qrxprep
