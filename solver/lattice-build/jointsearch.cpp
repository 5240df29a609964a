#include "lattice-build/jointsearch.h"

#include "lattice-build/latticecellspace.h"
#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "lattice/spring.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>

namespace voduzavavedur {

using kavoro::DVect;

namespace {

// The cell index of coordinate v along an axis of n cells from origin o, clamped into the grid.
std::int32_t cellIndex(double v, double o, double h, std::int32_t n) {
    const double f = std::floor((v - o) / h);
    // Compared as doubles first so that a far point cannot overflow the conversion.
    if (!(f > 0.0)) return 0;
    if (f >= double(n - 1)) return n - 1;
    return static_cast<std::int32_t>(f);
}

} // namespace

DVect JointSpringSearch::midpoint(const SpringML& spring) const {
    return (nodes_[spring.end1()]->position() + nodes_[spring.end2()]->position()) * 0.5;
}

double JointSpringSearch::reach() const {
    if (reach_ >= 0.0) return reach_;
    double longest2 = 0.0;
    for (std::int32_t c = 0; c < cells_.cellCount(); ++c)
        for (const SpringML* s : cells_.cell(c))
            longest2 = std::max(longest2, (nodes_[s->end2()]->position() - nodes_[s->end1()]->position()).mag2());
    // Half the longest spring bounds how far a midpoint lies from any point of its spring;
    // the small surplus covers rounding in the callers' distance tests.
    reach_ = 0.5 * std::sqrt(longest2) * (1.0 + 1e-9) + 1e-12;
    return reach_;
}

void JointSpringSearch::collectNearPlane(const DVect& point, const DVect& normal, const DVect& lo, const DVect& hi,
                                         std::vector<SpringML*>& out) const {
    out.clear();
    const double nmag = normal.mag();
    if (cells_.cellCount() == 0 || !(nmag > 0.0)) return;
    const DVect n = normal / nmag;
    const double pad = reach();
    const double h = cells_.cellSize();
    const DVect& o = cells_.origin();
    const std::array<std::int32_t, 3> count{cells_.nx(), cells_.ny(), cells_.nz()};

    // Walk the columns of cells along the axis k where the plane is steepest; in each column
    // the plane passes through a short run of cells, widened by how far a midpoint can lie
    // off the plane (pad / |n_k| along k).
    std::size_t k = 0;
    for (std::size_t a = 1; a < 3; ++a)
        if (std::fabs(n[a]) > std::fabs(n[k])) k = a;
    const std::size_t a = (k + 1) % 3;
    const std::size_t b = (k + 2) % 3;
    // The grid covers every midpoint, so a search box off the grid finds nothing.
    for (std::size_t axis = 0; axis < 3; ++axis)
        if (hi[axis] + pad < o[axis] || lo[axis] - pad > o[axis] + h * count[axis]) return;
    const std::int32_t aLo = cellIndex(lo[a] - pad, o[a], h, count[a]);
    const std::int32_t aHi = cellIndex(hi[a] + pad, o[a], h, count[a]);
    const std::int32_t bLo = cellIndex(lo[b] - pad, o[b], h, count[b]);
    const std::int32_t bHi = cellIndex(hi[b] + pad, o[b], h, count[b]);
    const double offPlane = pad / std::fabs(n[k]);
    const double kMin = lo[k] - pad;
    const double kMax = hi[k] + pad;
    // The plane's k coordinate over (x_a, x_b).
    const auto planeK = [&](double xa, double xb) {
        return point[k] - (n[a] * (xa - point[a]) + n[b] * (xb - point[b])) / n[k];
    };
    std::array<std::int32_t, 3> c{};
    for (std::int32_t i = aLo; i <= aHi; ++i) {
        const double a0 = o[a] + h * i;
        for (std::int32_t j = bLo; j <= bHi; ++j) {
            const double b0 = o[b] + h * j;
            const double v00 = planeK(a0, b0);
            const double v10 = planeK(a0 + h, b0);
            const double v01 = planeK(a0, b0 + h);
            const double v11 = planeK(a0 + h, b0 + h);
            const double low = std::max(std::min({v00, v10, v01, v11}) - offPlane, kMin);
            const double high = std::min(std::max({v00, v10, v01, v11}) + offPlane, kMax);
            if (!(low <= high) || high < o[k] || low > o[k] + h * count[k]) continue;
            const std::int32_t kLo = cellIndex(low, o[k], h, count[k]);
            const std::int32_t kHi = cellIndex(high, o[k], h, count[k]);
            c[a] = i;
            c[b] = j;
            for (std::int32_t m = kLo; m <= kHi; ++m) {
                c[k] = m;
                const auto& springs = cells_.cell(c[0] + count[0] * (c[1] + count[1] * c[2]));
                out.insert(out.end(), springs.begin(), springs.end());
            }
        }
    }
    // Each spring sits in one cell, so there are no duplicates.
}

void JointSpringSearch::sortInListOrder(std::vector<SpringML*>& springs) {
    // The builders number springs in the order they append them, so id order is the order
    // of the spring list.  Ids are plain member reads here: this sort runs once per joint.
    std::sort(springs.begin(), springs.end(), [](const SpringML* a, const SpringML* b) {
        return a->id() != b->id() ? a->id() < b->id() : std::less<const SpringML*>()(a, b);
    });
}

void JointSpringSearch::collectNearPlane(const DVect& point, const DVect& normal, std::vector<SpringML*>& out) const {
    const double h = cells_.cellSize();
    const DVect& o = cells_.origin();
    const DVect top = o + DVect(h * cells_.nx(), h * cells_.ny(), h * cells_.nz());
    collectNearPlane(point, normal, o, top, out);
}

void JointSpringSearch::collectInBox(const DVect& lo, const DVect& hi, std::vector<SpringML*>& out) const {
    out.clear();
    if (cells_.cellCount() == 0) return;
    const double h = cells_.cellSize();
    const DVect& o = cells_.origin();
    const std::array<std::int32_t, 3> count{cells_.nx(), cells_.ny(), cells_.nz()};
    std::array<std::int32_t, 3> from{}, to{};
    for (std::size_t a = 0; a < 3; ++a) {
        from[a] = cellIndex(lo[a], o[a], h, count[a]);
        to[a] = cellIndex(hi[a], o[a], h, count[a]);
    }
    for (std::int32_t k = from[2]; k <= to[2]; ++k)
        for (std::int32_t j = from[1]; j <= to[1]; ++j)
            for (std::int32_t i = from[0]; i <= to[0]; ++i) {
                const auto& springs = cells_.cell(i + count[0] * (j + count[1] * k));
                out.insert(out.end(), springs.begin(), springs.end());
            }
}

void JointContactMarks::startJoint(NodeArray& nodes) {
    if (!swept_) {
        // Marks may be left from an earlier pass or a restored model.
        for (std::int64_t i = 0; i < nodes.size(); ++i)
            if (Node* node = nodes[i]) node->removeFlags(nodeflags::kJointEnd);
        swept_ = true;
    } else {
        for (Node* node : marked_) node->removeFlags(nodeflags::kJointEnd);
    }
    marked_.clear();
}

void JointContactMarks::mark(Node& node) {
    if (node.hasFlag(nodeflags::kJointEnd)) return;
    node.addFlags(nodeflags::kJointEnd);
    marked_.push_back(&node);
}

} // namespace voduzavavedur
