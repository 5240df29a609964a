// The injected fluid's temperature front in the fracture network: the share of injected fluid
// in each joint moves along the pipes with the flow, and a joint that the injected fluid has
// mostly filled gives its spring the injected fluid's temperature.  The spring then keeps that
// temperature (heat conduction leaves it alone) while it still heats or cools the rock around
// it through the node averages.

#include "fluid/fluidjoint.h"

#include "driver/global.h"
#include "lattice/spinlock.h"
#include "lattice/spring.h"
#include "mpi/impidomain.h"

namespace voduzavavedur {

namespace {

// A joint holding at least this share of injected fluid has the injected fluid's temperature.
constexpr double kFrontShare = 0.5;

bool ownJoint(const FJoint& j, const IMPIDomain* domain) {
    return !j.ghost && (domain == nullptr || domain->isIn(&j, nullptr, nullptr) == 1);
}

} // namespace

void FluidJoint::transportInjectedFraction() {
    if (pipes_.isEmpty()) return;
    const double dt = fTimeStep_;
    const bool decomposed = pipes_.domain() != nullptr;
    pipes_.runParallel([pipes = pipes_.constData(), dt, decomposed](PipeList::Position first, PipeList::Position end) {
        for (PipeList::Position i = first; i < end; ++i) {
            Pipe& p = *pipes[i];
            if ((decomposed && p.ghost) || !p.isActive()) continue;
            FJoint& e1 = *p.joint1;
            FJoint& e2 = *p.joint2;
            // A joint without volume can neither give nor take a share: carrying into it would
            // divide by zero and what it was given would be lost.
            if (!(e1.volume > 0.0) || !(e2.volume > 0.0)) continue;
            const double q = p.flowRate;  // positive from joint2 into joint1
            const double moved = dt * q * (q > 0.0 ? e2.secondaryValue : e1.secondaryValue);
            if (moved == 0.0) continue;
            {
                SpinLockGuard guard(e1.lock);
                e1.injectedFractionChange.accumulate(moved / e1.volume);
            }
            {
                SpinLockGuard guard(e2.lock);
                e2.injectedFractionChange.accumulate(-moved / e2.volume);
            }
        }
    });
}

void FluidJoint::applyInjectedFraction(Global* global) {
    if (fjoints_.isEmpty() || global == nullptr) return;
    const double temperature = global->values().injectedFluidTemperature;
    const IMPIDomain* domain = fjoints_.domain();
    fjoints_.runParallel([joints = fjoints_.constData(), domain, temperature](FJointList::Position first,
                                                                             FJointList::Position end) {
        for (FJointList::Position i = first; i < end; ++i) {
            FJoint& j = *joints[i];
            if (!ownJoint(j, domain) || !j.isActive()) continue;
            // A cluster's joints are fed with injected fluid only: they keep their share.
            if (j.spring->connectivityPath() == nullptr) j.secondaryValue += j.injectedFractionChange.toDouble();
            j.injectedFractionChange.fromDouble(0.0);
            if (j.secondaryValue >= kFrontShare && !j.temperatureFront) {
                j.spring->setTemperature(temperature);
                j.temperatureFront = true;
            }
        }
    });
}

} // namespace voduzavavedur
