// Fluid joints at springs that break (or are opened) while the model runs: the new joint is
// filed in the fluid-joint grid and joined by pipes to the joints within its radius.  The
// joint of a crack owes the fluid it is made with until the flow from them has brought it, and
// a neighbour keeps its fluid as its disc changes, so that the network's fluid stays what was
// pumped into it.

#include "fluid/fluidjoint.h"
#include "fluid/heldopen.h"

#include "lattice/crackfluid.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spinlock.h"
#include "lattice/spring.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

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
// film), down to the floor the flow passes keep it at; what the floor holds open beyond the
// kept fluid is owed.
void addPipeEnd(FJoint& j, Pipe* pipe, double h, bool keepFluid, double volumeFactor) {
    SpinLockGuard guard(j.lock);
    const double count = j.pipeCount;
    const double before = j.averageLength.toDouble();
    const double after = (before * count + h) / (count + 1.0);
    j.averageLength.fromDouble(after);
    ++j.pipeCount;
    j.addPipe(pipe);
    if (keepFluid && before > 0.0 && after > 0.0 && j.saturation > 0.0 && j.aperture > 0.0) {
        const double kept = j.aperture * (before / after) * (before / after);
        const double floor = std::min(j.aperture, apertureFloor(j));
        j.aperture = kept;
        holdOpen(j, floor, std::numbers::pi * volumeFactor * after * after);
    }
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
    // The grid's order of the joints in reach depends on its cells and on when each joint was
    // filed, which differs between one process and a process's box of the model; the joint's
    // mean half length and its neighbours' apertures are rounded in the order of the pipes, so
    // the joints are piped in the order of their positions (then springs), the same anywhere.
    std::vector<FJoint*>& near = nearScratch_;
    near.clear();
    grid_->forEachNear(centre, radius, [&](FJoint* other) {
        if (other != joint && (other->position - centre).mag() <= radius) near.push_back(other);
    });
    std::sort(near.begin(), near.end(), [lattice](const FJoint* a, const FJoint* b) {
        const kavoro::DVect& p = a->position;
        const kavoro::DVect& q = b->position;
        if (p.x() != q.x()) return p.x() < q.x();
        if (p.y() != q.y()) return p.y() < q.y();
        if (p.z() != q.z()) return p.z() < q.z();
        const std::int64_t sa = a->spring != nullptr ? lattice->breakOrderId(*a->spring) : -1;
        const std::int64_t sb = b->spring != nullptr ? lattice->breakOrderId(*b->spring) : -1;
        return sa < sb;
    });
    for (FJoint* other : near) {
        const double d = (other->position - centre).mag();
        Pipe* pipe = addPipe(joint, other);
        registerPipeWithDomain(pipe);
        if (isolateClusters) {
            // A pipe into a blocking cluster is sealed unless the neighbour's cluster is fed at
            // an injection rate, which its neighbouring cracks take up.
            const bool block = jointBlocked || (blocked.contains(other) && !lattice->isInClusterOfType1(other));
            if (block) {
                pipe->impermeable = true;
                pipe->flowRate = 0.0;
            }
        }
        pipe->length = std::max(d, 0.5 * radius);
        const double h = 0.5 * pipe->length;
        addPipeEnd(*joint, pipe, h, false, volumeFactor);  // a new joint has no fluid of its own yet
        addPipeEnd(*other, pipe, h, true, volumeFactor);
        pipe->aperture = 0.5 * (joint->aperture + other->aperture);
        other->volume = discVolume(other->averageLength.toDouble(), other->aperture, volumeFactor);
        joint->volume = discVolume(joint->averageLength.toDouble(), joint->aperture, volumeFactor);
    }
}

void FluidJoint::createCrackFJoint(SpringML* spring, Lattice* lattice) {
    createFJointAtSpring(spring, lattice, true, true, nullptr);
    FJoint* joint = spring->fjoint();
    if (joint == nullptr) return;
    if (joint->pipeCount == 0 && joint->averageLength.toDouble() == 0.0) {
        // No joint within reach yet: the crack is a disc of the half length the volume pass
        // gives a joint without pipes, so that it has its volume (and owes it) from now on,
        // rather than from the next volume pass, which would fill it from nothing.
        const Node& n1 = *lattice->getNodes()[spring->end1()];
        const Node& n2 = *lattice->getNodes()[spring->end2()];
        const double r = 0.25 * settings_.fluidResolution * (n1.resolutionFactor() + n2.resolutionFactor());
        SpinLockGuard guard(joint->lock);
        joint->averageLength.fromDouble(r);
        joint->volume = discVolume(r, joint->aperture, settings_.fluidJointFactor);
    }
    // The crack's joint is made full, but no fluid has reached it yet: it owes its volume,
    // which the inflow from the joints it is piped to pays back before it widens or
    // pressurises the joint.
    joint->owedVolume = joint->saturation * joint->volume;
}

} // namespace voduzavavedur
