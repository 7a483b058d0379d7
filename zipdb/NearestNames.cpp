#include "zipdb/NearestNames.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <tuple>

#include "zipdb/TextCompare.h"

namespace zipdb {

namespace {

using Weights = std::vector<std::uint32_t>;

// Edits from a to b: insertions, deletions, changes and swaps of two neighbours (the
// optimal string alignment distance).
std::size_t EditDistance(const Weights& a, const Weights& b) {
    const std::size_t n = a.size(), m = b.size();
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[n][m];
}

// The letter triples of a name, with its ends marked so that short names have some.
std::set<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> Triples(const Weights& w) {
    constexpr std::uint32_t kEnd = 0xFFFFFFFF;
    Weights padded{kEnd, kEnd};
    padded.insert(padded.end(), w.begin(), w.end());
    padded.push_back(kEnd);
    std::set<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> triples;
    for (std::size_t i = 0; i + 2 < padded.size(); ++i)
        triples.emplace(padded[i], padded[i + 1], padded[i + 2]);
    return triples;
}

// Shared triples over all triples of the two, as a fraction.
double TripleOverlap(const Weights& a, const Weights& b) {
    const auto ta = Triples(a), tb = Triples(b);
    std::size_t shared = 0;
    for (const auto& t : ta) shared += tb.count(t);
    const std::size_t all = ta.size() + tb.size() - shared;
    return all == 0 ? 0.0 : double(shared) / double(all);
}

}  // namespace

std::vector<std::string> NearestNames(std::string_view typed, const std::vector<std::string>& names,
                                      std::size_t most) {
    const Weights wanted = TextWeights(typed);
    // One entry per name under the comparison, in the comparison's order.
    std::map<Weights, std::string> distinct;
    for (const std::string& name : names) distinct.emplace(TextWeights(name), name);

    struct Near {
        std::size_t edits;
        double overlap;
        const std::string* name;
    };
    std::vector<Near> near;
    for (const auto& [weights, name] : distinct) {
        if (weights.empty() || weights == wanted) continue;
        const std::size_t edits = EditDistance(wanted, weights);
        const double overlap = TripleOverlap(wanted, weights);
        if (edits <= std::max<std::size_t>(1, weights.size() / 3) || overlap >= 0.4)
            near.push_back({edits, overlap, &name});
    }
    // Stable: names that tie stay in the comparison's order.
    std::stable_sort(near.begin(), near.end(), [](const Near& a, const Near& b) {
        if (a.edits != b.edits) return a.edits < b.edits;
        return a.overlap > b.overlap;
    });
    std::vector<std::string> out;
    for (std::size_t i = 0; i < near.size() && i < most; ++i) out.push_back(*near[i].name);
    return out;
}

}  // namespace zipdb
