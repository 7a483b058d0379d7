/*
 * Groups the centroids by state once, so that each lookup measures great-circle distances only
 * within the zip code's own state and keeps the nearest.
 */
#include "tools/qrxprep/AreaCodes.h"

#include "base/Geo.h"

namespace qrxprep {

NearestAreaCode::NearestAreaCode(const std::vector<AreaCodeCentroid>& codes) {
    for (const AreaCodeCentroid& code : codes) byState_[code.stateCode].push_back(code);
}

std::string NearestAreaCode::For(const std::string& stateCode, double latitude,
                                 double longitude) const {
    if (stateCode.empty()) return {};
    auto state = byState_.find(stateCode);
    if (state == byState_.end()) return {};
    const AreaCodeCentroid* best = nullptr;
    double bestKm = 0;
    for (const AreaCodeCentroid& code : state->second) {
        double km = base::GreatCircleKm({latitude, longitude}, {code.latitude, code.longitude});
        if (best == nullptr || km < bestKm || (km == bestKm && code.code < best->code)) {
            best = &code;
            bestKm = km;
        }
    }
    // Not null here: a state enters byState_ only together with a code, and the loop takes the
    // first code whatever its distance.
    return best->code;
}

}  // namespace qrxprep
