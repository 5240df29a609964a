// Upkeep of acoustic-emission events: ageing of broken-spring events after a mechanical step
// and the merging and thinning of joint-slip events at the end of a cycle.

#include "driver/global.h"
#include "facade/aevents.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace eventupkeep_test {

using voduzavavedur::Global;
using kavoro::DVect;
using voduzavavedur::Lattice;
using voduzavavedur::Node;
using voduzavavedur::SpringML;

struct AgeCase {
    const char* name;
    double energy;          // J
    int remainingSteps;
    double magnitude;       // expected after one ageing, worked out by hand
    int age;                // expected after one ageing
    int remainingAfter;     // expected after one ageing
};

TEST(EventUpkeep, AgeingRaisesOpenEventsAndLeavesClosedOnes) {
    // Every event starts at age 0 with a sentinel magnitude so that an untouched one shows.
    constexpr double kSentinel = 7.0;
    const AgeCase cases[] = {
        // 0.01 x 1e6 = 1e4: (2/3) x 4 - 3.2 = -0.5333...
        {"energetic", 1.0e6, 3, 2.0 * 4.0 / 3.0 - 3.2, 1, 2},
        // 0.01 x 1e3 = 10: (2/3) x 1 - 3.2 = -2.5333...
        {"weak", 1.0e3, 1, 2.0 / 3.0 - 3.2, 1, 0},
        // 0.01 x 100 = 1: log10 is 0, so -3.2 exactly.
        {"unit", 100.0, 5, -3.2, 1, 4},
        {"no energy", 0.0, 2, -10.0, 1, 1},
        {"closed", 1.0e6, 0, kSentinel, 0, 0},
        {"closed negative", 1.0e6, -1, kSentinel, 0, -1},
    };

    auto global = std::make_unique<Global>(nullptr);
    Lattice* lattice = global->createLattice();
    for (const AgeCase& c : cases) {
        auto* event = new AEBrokenSpring;
        event->setEnergy(c.energy);
        event->setRemainingSteps(c.remainingSteps);
        event->setMagnitude(kSentinel);
        lattice->brokenSpringEvents().append(event);
    }

    lattice->ageBrokenSpringEvents();

    ASSERT_EQ(lattice->brokenSpringEvents().size(), static_cast<qsizetype>(std::size(cases)));
    for (qsizetype i = 0; i < lattice->brokenSpringEvents().size(); ++i) {
        const AgeCase& c = cases[i];
        const auto* event = static_cast<const AEBrokenSpring*>(lattice->brokenSpringEvents()[i]);
        EXPECT_NEAR(event->getMagnitude(), c.magnitude, 1e-12) << c.name;
        EXPECT_EQ(event->age(), c.age) << c.name;
        EXPECT_EQ(event->remainingSteps(), c.remainingAfter) << c.name;
    }
}

TEST(EventUpkeep, AgeingStopsWhenTheLifetimeRunsOut) {
    auto global = std::make_unique<Global>(nullptr);
    Lattice* lattice = global->createLattice();
    auto* event = new AEBrokenSpring;
    event->setEnergy(1.0e6);
    event->setRemainingSteps(2);
    lattice->brokenSpringEvents().append(event);

    // Four steps against a lifetime of two: the last two must change nothing.
    for (int step = 0; step < 4; ++step) lattice->ageBrokenSpringEvents();

    EXPECT_EQ(event->age(), 2);
    EXPECT_EQ(event->remainingSteps(), 0);
    EXPECT_NEAR(event->getMagnitude(), 2.0 * 4.0 / 3.0 - 3.2, 1e-12);
}

