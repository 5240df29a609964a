// The critical time step of the explicit mechanical scheme: for every node the square root of
// its mass over the stiffness of its springs (and of its rotational inertia over their
// rotational stiffness), the smallest over the lattice.

#include "lattice/lattice.h"

#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "lattice/node.h"
#include "lattice/spinlock.h"
#include "lattice/spring.h"
#include "sublattice/sblattice.h"

#include <QDebug>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace voduzavavedur {

double Lattice::computeCriticalTimestep(const Global& global) {
    const double* c = global.getLatticeConstants();
    const double c5 = c[5];
    const double c13 = c[13];
    const double resolution = global.getResolution();
    // Ghosts come after the own elements; the owner of a ghost accounts for it.
    NodeArray::Position nodeCount = 0;
    while (nodeCount < nodes_.size() && !nodes_.isGhost(nodeCount)) ++nodeCount;

    // Rotational stiffness has no slot on the node: it lives here for the length of the pass.
    std::vector<double> rotational(static_cast<std::size_t>(nodeCount), 0.0);
    for (NodeArray::Position i = 0; i < nodeCount; ++i)
        if (nodes_[i] != nullptr) nodes_[i]->setStiffnessSum(0.0);

    const auto springCount = springs_.size();
    for (SpringList::Position i = 0; i < springCount && !springs_.isGhost(i); ++i) {
        const SpringML* spring = springs_[i];
        if (spring == nullptr || spring->isInactive()) continue;
        const std::int64_t e1 = spring->end1();
        const std::int64_t e2 = spring->end2();
        Node* n1 = nodes_[e1];
        Node* n2 = nodes_[e2];
        if (n1->hasFlag(nodeflags::kCoreRemoved) || n2->hasFlag(nodeflags::kCoreRemoved)) continue;
        const int m1 = n1->materialIndex();
        const int m2 = n2->materialIndex();
        const double area = spring->faceArea();
        double k = 0.0;
        double r1 = 0.0;
        double r2 = 0.0;
        if (area != 0.0 && !spring->isBroken() && spring->getJointProperties() == nullptr) {
            // A Voronoi spring: axial stiffness of a bar of the face's cross-section, and a
            // rotational stiffness from the lever arms to the face centroid.
            const double length = (n2->position() - n1->position()).mag();
            const double d1 = (spring->contactPoint() - n1->position()).mag();
            const double d2 = (spring->contactPoint() - n2->position()).mag();
            k = c5 * 0.5 * (area / length) *
                (global.getMaterialYoungsModulus(m1) + global.getMaterialYoungsModulus(m2));
            // The facet's shear force follows the rotation of either node at its arm with the
            // full stiffness k, so the moment it returns grows by k arm^2 per radian.
            r1 = d1 * d1 * k;
            r2 = d2 * d2 * k;
        } else {
            const double s1 = materialParameters_.row(m1)[LatticeMaterialParameters::NormalStiffness];
            const double s2 = materialParameters_.row(m2)[LatticeMaterialParameters::NormalStiffness];
            k = (c13 * 0.5) * (n1->resolutionFactor() + n2->resolutionFactor()) * 0.5 * (s1 + s2);
        }
        n1->setStiffnessSum(n1->stiffnessSum() + k);
        n2->setStiffnessSum(n2->stiffnessSum() + k);
        // Ghost end nodes of an own spring have no slot: their owner sums them.
        if (e1 < nodeCount) rotational[static_cast<std::size_t>(e1)] += r1;
        if (e2 < nodeCount) rotational[static_cast<std::size_t>(e2)] += r2;
    }

    double dt = 1e20;
    bool any = false;
    for (NodeArray::Position i = 0; i < nodeCount; ++i) {
        const Node* node = nodes_[i];
        if (node == nullptr || node->stiffnessSum() == 0.0 || node->hasFlag(nodeflags::kCoreRemoved)) continue;
        const double f = node->resolutionFactor();
        const double mass = materialParameters_.row(node->materialIndex())[LatticeMaterialParameters::NodeMass] * f;
        double t = std::sqrt(mass / node->stiffnessSum());
        const double rot = rotational[static_cast<std::size_t>(i)];
        if (rot > 0.0) t = std::min(t, std::sqrt(f * 0.1 * mass * resolution * resolution / rot));
        dt = std::min(dt, t);
        any = true;
    }
    return any ? dt : 0.0;
}

