// Carrying the cracks and the crack and fluid state of a previous lattice over to a newly built
// one: which new springs break, with which counters, what they take over from the old springs
// around them, the cluster links of their end nodes, and that none of it depends on the
// thread count.

#include "fluidtesting.h"

#include "driver/global.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice-build/bucketgrid.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "wellbore/clust.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace springflags = voduzavavedur::springflags;

namespace statetransfer_test {

using kavoro::DVect;
using voduzavavedur::Clust;
using voduzavavedur::FJoint;
using voduzavavedur::FluidJoint;
using voduzavavedur::Global;
using voduzavavedur::JointProp;
using voduzavavedur::Lattice;
using voduzavavedur::Node;
using voduzavavedur::SpringML;

constexpr double kPi = 3.14159265358979323846;

// Two models side by side: the previous one (old) and the newly built one (fresh), which is the
// current model.  Both lattices span +-4 m; the fresh one has a fluid network whose joints
// connect within 1 m.
class TwoModels {
public:
    explicit TwoModels(double oldResolution = 1.0, double freshResolution = 1.0) {
        old_ = std::make_unique<Global>(nullptr);
        old_->setResolution(oldResolution);
        oldLattice = old_->createLattice();
        oldLattice->nodeBucket().setUp(1.0, DVect(-4.0), DVect(4.0));
        oldNet = std::make_unique<FluidJoint>();
        oldNet->setLattice(oldLattice);
        // The fresh model becomes the current one, as the facade arranges it.
        Global::instance = nullptr;
        fresh_ = std::make_unique<Global>(nullptr);
        fresh_->setResolution(freshResolution);
        lattice = fresh_->createLattice();
        net = std::make_unique<FluidJoint>();
        net->setLattice(lattice);
        voduzavavedur::FlowSettings& s = net->settings();
        s.resolution = freshResolution;
        s.fluidResolution = 1.0;
        s.fluidJointFactor = 1.0;
        net->grid().rebuild(DVect(-4.0), 1.0, 8, 8, 8);
        lattice->setFluidNetwork(net.get());
    }
    ~TwoModels() {
        // Networks go before the lattices whose springs point at their joints; the previous
        // model is made current again for its own teardown.
        lattice->setFluidNetwork(nullptr);
        net.reset();
        fresh_.reset();
        Global::instance = old_.get();
        oldNet.reset();
        old_.reset();
    }
    TwoModels(const TwoModels&) = delete;
    TwoModels& operator=(const TwoModels&) = delete;

    Global& previous() { return *old_; }

    static Node* addNode(Lattice& l, const DVect& at, int intactSprings, double factor = 1.0) {
        auto* node = new Node;
        node->writablePosition() = at;
        node->setIntactSpringCount(intactSprings);
        node->setResolutionFactor(factor);
        l.getNodes().append(node);
        return node;
    }
    static SpringML* addSpring(Lattice& l, std::int64_t a, std::int64_t b) {
        auto* spring = new SpringML;
        spring->setId(static_cast<std::uint32_t>(l.getSprings().size() + 1));
        spring->setEnd1(a);
        spring->setEnd2(b);
        l.getSprings().append(spring);
        return spring;
    }
    static std::int64_t last(const Lattice& l) { return static_cast<std::int64_t>(l.getNodes().size()) - 1; }

    // An old spring from a to b (resolution factor of both ends as given), filed in the bucket.
    SpringML* oldSpring(const DVect& a, const DVect& b, bool broken, double factor = 1.0) {
        for (const DVect& p : {a, b}) {
            addNode(*oldLattice, p, 20, factor);
            oldLattice->nodeBucket().addItem(static_cast<std::int32_t>(last(*oldLattice)), p);
        }
        SpringML* s = addSpring(*oldLattice, last(*oldLattice) - 1, last(*oldLattice));
        s->setBroken(broken);
        return s;
    }
    // A new spring from a to b whose end nodes keep the given intact-spring counts.
    SpringML* freshSpring(const DVect& a, const DVect& b, int count1 = 20, int count2 = 20) {
        addNode(*lattice, a, count1);
        addNode(*lattice, b, count2);
        return addSpring(*lattice, last(*lattice) - 1, last(*lattice));
    }
    // A new spring between two existing new nodes.
    SpringML* freshSpringBetween(std::int64_t a, std::int64_t b) { return addSpring(*lattice, a, b); }
    Node& freshNode(std::int64_t i) { return *lattice->getNodes()[i]; }

