// Broken-spring acoustic-emission events: creation, absorption of nearby active events,
// extent-based radius and lifetime, and the relinking of the intact springs around them.

#include "poolscope.h"
#include "driver/global.h"
#include "driver/materialtable.h"
#include "facade/aevents.h"
#include "lattice-build/bucketgrid.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "pelmar005_64/threadpool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace nodeflags = voduzavavedur::nodeflags;

namespace brokenspringevents_test {

using kavoro::DVect;
using voduzavavedur::Global;
using voduzavavedur::ISpring;
using voduzavavedur::Lattice;
using voduzavavedur::MaterialRecord;
using voduzavavedur::Node;
using voduzavavedur::NodeBucket;
using voduzavavedur::SpringML;

using solvertest::PoolScope;

constexpr double kRes = 0.5;  // m

void expectNear(const DVect& actual, const DVect& expected) {
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(actual[a], expected[a], 1e-12) << "axis " << a;
}

// Hand-placed springs parallel to x, each given by its midpoint, in a lattice with no events.
struct Scene {
    std::unique_ptr<Global> global = std::make_unique<Global>(nullptr);
    Lattice* lattice = global->createLattice();
    NodeBucket bucket;

    SpringML* add(const DVect& midpoint) {
        auto& nodes = lattice->getNodes();
        const auto first = static_cast<std::int64_t>(nodes.size());
        for (double dx : {-0.25, 0.25}) {
            auto* node = new Node;
            node->writablePosition() = midpoint + DVect(dx, 0.0, 0.0);
            node->setResolutionFactor(1.0);
            nodes.append(node);
        }
        auto* spring = new SpringML;
        spring->setId(static_cast<std::uint32_t>(lattice->getSprings().size()));
        spring->setEnd1(first);
        spring->setEnd2(first + 1);
        lattice->getSprings().append(spring);
        return spring;
    }
    // Files every spring so that the neighbourhood search sees them.
    void fileSprings() {
        bucket.setUp(0.05, DVect(-20.0), DVect(20.0));
        lattice->springCells().build(lattice->getSprings(), bucket, lattice->getNodes(), 1.0, false);
    }
    AEBrokenSpring* breakAt(SpringML* spring, double time) {
        global->values().simulationTime = time;
        spring->setBroken(true);
        return lattice->addBrokenSpringEvent(*spring, kRes);
    }
};

TEST(BrokenSpringEvent, FirstBreakMakesOneEventAtItsMidpoint) {
    Scene s;
    SpringML* spring = s.add(DVect(1.0, 2.0, 3.0));
    AEBrokenSpring* e = s.breakAt(spring, 2.5);
    ASSERT_EQ(s.lattice->brokenSpringEvents().size(), 1);
    EXPECT_EQ(s.lattice->brokenSpringEvents()[0], e);
    EXPECT_EQ(e->springs(), QList<ISpring*>{spring});
    expectNear(e->position(), DVect(1.0, 2.0, 3.0));
    // One spring has no extent: radius 3 x 0.5, lifetime max(1 x 8 - 0, 2).
    EXPECT_DOUBLE_EQ(e->radius(), 1.5);
    EXPECT_EQ(e->remainingSteps(), 8);
    EXPECT_EQ(e->age(), 0);
    EXPECT_EQ(e->energy(), 0.0);
    EXPECT_EQ(e->getStartTime(), 2.5);
    EXPECT_EQ(e->id(), 0u) << "a new lattice numbers events from 0";
    EXPECT_FALSE(s.lattice->eventsMerged());
}

TEST(BrokenSpringEvent, NearActiveEventIsAbsorbedOthersStay) {
    struct Case {
        const char* name;
        DVect second;        // midpoint of the second broken spring
        bool closeFirst;     // the first event is closed before the second break
        bool absorbed;
    };
    const Case cases[] = {
        {"within 1.5 resolutions", DVect(0.0, 0.5, 0.0), false, true},
        {"beyond 1.5 resolutions", DVect(0.0, 0.8, 0.0), false, false},
        {"close but closed", DVect(0.0, 0.5, 0.0), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        SpringML* a = s.add(DVect(0.0, 0.0, 0.0));
        SpringML* b = s.add(c.second);
        AEBrokenSpring* first = s.breakAt(a, 1.0);
        first->setEnergy(3.0);
        first->ageOneStep();
        first->ageOneStep();
        if (c.closeFirst) first->setRemainingSteps(0);
        AEBrokenSpring* second = s.breakAt(b, 2.0);

        ASSERT_EQ(s.lattice->brokenSpringEvents().size(), 2) << "absorbed events wait for the purge";
        EXPECT_EQ(second->id(), 1u);
        EXPECT_EQ(s.lattice->eventsMerged(), c.absorbed);
        if (c.absorbed) {
            EXPECT_EQ(second->springs(), (QList<ISpring*>{b, a}));
            EXPECT_TRUE(first->springs().isEmpty());
            EXPECT_EQ(first->absorbed(), 1);
            EXPECT_EQ(first->remainingSteps(), 0);
            EXPECT_EQ(second->energy(), 3.0);
            EXPECT_EQ(second->age(), 2);
            EXPECT_EQ(second->getStartTime(), 1.0);
            // Midpoints (0,0,0) and (0,0.5,0): mean (0,0.25,0), extent d = 2 x 0.25 = 0.5,
            // radius 3 (0.5 + 0.5) = 3, lifetime floor(1 / 0.5) x 8 - 2 = 14.
            expectNear(second->position(), DVect(0.0, 0.25, 0.0));
            EXPECT_DOUBLE_EQ(second->radius(), 3.0);
            EXPECT_EQ(second->remainingSteps(), 14);
        } else {
            EXPECT_EQ(first->springs(), QList<ISpring*>{a});
            EXPECT_EQ(first->absorbed(), 0);
            EXPECT_EQ(second->springs(), QList<ISpring*>{b});
            EXPECT_EQ(second->energy(), 0.0);
            EXPECT_EQ(second->age(), 0);
            EXPECT_EQ(second->getStartTime(), 2.0);
            expectNear(second->position(), c.second);
            EXPECT_DOUBLE_EQ(second->radius(), 1.5);
        }
    }
}

TEST(BrokenSpringEvent, WideEventLivesLongerAndAgeShortensIt) {
    // Two springs one metre apart absorbed by a third between them: mean (0,0.5,0), extent
    // 2 x 0.5 = 1 = 2 resolutions, radius 3 (1 + 0.5) = 4.5 = 9 resolutions, lifetime
    // floor(1.5 / 0.5) x 8 - age.
    struct Case {
        int age;
        int remaining;
    };
    for (const Case& c : {Case{0, 24}, Case{5, 19}, Case{23, 2}, Case{30, 2}}) {
        SCOPED_TRACE(c.age);
        Scene s;
        SpringML* low = s.add(DVect(0.0, 0.0, 0.0));
        SpringML* high = s.add(DVect(0.0, 1.0, 0.0));
        SpringML* middle = s.add(DVect(0.0, 0.5, 0.0));
        AEBrokenSpring* e1 = s.breakAt(low, 0.0);
        e1->setRemainingSteps(100);
        for (int i = 0; i < c.age; ++i) e1->ageOneStep();
        s.breakAt(high, 0.0);
        AEBrokenSpring* e = s.breakAt(middle, 0.0);
        EXPECT_EQ(e->springs().size(), 3);
        expectNear(e->position(), DVect(0.0, 0.5, 0.0));
        EXPECT_DOUBLE_EQ(e->radius(), 4.5);
        EXPECT_EQ(e->remainingSteps(), c.remaining);
    }
}

TEST(BrokenSpringEvent, NeighbourSpringsLinkToTheEventThatDominatesThem) {
    Scene s;
    SpringML* broken = s.add(DVect(0.0, 0.0, 0.0));
    SpringML* free = s.add(DVect(0.0, 0.5, 0.0));
    SpringML* far = s.add(DVect(0.0, 3.0, 0.0));
    SpringML* ofClosed = s.add(DVect(0.0, -0.5, 0.0));
    SpringML* keeps = s.add(DVect(0.0, 1.0, 0.0));
    SpringML* moves = s.add(DVect(0.0, -1.0, 0.0));
    s.fileSprings();

    // Events without members are never absorbed, so they keep their own place and radius.
    AEBrokenSpring closed;
    AEBrokenSpring tight;  // near keeps, small: 0.2 x 0.1 = 0.02 < 1.0 x 1.5
    tight.setPosition(DVect(0.0, 1.2, 0.0));
    tight.setRadius(0.1);
    tight.setRemainingSteps(5);
    AEBrokenSpring wide;  // beyond moves, large: 0.2 x 10 = 2 > 1.0 x 1.5
    wide.setPosition(DVect(0.0, -1.2, 0.0));
    wide.setRadius(10.0);
    wide.setRemainingSteps(5);
    ofClosed->setEvent(&closed);
    ofClosed->setStrainEnergy(5.0);
    keeps->setEvent(&tight);
    keeps->setStrainEnergy(5.0);
    moves->setEvent(&wide);

    AEBrokenSpring* e = s.breakAt(broken, 0.0);
    ASSERT_DOUBLE_EQ(e->radius(), 1.5);
    struct Case {
        const char* name;
        SpringML* spring;
        const AEBrokenSpring* event;
        double strainEnergy;
    };
    const Case cases[] = {
        {"the broken spring", broken, e, 0.0},  {"unlinked", free, e, 0.0},
        {"outside the radius", far, nullptr, 0.0}, {"of a closed event", ofClosed, e, 0.0},
        {"nearer its own", keeps, &tight, 5.0},  {"nearer the new", moves, e, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.spring->event(), c.event);
        EXPECT_EQ(c.spring->strainEnergy(), c.strainEnergy);
    }
    for (SpringML* sp : {ofClosed, keeps, moves}) sp->setEvent(nullptr);
}

// Chains of six springs along x, a quarter metre apart in y, each pulled at its far end; every
// other chain is weakened at its third spring by a pore pressure, so that it breaks there.
// The mechanical steps age the events as the cycle does.
struct PulledChains {
    std::unique_ptr<Global> global = std::make_unique<Global>(nullptr);
    Lattice* lattice = nullptr;
    NodeBucket bucket;

    explicit PulledChains(int chains) {
        global->setResolution(kRes);
        global->values().gravity = 0.0;
        global->values().modelBoxMin = DVect(-1000.0);
        global->values().modelBoxMax = DVect(1000.0);
        global->setMicroseismicityActive(true);
        // The latency rule would keep breaks 5 m apart, too far for any event to absorb another.
        global->values().latencyRadiusMultiplier = 0.0;
        MaterialRecord rock;
        rock.youngsModulus = 2e9;
        rock.shearModulus = 1e9;
        rock.tensileStrength = 4e6;
        rock.ucs = 40e6;
        rock.fractureToughness = 1e9;
        rock.density = 2500.0;
        global->setMaterials({rock});
        lattice = global->createLattice();
        lattice->materialParameters().build(global->materials(), global->getLatticeConstants(), kRes);
        lattice->setTimestep(1e-4);
        for (int c = 0; c < chains; ++c) {
            const auto base = static_cast<std::int64_t>(lattice->getNodes().size());
            for (int i = 0; i <= 6; ++i) {
                auto* node = new Node;
                node->writablePosition() = DVect(kRes * i, 0.25 * c, 0.0);
                node->setResolutionFactor(1.0);
                node->setIntactSpringCount(6);
                if (i == 0 || i == 6)
                    node->addFlags(nodeflags::kFixedVelocityX | nodeflags::kFixedVelocityY |
                                   nodeflags::kFixedVelocityZ);
                if (i == 6) node->velocity() = DVect(0.1 + 0.001 * (c % 7), 0.0, 0.0);
                lattice->getNodes().append(node);
            }
            for (int i = 0; i < 6; ++i) {
                auto* spring = new SpringML;
                spring->setId(static_cast<std::uint32_t>(6 * c + i));
                spring->setEnd1(base + i + 1);
                spring->setEnd2(base + i);
                if (c % 2 == 0 && i == 2) spring->setPorePressure(2e6);
                lattice->getSprings().append(spring);
            }
        }
        bucket.setUp(0.05, DVect(-1.0, -1.0, -1.0), DVect(4.0, 0.25 * chains + 1.0, 1.0));
        lattice->springCells().build(lattice->getSprings(), bucket, lattice->getNodes(), 1.0, false);
    }
    void step() {
        lattice->forceDisplacement(*global, false, false, false);
        lattice->motion(*global);
        lattice->ageBrokenSpringEvents();
    }
};

TEST(BrokenSpringEvent, SameEventsOnOneAndEightThreads) {
    // Breaks half a metre apart (within 1.5 resolutions) merge their events across chains.
    struct Event {
        std::uint64_t id;
        std::vector<std::uint64_t> springs;
        DVect position;
        double radius;
        int remaining;
        int absorbed;
        double energy;
        bool operator==(const Event&) const = default;
    };
    const auto run = [](unsigned threads) {
        PoolScope pool(threads);
        PulledChains chains(200);
        for (int n = 0; n < 600; ++n) chains.step();
        std::vector<Event> events;
        for (AE* item : chains.lattice->brokenSpringEvents()) {
            const auto* e = dynamic_cast<const AEBrokenSpring*>(item);
            Event out{e->id(), {}, e->position(), e->radius(), e->remainingSteps(), e->absorbed(), e->energy()};
            for (const ISpring* sp : e->springs()) out.springs.push_back(sp->getId());
            events.push_back(out);
        }
        std::vector<std::uint64_t> links;
        for (voduzavavedur::SpringList::Position i = 0; i < chains.lattice->getSprings().size(); ++i)
            links.push_back(chains.lattice->getSprings()[i]->eventId());
        return std::make_pair(events, links);
    };
    const auto one = run(1);
    const auto eight = run(8);
    // Events that swallowed others hold several breaks; the swallowed ones left the list.
    std::size_t breaks = 0;
    bool merged = false;
    bool fed = false;
    for (const Event& e : one.first) {
        breaks += e.springs.size();
        merged = merged || e.springs.size() > 1;
        fed = fed || e.energy != 0.0;
        EXPECT_EQ(e.absorbed, 0) << "event " << e.id;
    }
    ASSERT_GT(breaks, 5u) << "too few breaks to compare";
    EXPECT_TRUE(merged) << "no event was absorbed";
    EXPECT_TRUE(fed) << "no event took up energy";
    // The energies too are the same to the bit, whichever thread fed them.
    EXPECT_TRUE(one.first == eight.first);
    EXPECT_EQ(one.second, eight.second);
}

TEST(BrokenSpringEvent, IntactSpringsAroundABreakGiveTheirEventTheStrainEnergyTheyRelease) {
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        PoolScope pool(threads);
        PulledChains chains(1);
        Lattice& lattice = *chains.lattice;
        for (int n = 0; n < 2000 && lattice.brokenSpringEvents().isEmpty(); ++n) chains.step();
        ASSERT_EQ(lattice.brokenSpringEvents().size(), 1);
        auto* event = static_cast<AEBrokenSpring*>(lattice.brokenSpringEvents()[0]);
        // The pull stops: the broken chain springs back and its intact springs unload.
        lattice.getNodes()[6]->velocity() = DVect();
        std::vector<SpringML*> linked;
        for (SpringML* s : lattice.getSprings())
            if (s->event() == event && !s->broken()) linked.push_back(s);
        // The event's radius, 3 x 0.5 m, reaches the midpoints of the chain's other springs but
        // the last, 1.5 m away.
        ASSERT_EQ(linked.size(), 4u);
        // The first step after the break sets each spring's reference energy; from then on the
        // event takes what the springs give up while it is open.
        chains.step();
        EXPECT_EQ(event->energy(), 0.0);
        double reference = 0.0;
        for (const SpringML* s : linked) reference += s->strainEnergy();
        ASSERT_GT(reference, 0.0);
        while (event->remainingSteps() > 0) chains.step();
        double left = 0.0;
        for (const SpringML* s : linked) left += s->strainEnergy();
        EXPECT_LT(left, reference);
        EXPECT_NEAR(event->energy(), reference - left, 1e-9 * reference);
        EXPECT_DOUBLE_EQ(event->getMagnitude(), 2.0 / 3.0 * std::log10(0.01 * event->energy()) - 3.2);
        // A closed event takes nothing more.
        const double closed = event->energy();
        for (int n = 0; n < 5; ++n) chains.step();
        EXPECT_EQ(event->energy(), closed);
    }
}

}  // namespace brokenspringevents_test
