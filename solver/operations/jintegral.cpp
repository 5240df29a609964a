// The J-integral at a loaded spring, a measure of the energy release rate of a crack front
// there: a discrete contour integral over the nodes within a sphere around the spring's
// midpoint.  At each such node the traction is built from the forces of the springs that end
// there, the displacement gradient is fitted by least squares to the displacements of their
// other ends, and the strain energy of the springs enters as the energy term.  Both are
// projected on the two directions across the spring (the crack plane's in-plane normal
// directions) and combined into one magnitude.

#include "driver/densesolver.h"
#include "facade/latticeinterface.h"
#include "lattice/jintegralneighbourhood.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"

#include <cmath>
#include <memory>
#include <unordered_map>

namespace voduzavavedur {

namespace {

// The facade is asked for pending GUI events this often while a neighbourhood is collected.
constexpr int kEventPollInterval = 10000;

using kavoro::DVect;

DVect unitOrZero(const DVect& v) {
    const double length = v.mag();
    return length != 0.0 ? v / length : v;
}

// The end of spring that is not node.
std::int64_t otherEnd(const SpringML& spring, std::int64_t node) {
    return spring.getNode1Index() == node ? spring.getNode2Index() : spring.getNode1Index();
}

} // namespace

void Lattice::dropJIntegralNeighbourhoods() {
    for (SpringML* spring : springs_)
        if (spring != nullptr && spring->jIntegralNeighbourhood() != nullptr) spring->setJIntegralNeighbourhood(nullptr);
}

double Lattice::computeJIntegral(const double& normalForce, const ISpring& ispring, const double& radius) {
    // A spring in compression has no opening crack front; a sphere of no size holds no contour.
    if (!(normalForce > 0.0) || !(radius > 0.0)) return 0.0;
    // The lattice owns its springs: the neighbourhood is a cache the lattice keeps on them.
    auto* spring = dynamic_cast<SpringML*>(const_cast<ISpring*>(&ispring));
    if (spring == nullptr) return 0.0;

    const DVect p1 = nodeAt(spring->getNode1Index())->position();
    const DVect p2 = nodeAt(spring->getNode2Index())->position();
    const DVect centre = (p1 + p2) * 0.5;

    if (spring->jIntegralNeighbourhood() == nullptr) {
        // Without filed springs (a cell space not yet built) nothing can be found; an empty
        // neighbourhood kept now would answer 0 at this spring for good.
        if (springCells().cellCount() == 0) return 0.0;
        SpringSet found;
        springCells().collectInSphere(nodes_, centre, radius, found);
        auto neighbourhood = std::make_unique<JIntegralNeighbourhood>();
        std::unordered_map<std::int64_t, std::size_t> entryOfNode;
        int collected = 0;
        for (const SpringML* s : found) {
            if (++collected % kEventPollInterval == 0 && LatticeInterface::me_ != nullptr)
                (void)LatticeInterface::me_->checkGuiEvents();
            for (const std::int64_t end : {s->getNode1Index(), s->getNode2Index()}) {
                const Node* node = nodeAt(end);
                if (node == nullptr || (node->position() - centre).mag() > radius) continue;
                const auto [it, added] = entryOfNode.try_emplace(end, neighbourhood->entries.size());
                if (added) neighbourhood->entries.push_back({end, {}});
                std::vector<const SpringML*>& list = neighbourhood->entries[it->second].springs;
                // A spring whose two ends are the same node is listed there once.
                if (list.empty() || list.back() != s) list.push_back(s);
            }
        }
        spring->setJIntegralNeighbourhood(std::move(neighbourhood));
    }

    // The frame across the spring: d along it, e1 and e2 perpendicular to it and each other.
    const DVect d = unitOrZero(p2 - p1);
    const DVect w(d.z(), d.x(), d.y());
    const DVect e1 = unitOrZero(w - d * d.dot(w));
    const DVect e2 = e1.cross(d);

    double j1 = 0.0, j2 = 0.0, w1 = 0.0, w2 = 0.0;
    for (const JIntegralNeighbourhood::Entry& entry : spring->jIntegralNeighbourhood()->entries) {
        const Node* node = nodeAt(entry.node);
        if (node == nullptr) continue;
        const DVect offset = node->position() - centre;
        const double r = offset.mag();
        // A node at the centre itself has no direction on the contour.
        if (r == 0.0) continue;
        const DVect n = offset / radius;

        // T(i, j) = sum of f_i b_j and the strain energy U = sum of f . du / 2.
        double t[3][3] = {};
        double energy = 0.0;
        DVect meanPosition, meanDisplacement;
        int m = 0;
        for (const SpringML* s : entry.springs) {
            const Node* a = nodeAt(s->getNode1Index());
            const Node* b = nodeAt(s->getNode2Index());
            const Node* other = nodeAt(otherEnd(*s, entry.node));
            if (a == nullptr || b == nullptr || other == nullptr) continue;
            const DVect branch = a->position() - b->position();
            const DVect& f = s->force();
            for (std::size_t i = 0; i < 3; ++i)
                for (std::size_t j = 0; j < 3; ++j) t[i][j] += f[i] * branch[j];
            energy += 0.5 * f.dot(a->displacement() - b->displacement());
            meanPosition += other->position();
            meanDisplacement += other->displacement();
            ++m;
        }
        // Fewer than four neighbours do not determine a gradient in three dimensions.
        if (m <= 3) continue;
        meanPosition = meanPosition / double(m);
        meanDisplacement = meanDisplacement / double(m);

        // Least squares: A g_q = B_q with A = sum (x - xm)(x - xm)^T and B_q = sum (x - xm)(u_q
        // - um_q); indices of the dense solver start at 1.
        double matrix[4 * 4] = {};
        double rhs[3][4] = {};
        for (const SpringML* s : entry.springs) {
            const Node* other = nodeAt(otherEnd(*s, entry.node));
            if (other == nullptr || nodeAt(s->getNode1Index()) == nullptr || nodeAt(s->getNode2Index()) == nullptr)
                continue;
            const DVect dx = other->position() - meanPosition;
            const DVect du = other->displacement() - meanDisplacement;
            for (std::size_t i = 0; i < 3; ++i) {
                for (std::size_t j = 0; j < 3; ++j) matrix[(i + 1) * 4 + j + 1] += dx[i] * dx[j];
                for (std::size_t q = 0; q < 3; ++q) rhs[q][i + 1] += dx[i] * du[q];
            }
        }
        int permutation[4] = {};
        double parity = 1.0;
        if (factorLU(matrix, 3, permutation, parity)) continue;  // a row of zeros: no gradient
        for (auto& b : rhs) solveLU(matrix, 3, permutation, b);

        // P_j = sum over a, q of n_a T(q, a) dU_q/dx_j: the traction on the contour times the
        // displacement derivative along j.
        DVect p;
        for (std::size_t j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (std::size_t q = 0; q < 3; ++q)
                for (std::size_t a = 0; a < 3; ++a) sum += n[a] * t[q][a] * rhs[q][j + 1];
            p[j] = sum;
        }
        j1 += e1.dot(p) / r;
        j2 += e2.dot(p) / r;
        w1 += e1.dot(n) * energy / r;
        w2 += e2.dot(n) * energy / r;
    }
    return std::sqrt((j1 - w1) * (j1 - w1) + (j2 - w2) * (j2 - w2)) / radius;
}

} // namespace voduzavavedur