    // Files the old springs in the old spring cells and runs the transfer.
    void transfer(int mode = 0) {
        oldLattice->springCells().build(oldLattice->getSprings(), oldLattice->nodeBucket(), oldLattice->getNodes(),
                                        1.5, false);
        const double value = 1.0;
        lattice->transferState(*old_, &value, mode);
    }

    Lattice* oldLattice = nullptr;
    Lattice* lattice = nullptr;
    std::unique_ptr<FluidJoint> oldNet;
    std::unique_ptr<FluidJoint> net;

private:
    std::unique_ptr<Global> old_;
    std::unique_ptr<Global> fresh_;
};

TEST(SpringStateTransfer, ANewSpringBreaksWhereItCrossesAnOldCrackNearTheOldSpringsMiddle) {
    // The old crack: the plane x = 0 through the middle of a broken spring from (-0.5, 0, 0)
    // to (0.5, 0, 0); with resolution 1 m and factor 1 it reaches 0.5 m from that middle.
    struct Case {
        const char* name;
        DVect a, b;
        bool oldBroken;
        bool breaks;
    };
    const Case cases[] = {
        {"straight across the middle", {-0.25, 0, 0}, {0.25, 0, 0}, true, true},
        {"oblique, crossing 0.2 m from the middle", {-0.1, -0.3, 0}, {0.3, 0.1, 0}, true, true},
        {"reversed ends", {0.3, 0.1, 0}, {-0.1, -0.3, 0}, true, true},
        {"crossing 0.4 m from the middle", {-0.2, 0.4, 0}, {0.2, 0.4, 0}, true, true},
        {"crossing 0.6 m from the middle", {-0.2, 0.6, 0}, {0.2, 0.6, 0}, true, false},
        {"one end on the crack plane", {0.0, 0.1, 0}, {0.3, 0.1, 0}, true, true},
        {"both ends on one side", {0.1, 0, 0}, {0.4, 0, 0}, true, false},
        {"lying in the crack plane", {0, -0.2, 0}, {0, 0.2, 0}, true, false},
        {"across an intact old spring", {-0.25, 0, 0}, {0.25, 0, 0}, false, false},
    };
    for (const Case& c : cases) {
        TwoModels m;
        m.oldSpring({-0.5, 0, 0}, {0.5, 0, 0}, c.oldBroken);
        SpringML* s = m.freshSpring(c.a, c.b);
        m.transfer();
        EXPECT_EQ(s->broken(), c.breaks) << c.name;
        const int intact = c.breaks ? 19 : 20;
        EXPECT_EQ(m.freshNode(0).intactSpringCount(), intact) << c.name;
        EXPECT_EQ(m.freshNode(1).intactSpringCount(), intact) << c.name;
        EXPECT_EQ(m.lattice->getCounter(), c.breaks ? 1 : 0) << c.name << ": the crack count";
        EXPECT_EQ(s->fjoint() != nullptr, c.breaks) << c.name << ": a carried crack gets a fluid joint";
    }
}

TEST(SpringStateTransfer, TheReachOfAnOldCrackIsHalfTheOldSpringsResolution) {
    // The old spring keeps its length of 1 m; its reach is half the old model's resolution
    // times its end nodes' resolution factor, whatever the new model's resolution.
    struct Case {
        double oldResolution, oldFactor, freshResolution;
        double offset;  // m between the crossing point and the old spring's middle
        bool breaks;
    };
    const Case cases[] = {
        {1.0, 0.5, 1.0, 0.2, true},   // reach 0.25 m
        {1.0, 0.5, 1.0, 0.3, false},
        {2.0, 1.0, 0.25, 0.9, true},  // coarse to fine: reach 1 m
        {2.0, 1.0, 0.25, 1.1, false},
        {0.5, 1.0, 2.0, 0.2, true},   // fine to coarse: reach 0.25 m
        {0.5, 1.0, 2.0, 0.3, false},
    };
    for (const Case& c : cases) {
        TwoModels m(c.oldResolution, c.freshResolution);
        m.oldSpring({-0.5, 0, 0}, {0.5, 0, 0}, true, c.oldFactor);
        SpringML* s = m.freshSpring({-0.1, c.offset, 0.0}, {0.1, c.offset, 0.0});
        m.transfer();
        EXPECT_EQ(s->broken(), c.breaks) << "old resolution " << c.oldResolution << ", factor " << c.oldFactor
                                         << ", offset " << c.offset;
    }
}

TEST(SpringStateTransfer, EndNodesAtTheLooseNodeLimitKeepTheSpringIntactInSpringOrder) {
    TwoModels m;
    m.oldSpring({-0.5, 0, 0}, {0.5, 0, 0}, true);
    // One end at the loose-node criterion (4): the spring stays intact, no count changes.
    SpringML* atLimit = m.freshSpring({-0.2, 0.1, 0}, {0.2, 0.1, 0}, 4, 6);
    // Two springs share node A (5 intact springs): the first breaks and takes A down to the
    // limit, so the second, later in the list, can no longer break.
    SpringML* first = m.freshSpring({-0.2, -0.1, 0}, {0.2, -0.1, 0}, 5, 7);
    const std::int64_t shared = TwoModels::last(*m.lattice) - 1;
    TwoModels::addNode(*m.lattice, {0.2, -0.2, 0.0}, 7);
    SpringML* second = m.freshSpringBetween(shared, TwoModels::last(*m.lattice));
    m.transfer();

    EXPECT_FALSE(atLimit->broken());
    EXPECT_EQ(m.freshNode(0).intactSpringCount(), 4);
    EXPECT_EQ(m.freshNode(1).intactSpringCount(), 6);
    EXPECT_EQ(atLimit->fjoint(), nullptr);
    EXPECT_TRUE(first->broken());
    EXPECT_FALSE(second->broken());
    EXPECT_EQ(m.freshNode(shared).intactSpringCount(), 4);
    EXPECT_EQ(m.freshNode(shared + 1).intactSpringCount(), 6);
    EXPECT_EQ(m.freshNode(shared + 2).intactSpringCount(), 7);
}

TEST(SpringStateTransfer, CarriedCracksTakeTheLargestStoredCounterAround) {
    struct Case {
        const char* name;
        bool brokenBefore;
        int ownCounter;     // 0: never stored (the default 1)
        int expected;
    };
    // Broken old springs around: counters 3 and 7 stored, 9 not stored (ignored).  The first
    // one crosses the new spring.
    const Case cases[] = {
        {"broken before, own counter smaller", true, 5, 7},
        {"broken before, own counter larger", true, 8, 8},
        {"breaks in the transfer", false, 0, 7},
    };
    for (const Case& c : cases) {
        TwoModels m;
        m.oldSpring({-0.5, 0, 0}, {0.5, 0, 0}, true)->setCounter(3, false);
        m.oldSpring({-0.5, 0.8, 0.3}, {0.5, 0.8, 0.3}, true)->setCounter(7, false);
        SpringML* unset = m.oldSpring({-0.5, -0.8, 0.3}, {0.5, -0.8, 0.3}, true);
        unset->setCounter(9, false);
        unset->removeFlags(springflags::kCounterSet);
        SpringML* s = m.freshSpring({-0.2, 0.1, 0}, {0.2, 0.1, 0});
        s->setBroken(c.brokenBefore);
        if (c.ownCounter != 0) s->setCounter(c.ownCounter, false);
        m.transfer();
        EXPECT_TRUE(s->broken()) << c.name;
        EXPECT_EQ(s->counter(), c.expected) << c.name;
    }
    // A crack alone carries its origin's counter, or leaves the default when it stored none.
    for (const int stored : {0, 4}) {
        TwoModels m;
        SpringML* origin = m.oldSpring({-0.5, 0, 0}, {0.5, 0, 0}, true);
        if (stored != 0) origin->setCounter(stored, false);
        SpringML* s = m.freshSpring({-0.2, 0.1, 0}, {0.2, 0.1, 0});
        m.transfer();
        EXPECT_TRUE(s->broken());
        EXPECT_EQ(s->counter(), stored != 0 ? stored : 1);
        EXPECT_EQ(s->hasFlag(springflags::kCounterSet), stored != 0);
    }
}

// Gives old spring s a fluid joint with values derived from base.
FJoint* oldJoint(TwoModels& m, SpringML* s, double base) {
    FJoint* j = m.oldNet->addFJoint(s, *m.oldLattice);
    j->aperture = base * 1e-5;
    j->pressure = base * 1e5;
    j->saturation = 0.5 + base * 0.01;
    j->injectionRate = base * 1e-9;
    j->stiffness = base * 1e9;
    j->proppantConcentration = base * 0.01;
    j->proppantStress = base * 1e4;
    j->secondaryValue = base * 3.0;
    j->fluidFraction = base * 0.02;
    j->conductanceSum.fromDouble(base * 1e-12);
    j->weightedConductance.fromDouble(base * 2e-12);
    j->flowRate.fromDouble(base * -1e-7);
    j->proppantChange.fromDouble(base * 1e-3);
    s->setBreakTime(base * 10.0);
    s->setJointAperture(base * 2e-5);
    s->setAperture(base * 3e-5);
    s->setPorePressure(base * 2e5);
    return j;
}

void expectFluidStateOf(const FJoint& j, const SpringML& s, double base, const char* what) {
    EXPECT_DOUBLE_EQ(j.aperture, base * 1e-5) << what;
    EXPECT_DOUBLE_EQ(j.pressure, base * 1e5) << what;
    EXPECT_DOUBLE_EQ(j.saturation, 0.5 + base * 0.01) << what;
    EXPECT_DOUBLE_EQ(j.injectionRate, base * 1e-9) << what;
    EXPECT_DOUBLE_EQ(j.stiffness, base * 1e9) << what;
    EXPECT_DOUBLE_EQ(j.proppantConcentration, base * 0.01) << what;
    EXPECT_DOUBLE_EQ(j.proppantStress, base * 1e4) << what;
    EXPECT_DOUBLE_EQ(j.secondaryValue, base * 3.0) << what;
    EXPECT_DOUBLE_EQ(j.fluidFraction, base * 0.02) << what;
    EXPECT_NEAR(j.conductanceSum.toDouble(), base * 1e-12, 1e-18) << what;
    EXPECT_NEAR(j.weightedConductance.toDouble(), base * 2e-12, 1e-18) << what;
    EXPECT_NEAR(j.flowRate.toDouble(), base * -1e-7, 1e-13) << what;
    EXPECT_NEAR(j.proppantChange.toDouble(), base * 1e-3, 1e-9) << what;
    EXPECT_DOUBLE_EQ(s.breakTime(), base * 10.0) << what;
    EXPECT_DOUBLE_EQ(s.jointAperture(), base * 2e-5) << what;
    EXPECT_DOUBLE_EQ(s.aperture(), base * 3e-5) << what;
    EXPECT_DOUBLE_EQ(s.getPorePressure(false), base * 2e5) << what;
}

TEST(SpringStateTransfer, CracksAndJointsTakeTheStateOfTheNearestOldFluidSpring) {
    TwoModels m;
    // Two broken old springs with fluid joints, 0.6 m apart along y, and an intact one
    // without a joint near the third new spring.
    SpringML* near = m.oldSpring({-0.5, 0, 0}, {0.5, 0, 0}, true);
    SpringML* far = m.oldSpring({-0.5, 0.6, 0}, {0.5, 0.6, 0}, true);
    oldJoint(m, near, 1.0);
    oldJoint(m, far, 2.0);
    SpringML* rock = m.oldSpring({1.5, -1.0, 0}, {1.5, -0.6, 0}, false);
    rock->setPorePressure(4.5e6);

    // Crosses the near crack 0.1 m from its middle: its nearest fluid spring is the near one.
    SpringML* crack = m.freshSpring({-0.2, 0.1, 0}, {0.2, 0.1, 0});
    // Crosses a joint (and the near crack's plane, which a joint spring never inherits),
    // nearer the far old spring.
    SpringML* joint = m.freshSpring({-0.3, 0.45, 0}, {0.3, 0.45, 0});
    JointProp record;
    joint->setJoint(&record, 1e-4, 1e10, 1e10, false, 0.0, false, false);
    // Its joint exists already, as the new model's network made it, with pipes of 0.3 m mean
    // half length: the carried volume is pi x 1 x 0.3^2 x the carried aperture.
    FJoint* own = m.net->addFJoint(joint, *m.lattice);
    own->averageLength.fromDouble(0.3);
    // Intact rock next to the intact old spring.
    SpringML* intact = m.freshSpring({1.4, -0.9, 0}, {1.4, -0.5, 0});
    intact->setAperture(1e-3);
    m.transfer();

    ASSERT_TRUE(crack->broken());
    ASSERT_NE(crack->fjoint(), nullptr);
    expectFluidStateOf(*crack->fjoint(), *crack, 1.0, "crack");
    EXPECT_FALSE(joint->broken()) << "a joint spring does not take a crack";
    ASSERT_EQ(joint->fjoint(), own) << "a joint that has a fluid joint keeps it";
    expectFluidStateOf(*own, *joint, 2.0, "joint");
    EXPECT_NEAR(own->volume, kPi * 0.09 * 2e-5, 1e-18);
    EXPECT_EQ(own->previousVolume, own->volume);
    EXPECT_FALSE(intact->broken());
    EXPECT_EQ(intact->fjoint(), nullptr);
    EXPECT_EQ(intact->aperture(), 0.0);
    EXPECT_EQ(intact->getPorePressure(false), 4.5e6) << "the pressure of the nearest old spring without joint";
}

TEST(SpringStateTransfer, SpringsWithoutAnOldSpringOfTheirKindKeepTheirOwnValues) {
    TwoModels m;
    // The only old spring is broken without a fluid joint and lies far from the intact one.
    m.oldSpring({-0.5, 0, 0}, {0.5, 0, 0}, true)->setPorePressure(9e6);
    SpringML* crack = m.freshSpring({-0.2, 0.1, 0}, {0.2, 0.1, 0});
    crack->setPorePressure(1e6);
    crack->setBreakTime(3.0);
    SpringML* lonely = m.freshSpring({3.5, 3.5, 3.0}, {3.5, 3.5, 3.4});
    lonely->setPorePressure(2e6);
    m.transfer();

    ASSERT_TRUE(crack->broken());
    ASSERT_NE(crack->fjoint(), nullptr) << "the new crack still gets its fluid joint";
    EXPECT_EQ(crack->getPorePressure(false), 1e6);
    EXPECT_EQ(crack->breakTime(), 3.0);
    EXPECT_DOUBLE_EQ(crack->fjoint()->aperture, 1e-4) << "the joint keeps its creation aperture, 1e-4 x 1 m";
    EXPECT_EQ(lonely->getPorePressure(false), 2e6) << "no old spring without joint within reach";
}

TEST(SpringStateTransfer, EndNodesJoinTheNewClustersOfTheSameIndexOnlyAfterAResolutionChange) {
    for (int mode : {0, 1}) {
        TwoModels m;
        // Old clusters "1-1-1" and "2-1-1"; the new lattice has "1-1-2" and "1-1-1".
        Clust* oldFirst = m.oldLattice->addCluster(nullptr, DVect(), 1.0, {}, 0, false, 0, 0, 0, 0, 0, 0, {}, {}, QStringLiteral("A"));
        Clust* oldOther = m.oldLattice->addCluster(nullptr, DVect(), 1.0, {}, 0, false, 0, 0, 0, 0, 0, 0, {}, {}, QStringLiteral("B"));
        oldFirst->setIndices(0, 0, 0);
        oldOther->setIndices(0, 0, 1);
        Clust* freshSecond = m.lattice->addCluster(nullptr, DVect(), 1.0, {}, 0, false, 0, 0, 0, 0, 0, 0, {}, {}, QStringLiteral("C"));
        Clust* freshFirst = m.lattice->addCluster(nullptr, DVect(), 1.0, {}, 0, false, 0, 0, 0, 0, 0, 0, {}, {}, QStringLiteral("D"));
        freshSecond->setIndices(1, 0, 0);
        freshFirst->setIndices(0, 0, 0);
        ASSERT_EQ(freshFirst->getPrintableIndex(), QStringLiteral("1-1-1"));

        SpringML* o = m.oldSpring({-0.5, 0, 0}, {0.5, 0, 0}, true);
        oldJoint(m, o, 1.0);
        Node* o1 = m.oldLattice->getNodes()[0];
        Node* o2 = m.oldLattice->getNodes()[1];
        o1->setConnectivityPath(oldFirst, static_cast<std::uint64_t>(oldFirst->id()));
        o1->setPathIndex(17);
        o2->setConnectivityPath(oldOther, static_cast<std::uint64_t>(oldOther->id()));
        o2->setPathIndex(23);
        SpringML* s = m.freshSpring({-0.2, 0.1, 0}, {0.2, 0.1, 0});
        m.transfer(mode);

        ASSERT_TRUE(s->broken());
        const Node& n1 = m.freshNode(0);
        const Node& n2 = m.freshNode(1);
        ASSERT_NE(s->fjoint(), nullptr);
        if (mode == 0) {
            EXPECT_EQ(n1.getConnectivityPath(), freshFirst);
            EXPECT_EQ(n1.connectivityPathId(), static_cast<std::uint64_t>(freshFirst->id()));
            EXPECT_EQ(n1.getPathIndex(), 17);
            EXPECT_EQ(n2.getConnectivityPath(), nullptr) << "no new cluster is numbered 2-1-1";
            EXPECT_EQ(n2.getPathIndex(), 23);
            EXPECT_EQ(s->fjoint()->getCluster(), freshFirst);
        } else {
            EXPECT_EQ(n1.getConnectivityPath(), nullptr);
            EXPECT_EQ(n1.getPathIndex(), 0);
            EXPECT_EQ(n2.getConnectivityPath(), nullptr);
            EXPECT_EQ(s->fjoint()->getCluster(), nullptr);
        }
    }
}

TEST(SpringStateTransfer, FindSpringNearFiltersByFluidJointAndKeepsTheFirstOfEqualDistances) {
    TwoModels m;
    SpringML* dry = m.oldSpring({-0.5, 0, 0}, {0.5, 0, 0}, false);           // middle (0, 0, 0)
    SpringML* wet = m.oldSpring({-0.5, 0.6, 0.5}, {0.5, 0.6, 0.5}, true);    // middle (0, 0.6, 0.5)
    SpringML* twin = m.oldSpring({-0.5, 0.4, 0.5}, {0.5, 0.4, 0.5}, true);   // middle (0, 0.4, 0.5)
    SpringML* far = m.oldSpring({-0.5, -1.0, 0}, {0.5, -1.0, 0}, true);      // middle (0, -1, 0)
    for (SpringML* s : {wet, twin, far}) oldJoint(m, s, 1.0);
    m.oldLattice->springCells().build(m.oldLattice->getSprings(), m.oldLattice->nodeBucket(),
                                      m.oldLattice->getNodes(), 1.5, false);
    const Lattice& l = *m.oldLattice;
    EXPECT_EQ(Lattice::findSpringNear(l, {0, 0.2, 0}, 0), dry);
    EXPECT_EQ(Lattice::findSpringNear(l, {0, 0.2, 0}, 1), twin);
    EXPECT_EQ(Lattice::findSpringNear(l, {0, -0.7, 0}, 1), far);
    EXPECT_EQ(Lattice::findSpringNear(l, {0, 0.7, 0.5}, 2), dry);
    EXPECT_EQ(Lattice::findSpringNear(l, {0, 0.2, 0}, 3), nullptr) << "no such type";
    EXPECT_EQ(Lattice::findSpringNear(l, {3.5, 3.5, 3.5}, 0), nullptr) << "nothing within the search box";
    // Equally far from wet and twin, which share a cell: the one filed first stays.
    EXPECT_EQ(Lattice::findSpringNear(l, {0, 0.5, 0.5}, 1), wet);
}

// A deterministic scatter of values in [0, 1).
class Scatter {
public:
    double next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state_ >> 11) / 9007199254740992.0;
    }

