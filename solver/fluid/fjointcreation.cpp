// Fluid joints at springs that break (or are opened) while the model runs: the new joint is
// filed in the fluid-joint grid, joined by pipes to the joints within its radius and filled
// from them, so that the network's fluid stays what was pumped into it.

#include "fluid/fluidjoint.h"

#include "lattice/crackfluid.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spinlock.h"
#include "lattice/spring.h"
#include "wellbore/clust.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace voduzavavedur {

namespace {

// Joint volume of a disc of radius r and thickness aperture.
double discVolume(double r, double aperture, double factor) { return std::numbers::pi * r * r * aperture * factor; }

// The aperture the flow passes keep the joint at, at least (m): wider for a joint of a cluster.
double apertureFloor(const FJoint& j) {
    return j.spring != nullptr && j.spring->connectivityPath() != nullptr ? crackfluid::kInjectionAperture
                                                                           : crackfluid::kMinimumAperture;
}

// Adds a pipe of half length h to the joint's mean half length and count; holds the joint lock.
// The joint's volume is a disc of that half length: with keepFluid, a joint that holds fluid
// keeps it, so its aperture takes the change of the disc's area (a wider disc, a thinner
// film), down to the floor the flow passes keep it at.
void addPipeEnd(FJoint& j, Pipe* pipe, double h, bool keepFluid) {
    SpinLockGuard guard(j.lock);
    const double count = j.pipeCount;
    const double before = j.averageLength.toDouble();
    const double after = (before * count + h) / (count + 1.0);
    j.averageLength.fromDouble(after);
    ++j.pipeCount;
    j.addPipe(pipe);
    if (keepFluid && before > 0.0 && after > 0.0 && j.saturation > 0.0 && j.aperture > 0.0) {
        const double kept = j.aperture * (before / after) * (before / after);
        j.aperture = std::max(kept, std::min(j.aperture, apertureFloor(j)));
    }
}

// The fluid of a new joint comes from the joints it is piped to: each gives a share in
// proportion to the fluid it holds, as a thinner film (down to its floor), so that a crack
// adds no fluid to the network.  The new joint starts full at the aperture that fluid gives
// it (at least kMinimumAperture).  Pressures are left as they are: the flow passes equalise
// them.  Copies of another process's joints give nothing.
void fillFromNeighbours(FJoint& joint, const std::vector<FJoint*>& neighbours, double wanted, double factor) {
    const double r = joint.averageLength.toDouble();
    const double area = std::numbers::pi * factor * r * r;
    if (!(area > 0.0) || !(wanted > 0.0)) return;
    struct Share {
        FJoint* joint;
        double disc;       // m2 of the neighbour's disc, times its saturation
        double available;  // m3 above its floor
    };
    std::vector<Share> shares;
    double total = 0.0;
    for (FJoint* n : neighbours) {
        const double rn = n->averageLength.toDouble();
        const double disc = std::numbers::pi * factor * rn * rn * n->saturation;
        const double available = disc * std::max(0.0, n->aperture - apertureFloor(*n));
        if (!(available > 0.0)) continue;
        shares.push_back({n, disc, available});
        total += available;
    }
    const double taken = std::min(wanted, total);
    if (taken > 0.0) {
        for (const Share& s : shares) {
            SpinLockGuard guard(s.joint->lock);
            s.joint->aperture -= taken * (s.available / total) / s.disc;
        }
    }
    joint.aperture = std::max(taken / area, crackfluid::kMinimumAperture);
}

} // namespace

void FluidJoint::createFJointAtSpring(SpringML* spring, Lattice* lattice, bool isolateClusters, bool connect,
                                      const double* aperture) {
    if (spring->isSubLatticeSpring()) return;
    SpinLockGuard creation(creationLock_);
    if (lattice_ == nullptr) lattice_ = lattice;
    const NodeArray& nodes = lattice->getNodes();
    const auto node = [&nodes](std::int64_t index) -> const Node& {
        if (index < 0 || index >= nodes.size() || nodes[index] == nullptr)
            throw std::out_of_range("invalid vector<T> subscript");
        return *nodes[index];
    };
    const Node& n1 = node(spring->end1());
    const Node& n2 = node(spring->end2());
    const double meanFactor = 0.5 * (n1.resolutionFactor() + n2.resolutionFactor());

    FJoint* joint = addFJoint(spring, *lattice);
    registerFJointWithDomain(joint);
    joint->saturation = 1.0;
    joint->state = connect;
    double a = 0.0;
    if (aperture != nullptr)
        a = *aperture;
    else
        a = 1e-4 * (settings_.subLatticeActive ? settings_.subLatticeResolution : settings_.resolution * meanFactor);
    joint->aperture = a < 1e-6 ? 1e-6 : a;

    if (!grid_->hasCells()) return;
    grid_->insert(joint);
    if (!connect) return;

    const double radius = settings_.fluidResolution * meanFactor;
    const kavoro::DVect centre = joint->position;
    const QSet<FJoint*>& blocked = lattice->blockedClusterJoints();
    const bool jointBlocked = isolateClusters && blocked.contains(joint);
    const double volumeFactor = settings_.fluidJointFactor;
    std::vector<FJoint*> sources;
    grid_->forEachNear(centre, radius, [&](FJoint* other) {
        if (other == joint) return;
        const double d = (other->position - centre).mag();
        if (d > radius) return;
        Pipe* pipe = addPipe(joint, other);
        registerPipeWithDomain(pipe);
        if (isolateClusters) {
            bool block = jointBlocked;
            if (!block && blocked.contains(other)) {
                const ICluster* c = other->spring->connectivityPath();
                const bool kindOne = c != nullptr && static_cast<const Clust*>(c)->kind() == Clust::OpenHole;
                block = !kindOne;
            }
            if (block) {
                pipe->impermeable = true;
                pipe->flowRate = 0.0;
            }
        }
        pipe->length = std::max(d, 0.5 * radius);
        const double h = 0.5 * pipe->length;
        addPipeEnd(*joint, pipe, h, false);  // it takes its fluid once every pipe is made
        addPipeEnd(*other, pipe, h, true);
        pipe->aperture = 0.5 * (joint->aperture + other->aperture);
        other->volume = discVolume(other->averageLength.toDouble(), other->aperture, volumeFactor);
        joint->volume = discVolume(joint->averageLength.toDouble(), joint->aperture, volumeFactor);
        if (!pipe->impermeable && !other->ghost && other->state) sources.push_back(other);
    });
    if (joint->pipeCount == 0) return;
    fillFromNeighbours(*joint, sources, joint->volume, volumeFactor);
    joint->volume = discVolume(joint->averageLength.toDouble(), joint->aperture, volumeFactor);
    for (FJoint* other : sources)
        other->volume = discVolume(other->averageLength.toDouble(), other->aperture, volumeFactor);
}

} // namespace voduzavavedur