void Lattice::updateIntrinsicTimestep(Global& global, const SpringData& spring) {
    if (spring.isBroken() || spring.faceArea() == 0.0 || spring.getJointProperties() != nullptr) return;
    // A sub-lattice spring joins nodes of the sub-lattice, which take their material rows from
    // the model's lattice.
    SBLattice* sub = spring.isSubLatticeSpring() ? global.subLattice() : nullptr;
    const Lattice* main = global.lattice() != nullptr ? global.lattice() : this;
    if (spring.isSubLatticeSpring() && sub == nullptr) return;
    NodeArray& nodes = sub != nullptr ? sub->getNodes() : nodes_;
    const LatticeMaterialParameters& parameters = sub != nullptr ? main->materialParameters() : materialParameters_;
    if (spring.end1() < 0 || spring.end1() >= nodes.size() || spring.end2() < 0 || spring.end2() >= nodes.size())
        return;
    Node* n1 = nodes[spring.end1()];
    Node* n2 = nodes[spring.end2()];
    const double* c = global.getLatticeConstants();
    const int m1 = n1->materialIndex();
    const int m2 = n2->materialIndex();
    const double length = (n2->position() - n1->position()).mag();
    if (!(length > 0.0)) return;
    using P = LatticeMaterialParameters;
    // The broken facet carries on as a lattice spring of the same resolution: the stiffness
    // and masses are those that computeCriticalTimestep sums and the kernel applies, the
    // resolution factors included, so that a fine region's step follows its own nodes.
    const double f = 0.5 * (n1->resolutionFactor() + n2->resolutionFactor());
    const double lattice =
        0.5 * c[13] * (parameters.row(m1)[P::NormalStiffness] + parameters.row(m2)[P::NormalStiffness]) * f;
    const double facet = 0.5 * (global.getMaterialYoungsModulus(m1) + global.getMaterialYoungsModulus(m2)) *
                         (spring.faceArea() / length) * c[5];
    const double change = lattice - facet;
    double k1 = 0.0;
    double k2 = 0.0;
    {
        // Both sums change together or not at all; the locks are taken in node order, so two
        // breaks at a shared node never wait on each other in turn.
        const bool firstLower = spring.end1() < spring.end2();
        SpinLockGuard first(firstLower ? n1->lockWord() : n2->lockWord());
        SpinLockGuard second(firstLower ? n2->lockWord() : n1->lockWord());
        k1 = n1->stiffnessSum() + change;
        k2 = n2->stiffnessSum() + change;
        if (!(k1 > 0.0) || !(k2 > 0.0)) return;
        n1->setStiffnessSum(k1);
        n2->setStiffnessSum(k2);
    }
    const double mass1 = parameters.row(m1)[P::NodeMass] * n1->resolutionFactor();
    const double mass2 = parameters.row(m2)[P::NodeMass] * n2->resolutionFactor();
    const double t = std::min(std::sqrt(mass1 / k1), std::sqrt(mass2 / k2));

    // The mechanical step is the intrinsic step that the cycle reads; breaks on several
    // threads at once leave the smallest of their steps.
    std::atomic_ref<double> step(global.values().mechanicalTimeStep);
    double previous = step.load();
    while (previous > t && !step.compare_exchange_weak(previous, t)) {
    }
    // Over several processes the step is lowered where the spring is, and each process holds
    // only its breaks: rank 0 tells, in the order of the breaks, once every process has taken
    // the lowered step (synchronizeTimestep).
    if (LatticeInterface::me_ != nullptr && LatticeInterface::me_->mpiOn()) {
        if (t < synchronizedStep_) {
            SpinLockGuard guard(stepLoweringLock_);
            stepLowerings_.push_back({breakPlace_, t});
        }
        return;
    }
    if (previous > t) reportLoweredStep(previous, t, global.getSimulationTime());
}

void Lattice::reportLoweredStep(double previous, double lowered, double time) {
    qDebug().noquote() << QString::asprintf(" Reduced tdelIntrinsic from %g to %g. Time is %g\n", previous, lowered,
                                            time);
}

} // namespace voduzavavedur