private:
    std::uint64_t state_ = 12345;
};

struct Outcome {
    std::vector<bool> broken;
    std::vector<int> intact;
    std::vector<std::int64_t> jointIds;
    std::vector<int> counters;
};

// About 700 short new springs scattered through 200 old springs of 0.5 m resolution in a 2 m
// cube, a quarter of them broken; the new springs share nodes whose intact counts sit near the
// loose-node limit, so that the order of breaking matters.  Returns what the transfer did and,
// through expected, which new springs cross an old crack by a search over every old spring.
Outcome scatteredTransfer(unsigned threads, std::vector<bool>* expected) {
    fluidtest::PoolScope pool(threads);
    TwoModels m(0.5, 0.5);
    Scatter r;
    for (int i = 0; i < 200; ++i) {
        const DVect mid(-1.0 + 2.0 * r.next(), -1.0 + 2.0 * r.next(), -1.0 + 2.0 * r.next());
        DVect dir(r.next() - 0.5, r.next() - 0.5, r.next() - 0.5);
        dir = dir / dir.mag();
        SpringML* s = m.oldSpring(mid - dir * 0.25, mid + dir * 0.25, r.next() < 0.25);
        if (s->broken()) s->setCounter(1 + static_cast<int>(10.0 * r.next()), false);
    }
    std::vector<std::int64_t> hubs;
    for (int i = 0; i < 120; ++i) {
        TwoModels::addNode(*m.lattice, DVect(-1.0 + 2.0 * r.next(), -1.0 + 2.0 * r.next(), -1.0 + 2.0 * r.next()),
                           5 + static_cast<int>(3.0 * r.next()));
        hubs.push_back(TwoModels::last(*m.lattice));
    }
    for (int i = 0; i < 700; ++i) {
        const std::int64_t hub = hubs[static_cast<std::size_t>(i) % hubs.size()];
        DVect dir(r.next() - 0.5, r.next() - 0.5, r.next() - 0.5);
        dir = dir / dir.mag();
        TwoModels::addNode(*m.lattice, m.freshNode(hub).position() + dir * (0.1 + 0.3 * r.next()), 20);
        m.freshSpringBetween(hub, TwoModels::last(*m.lattice));
    }

    if (expected != nullptr) {
        // Every old crack, the plane through its spring's middle normal to the spring, reaches
        // 0.25 m from that middle.
        expected->clear();
        for (const SpringML* s : m.lattice->getSprings()) {
            const DVect p1 = m.freshNode(s->end1()).position();
            const DVect p2 = m.freshNode(s->end2()).position();
            bool crosses = false;
            for (const SpringML* o : m.oldLattice->getSprings()) {
                if (!o->broken()) continue;
                const DVect a = m.oldLattice->getNodes()[o->end1()]->position();
                const DVect b = m.oldLattice->getNodes()[o->end2()]->position();
                const DVect mid = (a + b) * 0.5;
                const DVect n = (b - a) / (b - a).mag();
                const double h1 = (p1 - mid).dot(n);
                const double h2 = (p2 - mid).dot(n);
                if (h1 * h2 > 0.0 || h1 == h2) continue;
                const DVect x = p1 + (p2 - p1) * (h1 / (h1 - h2));
                if ((x - mid).mag() <= 0.25) crosses = true;
            }
            expected->push_back(crosses);
        }
    }
    m.transfer();
    Outcome out;
    for (const SpringML* s : m.lattice->getSprings()) {
        out.broken.push_back(s->broken());
        out.jointIds.push_back(s->fjoint() != nullptr ? s->fjoint()->id : -1);
        out.counters.push_back(s->counter());
    }
    for (const Node* n : m.lattice->getNodes()) out.intact.push_back(n->intactSpringCount());
    return out;
}

