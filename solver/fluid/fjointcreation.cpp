// Fluid joints at springs that break (or are opened) while the model runs: the new joint is
// filed in the fluid-joint grid and joined by pipes to the joints within its radius.

#include "fluid/fluidjoint.h"

#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spinlock.h"
#include "lattice/spring.h"
#include "wellbore/clust.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace voduzavavedur {

namespace {

// Joint volume of a disc of radius r and thickness aperture.
double discVolume(double r, double aperture, double factor) { return std::numbers::pi * r * r * aperture * factor; }

// Adds a pipe of half length h to the joint's mean half length and count; holds the joint lock.
void addPipeEnd(FJoint& j, Pipe* pipe, double h) {
    SpinLockGuard guard(j.lock);
    const double count = j.pipeCount;
    j.averageLength.fromDouble((j.averageLength.toDouble() * count + h) / (count + 1.0));
    ++j.pipeCount;
    j.addPipe(pipe);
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
        addPipeEnd(*joint, pipe, h);
        addPipeEnd(*other, pipe, h);
        pipe->aperture = 0.5 * (joint->aperture + other->aperture);
        other->volume = discVolume(other->averageLength.toDouble(), other->aperture, volumeFactor);
        joint->volume = discVolume(joint->averageLength.toDouble(), joint->aperture, volumeFactor);
    });
}

} // namespace voduzavavedur
