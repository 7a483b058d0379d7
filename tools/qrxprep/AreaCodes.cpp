#include "tools/qrxprep/AreaCodes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qrxprep {

double GreatCircleKm(double latitude1, double longitude1, double latitude2, double longitude2) {
    constexpr double EarthRadiusKm = 6371.0;
    constexpr double Radians = std::numbers::pi / 180.0;
    double dLatitude = (latitude2 - latitude1) * Radians;
    double dLongitude = (longitude2 - longitude1) * Radians;
    double a = std::sin(dLatitude / 2) * std::sin(dLatitude / 2) +
               std::cos(latitude1 * Radians) * std::cos(latitude2 * Radians) *
                   std::sin(dLongitude / 2) * std::sin(dLongitude / 2);
    return 2 * EarthRadiusKm * std::asin(std::sqrt(std::min(1.0, a)));
}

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
        double km = GreatCircleKm(latitude, longitude, code.latitude, code.longitude);
        if (best == nullptr || km < bestKm || (km == bestKm && code.code < best->code)) {
            best = &code;
            bestKm = km;
        }
    }
    return best->code;
}

}  // namespace qrxprep