// A slip event of one new spring centred at midpoint, slipping from start until end.
AESlipJoint* slipEvent(Lattice& lattice, const DVect& midpoint, double start, double end, double area,
                       double slip) {
    auto& nodes = lattice.getNodes();
    const auto first = static_cast<std::int64_t>(nodes.size());
    for (double dx : {-0.25, 0.25}) {
        auto* node = new Node;
        node->writablePosition() = midpoint + DVect(dx, 0.0, 0.0);
        nodes.append(node);
    }
    auto* spring = new SpringML;
    spring->setId(static_cast<std::uint32_t>(lattice.getSprings().size()));
    spring->setEnd1(first);
    spring->setEnd2(first + 1);
    lattice.getSprings().append(spring);
    auto* event = new AESlipJoint(spring, lattice, start, area, 1.0, slip);
    event->addSlip(end, 0.0);  // stretches the window without adding slip
    lattice.jointSlipEvents().append(event);
    return event;
}

TEST(EventUpkeep, MergePassJoinsTouchingOverlappingEventsOnly) {
    auto global = std::make_unique<Global>(nullptr);
    Lattice& lattice = *global->createLattice();
    const double pi = std::acos(-1.0);
    // Discs of radius 1 (area pi) 1.5 apart with overlapping windows: they touch.
    AESlipJoint* a = slipEvent(lattice, DVect(0.0, 0.0, 0.0), 0.0, 1.0, pi, 0.2);
    slipEvent(lattice, DVect(1.5, 0.0, 0.0), 0.5, 2.0, pi, 0.4);
    // Far away in space, and close in space but later in time: both stay apart.
    AESlipJoint* far = slipEvent(lattice, DVect(10.0, 0.0, 0.0), 0.0, 3.0, pi, 0.1);
    AESlipJoint* late = slipEvent(lattice, DVect(0.5, 0.0, 0.0), 5.0, 6.0, pi, 0.1);
    // Already holds two slips, so a cannot absorb it although it touches and overlaps.
    AESlipJoint* merged = slipEvent(lattice, DVect(0.0, 1.0, 0.0), 0.0, 3.0, pi, 0.1);
    AESlipJoint* partner = slipEvent(lattice, DVect(0.0, 2.0, 0.0), 0.0, 3.0, pi, 0.1);
    ASSERT_TRUE(merged->merge(*partner, 0.0));
    lattice.jointSlipEvents().removeOne(partner);
    delete partner;

    QList<AE*> events = lattice.jointSlipEvents();
    lattice.jointSlipEvents().clear();
    lattice.combineEventList(events, 0.0, false);

    EXPECT_EQ(events, (QList<AE*>{a, far, late, merged}));
    // Radius sum 2 and distance 1.5: area pi ((2 + 1.5) / 2)^2 = 3.0625 pi.
    EXPECT_NEAR(a->area(), 3.0625 * pi, 1e-12);
    EXPECT_NEAR(a->meanSlip(), 0.3, 1e-12);
    EXPECT_EQ(a->springCount(), 2);
    EXPECT_EQ(a->springs().size(), 2);
    EXPECT_NEAR(a->position()[0], 0.75, 1e-12);
    EXPECT_EQ(a->getStartTime(), 0.0);
    EXPECT_EQ(a->endTime(), 2.0);
    EXPECT_EQ(far->springCount(), 1);
    EXPECT_EQ(late->springCount(), 1);
    EXPECT_EQ(merged->springCount(), 2);
    lattice.jointSlipEvents() = events;  // back to the lattice, which deletes them
}

struct ThinCase {
    const char* name;
    int removeTopValues;
    std::vector<double> kept;  // magnitudes left, in list order
};

