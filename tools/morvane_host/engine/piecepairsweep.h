#pragma once
// Contact detection between the host's pieces, which meet along x: the pairs of pieces with a
// radius whose gap |dx| - r1 - r2 is at most the reach.  The pieces are sorted by their lower
// end x - r and swept, so that a detection costs n log n for the sort plus one test for each
// pair whose intervals, widened by the reach, overlap, where testing every pair costs n^2.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace morvanehost {

class PiecePairSweep {
public:
    // Calls found(a, b) for every such pair, a the piece with the smaller x (the lower index
    // when both are level), in the order of a walk over all pairs by index (i, then j > i).
    // Pieces is read through size(), radius(i) (0: no surface) and x(i); a piece whose x or
    // radius is no finite number touches nothing.  The buffers stay for the next call.
    template <class Pieces, class Found>
    void forEachPairWithin(const Pieces& pieces, double reach, Found&& found) {
        ends_.clear();
        const std::size_t n = pieces.size();
        for (std::size_t i = 0; i < n; ++i) {
            const double r = pieces.radius(i);
            const double x = pieces.x(i);
            if (!(r > 0.0) || !std::isfinite(r) || !std::isfinite(x)) continue;
            ends_.push_back({x - r, x + r, unsigned(i)});
        }
        std::sort(ends_.begin(), ends_.end(), [](const End& a, const End& b) {
            return a.lower < b.lower || (a.lower == b.lower && a.index < b.index);
        });
        pairs_.clear();
        for (std::size_t a = 0; a < ends_.size(); ++a) {
            const End& first = ends_[a];
            const double limit = first.upper + reach;
            for (std::size_t b = a + 1; b < ends_.size() && ends_[b].lower <= limit; ++b) {
                const unsigned i = std::min(first.index, ends_[b].index);
                const unsigned j = std::max(first.index, ends_[b].index);
                const double gap = std::fabs(pieces.x(j) - pieces.x(i)) - pieces.radius(i) - pieces.radius(j);
                if (gap <= reach) pairs_.emplace_back(i, j);
            }
        }
        std::sort(pairs_.begin(), pairs_.end());
        for (const auto& [i, j] : pairs_) {
            const bool ordered = pieces.x(j) - pieces.x(i) >= 0.0;
            found(ordered ? i : j, ordered ? j : i);
        }
    }

private:
    struct End {
        double lower, upper;
        unsigned index;
    };
    std::vector<End> ends_;
    std::vector<std::pair<unsigned, unsigned>> pairs_;
};

} // namespace morvanehost