TEST(SpringStateTransfer, ScatteredSpringsBreakWhereTheyCrossOldCracksWhateverTheThreadCount) {
    std::vector<bool> crossing;
    const Outcome serial = scatteredTransfer(0, &crossing);
    const Outcome parallel = scatteredTransfer(4, nullptr);
    int broken = 0, refused = 0;
    for (std::size_t i = 0; i < crossing.size(); ++i) {
        if (serial.broken[i]) {
            ++broken;
            EXPECT_TRUE(crossing[i]) << "spring " << i << " broke without crossing an old crack";
        } else if (crossing[i]) {
            ++refused;
        }
    }
    EXPECT_GT(broken, 20) << "the scatter carries cracks";
    EXPECT_GT(refused, 0) << "and some end nodes reach the loose-node limit";
    for (std::size_t i = 0; i < crossing.size(); ++i)
        if (crossing[i] && !serial.broken[i]) {
            // Refused only when an end node had no intact spring to spare.
            const int hubCount = serial.intact[static_cast<std::size_t>(i % 120)];
            EXPECT_LE(hubCount, 4) << "spring " << i;
        }
    EXPECT_EQ(serial.broken, parallel.broken);
    EXPECT_EQ(serial.intact, parallel.intact);
    EXPECT_EQ(serial.jointIds, parallel.jointIds);
    EXPECT_EQ(serial.counters, parallel.counters);
}

}  // namespace statetransfer_test
