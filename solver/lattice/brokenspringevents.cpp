// Acoustic-emission events of broken springs: each break joins a new event that swallows the
// still-active events it touches, so a growing crack is reported as one event rather than as
// many small ones.

#include "driver/global.h"
#include "facade/aevents.h"
#include "facade/latticeinterface.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "mpi/impidomain.h"

#include <algorithm>
#include <cmath>

namespace voduzavavedur {

namespace {

// Steps an event of one resolution's extent stays open.
constexpr int kStepsPerResolution = 8;
// An event stays open at least this long however old it already is.
constexpr int kMinimumRemainingSteps = 2;

kavoro::DVect midpointOf(const NodeArray& nodes, const ISpring& spring) {
    const Node* a = nodes[static_cast<NodeArray::Position>(spring.getNode1Index())];
    const Node* b = nodes[static_cast<NodeArray::Position>(spring.getNode2Index())];
    return (a->position() + b->position()) * 0.5;
}

// The event has no setter for its age; copyFrom is the only way to take another's, so every
// other value is put back afterwards.
void takeAge(AEBrokenSpring& event, const AEBrokenSpring& older) {
    const kavoro::DVect position = event.position();
    const double magnitude = event.getMagnitude();
    const double start = event.getStartTime();
    const std::uint64_t id = event.id();
    const int remaining = event.remainingSteps();
    const double radius = event.radius();
    const double energy = event.energy();
    event.copyFrom(older);
    event.setPosition(position);
    event.setMagnitude(magnitude);
    event.setStartTime(start);
    event.setId(id);
    event.setRemainingSteps(remaining);
    event.setRadius(radius);
    event.setEnergy(energy);
}

} // namespace

std::uint64_t Lattice::nextEventId() {
    const std::int64_t count = latticecounters::brokenSpringEventIds().fetch_add(1, std::memory_order_relaxed);
    std::int64_t id = count;
    const LatticeInterface* facade = LatticeInterface::me_;
    if (facade != nullptr && facade->mpiOn()) {
        const IMPIDomain* domain = facade->MPIDomain();
        const std::int64_t above = std::max<std::int64_t>(count - eventIdBase_, 0);
        id = eventIdBase_ + above * domain->getSize() + domain->getRank();
    }
    // The counter is 64 bits wide here; ids are defined as a 32-bit count widened.
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(id));
}

AEBrokenSpring* Lattice::addBrokenSpringEvent(SpringML& spring, const double& resolution) {
    auto* event = new AEBrokenSpring;
    event->setId(nextEventId());
    event->setRemainingSteps(kStepsPerResolution);
    brokenSpringEvents_.append(event);

    event->appendSprings(QList<ISpring*>{&spring});
    const kavoro::DVect m = midpointOf(nodes_, spring);
    const Global* global = Global::instance;
    event->setStartTime(global != nullptr ? global->getSimulationTime() : 0.0);

    const double absorbRadius = 1.5 * resolution;
    for (AE* item : brokenSpringEvents_) {
        auto* other = dynamic_cast<AEBrokenSpring*>(item);
        if (other == nullptr || other == event || other->absorbed() >= 1 || other->remainingSteps() == 0 ||
            other->springs().isEmpty())
            continue;
        const bool near = std::any_of(other->springs().begin(), other->springs().end(), [&](const ISpring* s) {
            return s != nullptr && (midpointOf(nodes_, *s) - m).mag() < absorbRadius;
        });
        if (!near) continue;
        event->setEnergy(event->energy() + other->energy());
        if (other->age() > event->age()) takeAge(*event, *other);
        event->setStartTime(std::min(event->getStartTime(), other->getStartTime()));
        event->takeMembersFrom(*other);
        other->setRemainingSteps(0);
        other->markAbsorbed();
        eventsMerged_ = true;
    }

    // Restored members the lattice does not know are null and carry no position.
    kavoro::DVect sum;
    int counted = 0;
    for (const ISpring* s : event->springs()) {
        if (s == nullptr) continue;
        sum += midpointOf(nodes_, *s);
        ++counted;
    }
    if (counted > 0) event->setPosition(sum / static_cast<double>(counted));
    double extent = 0.0;
    for (const ISpring* s : event->springs())
        if (s != nullptr) extent = std::max(extent, 2.0 * (midpointOf(nodes_, *s) - event->position()).mag());
    event->setRadius(3.0 * (extent + resolution));
    const int grown = static_cast<int>((extent + resolution) / resolution) * kStepsPerResolution - event->age();
    event->setRemainingSteps(std::max(grown, kMinimumRemainingSteps));

    SpringSet around;
    springCells().collectInSphere(nodes_, event->position(), event->radius(), around);
    for (SpringML* s : around) {
        AEBrokenSpring* link = s->event();
        const kavoro::DVect mid = midpointOf(nodes_, *s);
        if (link == nullptr) {
            s->setEvent(event);
        } else if (link->remainingSteps() == 0) {
            // The closed event can no longer take energy; the new one starts from zero.
            s->setStrainEnergy(0.0);
            s->setEvent(event);
        } else if ((link->position() - mid).mag() * link->radius() > (event->position() - mid).mag() * event->radius()) {
            s->setEvent(event);
        }
    }
    return event;
}

} // namespace voduzavavedur
