#include "lattice-build/jointsearch.h"

#include "lattice-build/latticecellspace.h"
#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "ostrel005_64/exception.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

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

JointSpringSearch::JointSpringSearch(const std::vector<SpringData*>& springs, double cellSize, const NodeArray& nodes)
    : nodes_(nodes) {
    if (springs.empty()) return;
    DVect lo(std::numeric_limits<double>::max());
    DVect hi(-std::numeric_limits<double>::max());
    double longest2 = 0.0;
    for (const SpringData* s : springs) {
        if (s->end1() < 0 || s->end1() >= nodes_.size() || s->end2() < 0 || s->end2() >= nodes_.size())
            throw kavoro::Exception(QStringLiteral("invalid vector<T> subscript"));
        const DVect m = midpoint(*s);
        for (std::size_t a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], m[a]);
            hi[a] = std::max(hi[a], m[a]);
        }
        longest2 = std::max(longest2, (nodes_[s->end2()]->position() - nodes_[s->end1()]->position()).mag2());
    }
    ownSize_ = cellSize > 0.0 ? cellSize : std::sqrt(longest2);
    if (!(ownSize_ > 0.0)) ownSize_ = 1.0;
    ownOrigin_ = lo;
    std::size_t cells = 1;
    for (std::size_t a = 0; a < 3; ++a) {
        ownCount_[a] = static_cast<std::int32_t>(std::floor((hi[a] - lo[a]) / ownSize_)) + 1;
        cells *= static_cast<std::size_t>(ownCount_[a]);
    }
    own_.resize(cells);
    for (SpringData* s : springs) {
        const DVect m = midpoint(*s);
        std::int32_t c[3];
        for (std::size_t a = 0; a < 3; ++a) c[a] = cellIndex(m[a], ownOrigin_[a], ownSize_, ownCount_[a]);
        own_[static_cast<std::size_t>(c[0] + ownCount_[0] * (c[1] + ownCount_[1] * c[2]))].push_back(s);
    }
}

std::int32_t JointSpringSearch::cellCount() const {
    return lattice_ != nullptr ? lattice_->cellCount() : static_cast<std::int32_t>(own_.size());
}

double JointSpringSearch::cellSize() const { return lattice_ != nullptr ? lattice_->cellSize() : ownSize_; }

DVect JointSpringSearch::origin() const { return lattice_ != nullptr ? lattice_->origin() : ownOrigin_; }

std::int32_t JointSpringSearch::cellsAlong(std::size_t axis) const {
    if (lattice_ == nullptr) return ownCount_[axis];
    return axis == 0 ? lattice_->nx() : axis == 1 ? lattice_->ny() : lattice_->nz();
}

void JointSpringSearch::appendCell(std::int32_t index, std::vector<SpringData*>& out) const {
    if (lattice_ != nullptr) {
        const std::vector<SpringML*>& cell = lattice_->cell(index);
        out.insert(out.end(), cell.begin(), cell.end());
    } else {
        const std::vector<SpringData*>& cell = own_[static_cast<std::size_t>(index)];
        out.insert(out.end(), cell.begin(), cell.end());
    }
}

DVect JointSpringSearch::midpoint(const SpringData& spring) const {
    return (nodes_[spring.end1()]->position() + nodes_[spring.end2()]->position()) * 0.5;
}

double JointSpringSearch::reach() const {
    if (reach_ >= 0.0) return reach_;
    double longest2 = 0.0;
    std::vector<SpringData*> cell;
    for (std::int32_t c = 0; c < cellCount(); ++c) {
        cell.clear();
        appendCell(c, cell);
        for (const SpringData* s : cell)
            longest2 = std::max(longest2, (nodes_[s->end2()]->position() - nodes_[s->end1()]->position()).mag2());
    }
    // Half the longest spring bounds how far a midpoint lies from any point of its spring;
    // the small surplus covers rounding in the callers' distance tests.
    reach_ = 0.5 * std::sqrt(longest2) * (1.0 + 1e-9) + 1e-12;
    return reach_;
}

void JointSpringSearch::collectNearPlane(const DVect& point, const DVect& normal, const DVect& lo, const DVect& hi,
                                         std::vector<SpringData*>& out) const {
    out.clear();
    const double nmag = normal.mag();
    if (cellCount() == 0 || !(nmag > 0.0)) return;
    const DVect n = normal / nmag;
    const double pad = reach();
    const double h = cellSize();
    const DVect o = origin();
    const std::array<std::int32_t, 3> count{cellsAlong(0), cellsAlong(1), cellsAlong(2)};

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
                appendCell(c[0] + count[0] * (c[1] + count[1] * c[2]), out);
            }
        }
    }
    // Each spring sits in one cell, so there are no duplicates.
}

void JointSpringSearch::sortInListOrder(std::vector<SpringData*>& springs) {
    // The builders number springs in the order they append them, so id order is the order
    // of the spring list.  Ids are plain member reads here: this sort runs once per joint.
    std::sort(springs.begin(), springs.end(), [](const SpringData* a, const SpringData* b) {
        return a->id() != b->id() ? a->id() < b->id() : std::less<const SpringData*>()(a, b);
    });
}

void JointSpringSearch::collectNearPlane(const DVect& point, const DVect& normal, std::vector<SpringData*>& out) const {
    const double h = cellSize();
    const DVect o = origin();
    const DVect top = o + DVect(h * cellsAlong(0), h * cellsAlong(1), h * cellsAlong(2));
    collectNearPlane(point, normal, o, top, out);
}

void JointSpringSearch::collectInBox(const DVect& lo, const DVect& hi, std::vector<SpringData*>& out) const {
    out.clear();
    if (cellCount() == 0) return;
    const double h = cellSize();
    const DVect o = origin();
    const std::array<std::int32_t, 3> count{cellsAlong(0), cellsAlong(1), cellsAlong(2)};
    std::array<std::int32_t, 3> from{}, to{};
    for (std::size_t a = 0; a < 3; ++a) {
        from[a] = cellIndex(lo[a], o[a], h, count[a]);
        to[a] = cellIndex(hi[a], o[a], h, count[a]);
    }
    for (std::int32_t k = from[2]; k <= to[2]; ++k)
        for (std::int32_t j = from[1]; j <= to[1]; ++j)
            for (std::int32_t i = from[0]; i <= to[0]; ++i) appendCell(i + count[0] * (j + count[1] * k), out);
}

void JointContactMarks::startJoint(NodeArray& nodes) {
    if (off_) return;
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
    if (off_ || node.hasFlag(nodeflags::kJointEnd)) return;
    node.addFlags(nodeflags::kJointEnd);
    marked_.push_back(&node);
}

} // namespace voduzavavedur