TEST(EventUpkeep, CombiningDropsEventsThreeMagnitudesBelowTheReference) {
    // With area 1 and shear modulus 1 the moment is the slip; M = (2/3) log10(M0) - 6, so these
    // moments give magnitudes 2, 0, -1 and -3.  Listed out of order to show the list keeps its own.
    const double moments[] = {1.0e9, std::pow(10.0, 4.5), 1.0e12, std::pow(10.0, 7.5)};
    const ThinCase cases[] = {
        // Reference 0 (second largest): -3 is exactly 3 below and goes.
        {"one top value set aside", 1, {0.0, 2.0, -1.0}},
        // More top values than events: the smallest, -3, is the reference and all stay.
        {"more than the events", 5, {0.0, -3.0, 2.0, -1.0}},
        // Negative means none set aside: reference 2, so -1 (exactly 3 below) goes too.
        {"negative", -1, {0.0, 2.0}},
    };
    for (const ThinCase& c : cases) {
        auto global = std::make_unique<Global>(nullptr);
        global->values().removeTopValues = c.removeTopValues;
        Lattice& lattice = *global->createLattice();
        double x = 0.0;
        for (double moment : moments) {
            // 10 m apart: discs of area 1 never touch, so nothing merges.
            slipEvent(lattice, DVect(x, 0.0, 0.0), 0.0, 1.0, 1.0, moment);
            x += 10.0;
        }
        lattice.slipEventsBySpring().insert(lattice.getSprings()[0],
                                            static_cast<AESlipJoint*>(lattice.jointSlipEvents()[0]));
        global->setAllowGuiAcess(true);

        lattice.combineMicroseismicEvents();

        ASSERT_EQ(lattice.jointSlipEvents().size(), static_cast<qsizetype>(c.kept.size())) << c.name;
        for (qsizetype i = 0; i < lattice.jointSlipEvents().size(); ++i) {
            const AE* event = lattice.jointSlipEvents()[i];
            EXPECT_NEAR(event->getMagnitude(), c.kept[static_cast<std::size_t>(i)], 1e-9) << c.name;
            EXPECT_TRUE(event->springs().isEmpty()) << c.name;
        }
        EXPECT_TRUE(lattice.slipEventsBySpring().isEmpty()) << c.name;
        EXPECT_TRUE(global->allowGuiAcess()) << c.name;
    }
}

TEST(EventUpkeep, CopyingEventsKeepsOrReplacesTheLatticesOwn) {
    for (bool detachFirst : {false, true}) {
        SCOPED_TRACE(detachFirst ? "detach first" : "keep own events");
        auto global = std::make_unique<Global>(nullptr);
        Lattice& old = *global->createLattice();
        auto* burst = new AEBrokenSpring;
        burst->setEnergy(2.0e5);
        burst->setRemainingSteps(4);
        old.brokenSpringEvents().append(burst);
        slipEvent(old, DVect(0.0, 0.0, 0.0), 0.0, 1.0, 1.0, 1.0e9);

        Lattice lattice(nullptr);
        AESlipJoint* ownSlip = slipEvent(lattice, DVect(5.0, 0.0, 0.0), 0.0, 1.0, 1.0, 1.0e6);
        SpringML& broken = *lattice.getSprings()[0];
        AEBrokenSpring* own = lattice.addBrokenSpringEvent(broken, 0.1);
        broken.setEvent(own);
        own->setEnergy(7.0);

        EXPECT_EQ(lattice.copyEventsFrom(old, detachFirst), 1);

        const qsizetype ownCount = detachFirst ? 0 : 1;
        ASSERT_EQ(lattice.brokenSpringEvents().size(), ownCount + 1);
        ASSERT_EQ(lattice.jointSlipEvents().size(), ownCount + 1);
        const auto* copy = static_cast<const AEBrokenSpring*>(lattice.brokenSpringEvents().back());
        EXPECT_NE(copy, burst);
        EXPECT_EQ(copy->energy(), 2.0e5);
        EXPECT_EQ(copy->remainingSteps(), 4);
        EXPECT_TRUE(copy->springs().isEmpty());
        EXPECT_TRUE(lattice.jointSlipEvents().back()->springs().isEmpty());
        if (detachFirst) {
            EXPECT_EQ(broken.event(), nullptr);
        } else {
            // The lattice's own events come first, as they were, still linked to their springs.
            EXPECT_EQ(lattice.brokenSpringEvents().front(), own);
            EXPECT_EQ(own->energy(), 7.0);
            EXPECT_EQ(broken.event(), own);
            EXPECT_EQ(lattice.jointSlipEvents().front(), ownSlip);
        }
    }
}

}  // namespace eventupkeep_test
