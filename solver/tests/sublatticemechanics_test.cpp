// The mechanics of the sub-lattice during a step: interface nodes driven by the main lattice,
// spring forces from the main lattice's kernels, node motion, the critical time step and the
// scaling that brings it together with the model's step.

#include "poolscope.h"
#include "driver/global.h"
#include "driver/materialtable.h"
#include "fluid/fjoint.h"
#include "lattice/flatjoint.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "lattice/springkernels.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/threadpool.h"
#include "sublattice/gridsb.h"
#include "sublattice/nodesb.h"
#include "sublattice/sblattice.h"
#include "sublattice/springsb.h"
#include "sublattice/zonesb.h"

#include "fluidtesting.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

namespace sublatticemechanics_test {

using namespace voduzavavedur;
using kavoro::DVect;

constexpr double kResolution = 0.5;  // m, main-lattice node spacing

DVect forceOf(const Node& node) { return node.forceValue(); }
DVect momentOf(const Node& node) { return node.momentValue(); }

void expectVector(const DVect& actual, const DVect& expected, double tolerance) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

// One rock material: Young's-modulus slot 1e9 Pa, density 800 kg/m3 (node mass value
// r^3 density = 100 at r = 0.5 m), fracture toughness 1e6 Pa m^0.5.
MaterialRecord rock() {
    MaterialRecord m;
    m.density = 800.0;
    m.youngsModulus = 1e9;
    m.shearModulus = 0.4e9;
    m.tensileStrength = 1e6;
    m.ucs = 1e7;
    m.fractureToughness = 1e6;
    return m;
}

// A model with a main lattice of one material (time step 1e-6 s, no rotations) and a
// sub-lattice grid of unit zones along x from the origin, whose nodes and Voronoi
// connections the test adds before switching zones on.
struct Rig {
    Global global{nullptr};
    Lattice* lattice = nullptr;
    SBLattice sub{nullptr};
    NodeArray mainNodes;  // main-lattice nodes the sub-lattice nodes link to

    explicit Rig(int zones = 2) {
        lattice = global.createLattice();
        global.values().latticeConstants[DriverValues::kResolution] = kResolution;
        global.setMaterials({rock()});
        lattice->materialParameters().build(global.materials(), global.getLatticeConstants(), kResolution);
        lattice->setTimestep(1e-6);
        global.values().gravity = 0.0;
        sub.setRotationalDof(false);
        sub.gridSB().buildZones(DVect(0.0, 0.0, 0.0), 1.0, 1.0, 1.0, zones, 1, 1);
    }
    ~Rig() {
        for (Node* node : mainNodes) delete node;
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    int add(const DVect& p) {
        auto* node = new NodeSB;
        node->writablePosition() = p;
        return sub.gridSB().addNode(node);
    }
    NodeSB& node(int i) { return *static_cast<NodeSB*>(sub.gridSB().nodes()[i]); }
    // A Voronoi face of area between nodes a and b (both records of the pair), centred at point.
    void connect(int a, int b, double area, const DVect& point) {
        QVector<SBConnectionList>& c = sub.gridSB().connections();
        if (c.size() < sub.gridSB().nodes().size()) c.resize(sub.gridSB().nodes().size());
        c[a].connections.append(SBConnection{b, area, point, false});
        c[b].connections.append(SBConnection{a, area, point, false});
    }
    // Files the nodes in their zones and switches the listed zones on (face nodes within
    // faceDistance, m).
    void switchOn(std::initializer_list<int> zones, double faceDistance = 0.1) {
        GridSB& grid = sub.gridSB();
        grid.connections().resize(grid.nodes().size());
        grid.assignNodesToZones();
        ZoneActivation context;
        context.resolution = faceDistance;
        for (int z : zones) grid.zones()[z]->setActive(true, nullptr, context);
        sub.markInterfaceNodes();
    }
    ZoneSB& zone(int i) { return *sub.gridSB().zones()[i]; }
    SpringSB& spring(int zoneIndex, int i) { return *static_cast<SpringSB*>(zone(zoneIndex).getSprings()[i]); }
    int addMain(const DVect& p) {
        auto* node = new Node;
        node->writablePosition() = p;
        mainNodes.append(node);
        return static_cast<int>(mainNodes.size() - 1);
    }
    // Moves a sub-lattice node by u from its reference position.
    void displace(int i, const DVect& u) {
        node(i).writablePosition() += u;
        node(i).totalDisplacement() += u;
    }
};

// The work record of a kernel visit to a sub-lattice spring along x between nodes a and b:
// its area (m2), normal stiffness (N/m), length (m) and relative velocity (m/s).
SpringMechRecord subLatticeRecord(SpringSB& spring, NodeSB& a, NodeSB& b, double area, double normalStiffness,
                                  double length, const DVect& relativeVelocity) {
    SpringMechRecord r;
    r.subLatticeSpring = &spring;
    r.subLatticeNode1 = &a;
    r.subLatticeNode2 = &b;
    r.area = area;
    r.normalStiffness = normalStiffness;
    r.relativeVelocity = relativeVelocity;
    r.length = length;
    r.normal = DVect(1, 0, 0);
    return r;
}

// ---------------------------------------------------------------- interface nodes

// Zone 0 on, zone 1 off: the node at x = 0.95 lies on the boundary face x = 1 and is an
// interface node; the one at x = 0.5 is not.  Main-lattice nodes carry total displacements.
TEST(SubLatticeInterface, InterfaceNodesCloseAFifthOfTheGapToTheMainLattice) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> links;  // (distance, x displacement of the main node)
        double dt;
        double ownDisplacement;  // x total displacement of the interface node
        double expectedVelocity; // x, m/s, by hand
    };
    const Case cases[] = {
        // 0.2 x 1e-9 / 1e-6.
        {"one coincident link, gap 1e-9 m", {{0.0, 1e-9}}, 1e-6, 0.0, 2e-4},
        {"no time step", {{0.0, 1e-9}}, 0.0, 0.0, 0.0},
        // Weights 1 / 0.5 = 2 and 1 / 0.25 = 4: mean (2 x 3e-6 + 4 x 6e-6) / 6 = 5e-6; the
        // node is at 1e-6, so 0.2 x 4e-6 / 1e-6 = 0.8.
        {"two links by inverse distance", {{0.5, 3e-6}, {0.25, 6e-6}}, 1e-6, 1e-6, 0.8},
        // The weight is capped at 10000: links at 1e-5 m and 0 m count alike.
        {"weights capped", {{1e-5, 2e-6}, {0.0, 4e-6}}, 1e-6, 0.0, 0.6},
        // No link: drawn back to the reference position.
        {"no link", {}, 1e-6, 1e-6, -0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        const int inner = rig.add(DVect(0.5, 0.5, 0.5));
        const int edge = rig.add(DVect(0.95, 0.5, 0.5));
        rig.switchOn({0});
        ASSERT_TRUE(rig.node(edge).hasFlag(sublatticenodeflags::kInterface));
        ASSERT_FALSE(rig.node(inner).hasFlag(sublatticenodeflags::kInterface));
        for (const auto& [distance, u] : c.links) {
            const int m = rig.addMain(DVect(0.95, 0.5, 0.5));
            rig.mainNodes[m]->totalDisplacement() = DVect(u, 0.0, 0.0);
            rig.node(edge).neighbors().append(NeighboringNode(m, distance));
        }
        rig.node(inner).neighbors() = rig.node(edge).neighbors();
        rig.node(inner).velocity() = DVect(0.0, 7.0, 0.0);
        rig.displace(edge, DVect(c.ownDisplacement, 0.0, 0.0));
        rig.node(edge).velocity() = DVect(1.0, 1.0, 1.0);

        rig.sub.interpolateInterfaceVelocities(rig.mainNodes, c.dt);
        expectVector(rig.node(edge).velocity(), DVect(c.expectedVelocity, 0.0, 0.0), 1e-12);
        // A node inside the zone keeps its own velocity.
        expectVector(rig.node(inner).velocity(), DVect(0.0, 7.0, 0.0), 0.0);
    }
}

TEST(SubLatticeInterface, LinkPastTheMainLatticeThrows) {
    Rig rig;
    const int edge = rig.add(DVect(0.95, 0.5, 0.5));
    rig.switchOn({0});
    rig.addMain(DVect(1.0, 0.5, 0.5));
    rig.node(edge).neighbors().append(NeighboringNode(1, 0.05));
    EXPECT_THROW(rig.sub.interpolateInterfaceVelocities(rig.mainNodes, 1e-6), std::out_of_range);
    // A removed main-lattice node is skipped: no link left, drawn to the reference position.
    rig.mainNodes.append(nullptr);
    rig.node(edge).velocity() = DVect(5.0, 0.0, 0.0);
    rig.sub.interpolateInterfaceVelocities(rig.mainNodes, 1e-6);
    expectVector(rig.node(edge).velocity(), DVect(), 0.0);
}

// ---------------------------------------------------------------- spring forces

// Two nodes 0.1 m apart along x in the middle of zone 0 (first end at x = 0.55, second at
// 0.45), joined by one spring: a Voronoi facet of 0.01 m2 or, with area 0, a lattice spring.
// Hand values: facet kn = mean E x A / L x 1.42 = 1e9 x 0.1 x 1.42 = 1.42e8 N/m, shear as
// stiff; lattice kn = 0.5 x (2 x 1.42 x r x E) = 7.1e8 N/m, shear one tenth.
struct PairRig : Rig {
    int a = 0;
    int b = 0;
    explicit PairRig(double area) {
        a = add(DVect(0.55, 0.5, 0.5));
        b = add(DVect(0.45, 0.5, 0.5));
        connect(a, b, area, DVect(0.5, 0.52, 0.5));
        switchOn({0});
    }
    SpringSB& theSpring() { return spring(0, 0); }
};

TEST(SubLatticeSprings, ForcesUnderAnImposedStretchMatchTheSpringStiffness) {
    struct Case {
        const char* name;
        double area;
        int mode;
        DVect displacementA;  // of the first end from its reference position
        DVect velocityA;      // m/s
        DVect expectedForce;  // on the spring (tension along +x), N, by hand
    };
    const Case cases[] = {
        // kn x 1e-6 m of stretch, taken at once.
        {"facet, initial mode", 0.01, SBLattice::kInitialMode, DVect(1e-6, 0, 0), DVect(), DVect(142.0, 0, 0)},
        // kn x 0.5 m/s x 1e-6 s along and across the spring.
        {"facet, velocity mode", 0.01, SBLattice::kVelocityMode, DVect(), DVect(0.5, 0.5, 0), DVect(71.0, 71.0, 0)},
        {"lattice spring, initial mode", 0.0, SBLattice::kInitialMode, DVect(-2e-6, 0, 0), DVect(),
         DVect(-1420.0, 0, 0)},
        {"lattice spring, velocity mode", 0.0, SBLattice::kVelocityMode, DVect(), DVect(0.5, 0.5, 0),
         DVect(355.0, 35.5, 0)},
        // The velocities of a step play no part in initial mode, nor the position in velocity mode.
        {"initial mode ignores velocities", 0.01, SBLattice::kInitialMode, DVect(), DVect(3, 0, 0), DVect()},
        {"velocity mode ignores positions", 0.01, SBLattice::kVelocityMode, DVect(1e-3, 0, 0), DVect(), DVect()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PairRig rig(c.area);
        ASSERT_EQ(rig.zone(0).getSprings().size(), 1u);
        SpringSB& s = rig.theSpring();
        ASSERT_EQ(s.end1(), rig.a);
        rig.displace(rig.a, c.displacementA);
        rig.node(rig.a).velocity() = c.velocityA;
        rig.sub.updateSpring(rig.global, s, rig.node(rig.a), rig.node(rig.b), c.mode);
        const double tolerance = 1e-6 * (c.expectedForce.mag() + 1.0);
        expectVector(s.force(), c.expectedForce, tolerance);
        expectVector(forceOf(rig.node(rig.a)), -c.expectedForce, tolerance);
        expectVector(forceOf(rig.node(rig.b)), c.expectedForce, tolerance);
    }
}

// With rotations the force acts at the facet's centroid q = (0.5, 0.52, 0.5): arms
// pA - q = (0.05, -0.02, 0) and q - pB = (0.05, 0.02, 0), crossed with F = (142, 0, 0).
TEST(SubLatticeSprings, FacetMomentsActAboutTheCentroid) {
    PairRig rig(0.01);
    rig.sub.setRotationalDof(true);
    rig.displace(rig.a, DVect(1e-6, 0, 0));
    rig.sub.updateSpring(rig.global, rig.theSpring(), rig.node(rig.a), rig.node(rig.b), SBLattice::kInitialMode);
    expectVector(momentOf(rig.node(rig.a)), DVect(0, 0, 2.84), 1e-6);
    expectVector(momentOf(rig.node(rig.b)), DVect(0, 0, -2.84), 1e-6);
}

// A spring across a joint without cohesion or stiffness opens at once under a stretch: the
// crack takes the whole stretch (1e-6 m) as its aperture and the spring carries no force.
// The joint turns permeable without counting among the main lattice's permeable joints.
TEST(SubLatticeSprings, SpringAcrossACohesionlessJointOpens) {
    PairRig rig(0.0);
    JointProp joint;
    joint.normal = DVect(-1, 0, 0);  // the kernel keeps the spring's sense
    SpringSB& s = rig.theSpring();
    s.setJoint(&joint, 0.0, 0.0, 0.0, false, 0.0, true, false);
    ASSERT_TRUE(s.hasFlag(springflags::kImpermeableJoint));
    rig.displace(rig.a, DVect(1e-6, 0, 0));
    rig.sub.updateSpring(rig.global, s, rig.node(rig.a), rig.node(rig.b), SBLattice::kInitialMode);
    EXPECT_NEAR(s.aperture(), 1e-6, 1e-15);
    expectVector(s.force(), DVect(), 1e-9);
    EXPECT_FALSE(s.hasFlag(springflags::kImpermeableJoint));
    EXPECT_EQ(rig.lattice->permeableJointCount(), 0);
}

// A lattice-form spring (kn = 7.1e8 N/m) with a flat joint of two contacts: each contact
// takes half the stiffness, so 1e-6 m of stretch loads each with 355 N and the nodes with the
// sum; the contacts of sub-lattice nodes without intact-spring counts are not tested for
// breakage.
TEST(SubLatticeSprings, FlatJointContactsShareTheStretch) {
    PairRig rig(0.0);
    SpringSB& s = rig.theSpring();
    s.setFlatJoint(new FlatJoint(2));
    rig.displace(rig.a, DVect(1e-6, 0, 0));
    rig.sub.updateSpring(rig.global, s, rig.node(rig.a), rig.node(rig.b), SBLattice::kInitialMode);
    for (const FJcontact& contact : s.flatJoint()->contacts) {
        expectVector(contact.force, DVect(355.0, 0, 0), 1e-6);
        EXPECT_FALSE(contact.broken);
    }
    expectVector(s.force(), DVect(710.0, 0, 0), 1e-6);
    expectVector(forceOf(rig.node(rig.a)), DVect(-710.0, 0, 0), 1e-6);
    expectVector(forceOf(rig.node(rig.b)), DVect(710.0, 0, 0), 1e-6);
    EXPECT_FALSE(s.broken());
}

TEST(SubLatticeSprings, SkippedSpringsAndNodesCarryNoForce) {
    struct Case {
        const char* name;
        bool inactiveSpring;
        bool endOutOfMechanics;
    };
    const Case cases[] = {{"inactive spring", true, false}, {"end node out of the mechanics", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PairRig rig(0.01);
        rig.displace(rig.a, DVect(1e-6, 0, 0));
        if (c.inactiveSpring) rig.theSpring().addFlags(springflags::kInactive);
        if (c.endOutOfMechanics) rig.node(rig.b).addFlags(std::uint64_t(1) << 31);
        rig.sub.updateSpring(rig.global, rig.theSpring(), rig.node(rig.a), rig.node(rig.b), SBLattice::kInitialMode);
        rig.sub.forceDisplacement(rig.global);
        expectVector(rig.theSpring().force(), DVect(), 0.0);
        expectVector(forceOf(rig.node(rig.a)), DVect(), 0.0);
    }
}

// Zone 0 on, zone 1 off: node e (x = 0.95) is an interface node, i (x = 0.85) and j (0.75)
// are not.  The spring e-i touches the interface, i-j does not.
TEST(SubLatticeSprings, SpringsAtTheInterfaceAreUnbreakableWhileItLasts) {
    Rig rig;
    const int e = rig.add(DVect(0.95, 0.5, 0.5));
    const int i = rig.add(DVect(0.85, 0.5, 0.5));
    const int j = rig.add(DVect(0.75, 0.5, 0.5));
    rig.connect(e, i, 0.01, DVect(0.9, 0.5, 0.5));
    rig.connect(i, j, 0.01, DVect(0.8, 0.5, 0.5));
    rig.switchOn({0});
    ASSERT_EQ(rig.zone(0).getSprings().size(), 2u);
    SpringSB& touching = rig.spring(0, 0);
    SpringSB& inner = rig.spring(0, 1);
    inner.addFlags(springflags::kUnbreakable);  // left from before: cleared by the pass
    rig.sub.forceDisplacement(rig.global);
    EXPECT_TRUE(touching.isUnbreakable());
    EXPECT_FALSE(inner.isUnbreakable());

    // Once zone 1 is on too the face x = 1 is inner: no interface node, no unbreakable spring.
    ZoneActivation second;
    second.resolution = 0.1;
    rig.zone(1).setActive(true, nullptr, second);
    rig.sub.markInterfaceNodes();
    ASSERT_FALSE(rig.node(e).hasFlag(sublatticenodeflags::kInterface));
    rig.sub.forceDisplacement(rig.global);
    EXPECT_FALSE(touching.isUnbreakable());
}

// ---------------------------------------------------------------- strength capping

// The intact-spring kernel with a sub-lattice spring: force 250 N before a step of
// kn v dt = 1000 x 0.5 x 0.25 = 125 N, toughness 300 N; pore pressure 10 Pa on a face of
// 2 m2 gives 20 N.  A facet is held at 0.9 (toughness - pore force) in an elastic run and
// while the sub-lattice settles (level number at most 50); a settled sub-lattice, or a
// sub-lattice facet stepped while the sub-lattice is not in use, breaks at once when the
// effective force (375 + 20 N) passes the toughness: its crack opens by 375 N / kn.
TEST(SubLatticeCaps, FacetsAreHeldBelowTheirToughnessUntilTheSubLatticeHasSettled) {
    struct Case {
        const char* name;
        bool capping;
        int level;
        bool subLatticeActive;
        double faceArea;
        bool unbreakable;
        double expectedNormal;
        bool expectBroken;
    };
    const double held = 0.9 * (300.0 - 20.0);
    const Case cases[] = {
        {"elastic run, settled", true, 51, true, 2.0, false, held, false},
        {"settling", false, 0, true, 2.0, false, held, false},
        {"last settling step", false, 50, true, 2.0, false, held, false},
        {"settled", false, 51, true, 2.0, false, 0.0, true},
        {"sub-lattice not in use", false, 0, false, 2.0, false, held, false},
        {"sub-lattice not in use, settled", false, 51, false, 2.0, false, 0.0, true},
        {"settled, no facet", false, 51, true, 0.0, false, 375.0, false},
        {"elastic run, no facet", true, 0, true, 0.0, false, 375.0, false},
        {"settled, unbreakable facet", false, 51, true, 2.0, true, 375.0, false},
        {"elastic run, unbreakable facet", true, 0, true, 2.0, true, 375.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Global global{nullptr};
        Lattice* lattice = global.createLattice();
        lattice->setTimestep(0.25);
        JointKernelSettings& settings = lattice->jointKernelSettings();
        settings.strengthCapping = c.capping;
        settings.subLatticeLevel = c.level;
        settings.subLatticeActive = c.subLatticeActive;
        settings.simulationTime = 3.5;
        const auto springOwner = std::make_unique<SpringSB>();
        SpringSB& spring = *springOwner;
        spring.setFaceArea(c.faceArea);
        spring.setPorePressure(10.0);
        if (c.unbreakable) spring.addFlags(springflags::kUnbreakable);
        spring.force() = DVect(250.0, 0, 0);
        NodeSB a;
        NodeSB b;
        SpringMechRecord r = subLatticeRecord(spring, a, b, 1.0, 1000.0, 1.0, DVect(0.5, 0, 0));
        r.tensileStrengthForce = 1.0;  // the tensile tests are the lattice springs' alone
        r.toughnessForce = 300.0;
        EXPECT_TRUE(lattice->updateIntactSpring(r, nullptr, false));
        EXPECT_DOUBLE_EQ(r.normalForce, c.expectedNormal);
        EXPECT_EQ(spring.broken(), c.expectBroken);
        if (c.expectBroken) {
            EXPECT_DOUBLE_EQ(spring.aperture(), 375.0 / 1000.0);
            EXPECT_EQ(r.shearForce, DVect());
            EXPECT_EQ(spring.porePressure(), 0.0);
            EXPECT_EQ(spring.getBreakTime(), 3.5);
        } else {
            EXPECT_EQ(spring.aperture(), 0.0);
            EXPECT_EQ(spring.porePressure(), 10.0);
        }
    }
}

// The pore pressure of a sub-lattice spring comes from the lattice springs it stands in for:
// an intact spring takes the mean over the crossed springs without a fluid joint, a broken one
// the mean over those with one; without such a crossed spring, the first mapped spring that
// matches; else 0.
TEST(SubLatticeParents, PorePressureFromTheLatticeSpringsItStandsIn) {
    FJoint fluid(1);
    const auto dry1Owner = std::make_unique<SpringML>();
    SpringML& dry1 = *dry1Owner;
    const auto dry2Owner = std::make_unique<SpringML>();
    SpringML& dry2 = *dry2Owner;
    const auto wet1Owner = std::make_unique<SpringML>();
    SpringML& wet1 = *wet1Owner;
    const auto wet2Owner = std::make_unique<SpringML>();
    SpringML& wet2 = *wet2Owner;
    const auto mappedDryOwner = std::make_unique<SpringML>();
    SpringML& mappedDry = *mappedDryOwner;
    const auto mappedWetOwner = std::make_unique<SpringML>();
    SpringML& mappedWet = *mappedWetOwner;
    dry1.setPorePressure(10.0);
    dry2.setPorePressure(20.0);
    wet1.setPorePressure(100.0);
    wet2.setPorePressure(300.0);
    mappedDry.setPorePressure(7.0);
    mappedWet.setPorePressure(70.0);
    for (SpringML* s : {&wet1, &wet2, &mappedWet}) s->setFluidJoint(&fluid);
    const auto crossed = [](std::initializer_list<SpringML*> springs) {
        QVector<CrossedSpring> list;
        for (SpringML* s : springs) list.append(CrossedSpring{s, {0.0, 0.0, 0.0}});
        return list;
    };
    const auto mapped = [](std::initializer_list<SpringML*> springs) {
        QVector<MappedSpring> list;
        for (SpringML* s : springs) list.append(MappedSpring{s, 0.01});
        return list;
    };
    struct Case {
        const char* name;
        QVector<CrossedSpring> crossed;
        QVector<MappedSpring> mapped;
        double intact;  // getParentPorePressure(false)
        double broken;  // getParentPorePressure(true)
    };
    const Case cases[] = {
        {"both kinds crossed", crossed({&dry1, &wet1, &dry2, &wet2}), mapped({&mappedWet, &mappedDry}), 15.0, 200.0},
        {"only dry crossed", crossed({&dry2}), mapped({&mappedDry, &mappedWet}), 20.0, 70.0},
        {"nothing crossed", crossed({}), mapped({&mappedWet, &mappedDry}), 7.0, 70.0},
        {"no parents", crossed({}), mapped({}), 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto springOwner = std::make_unique<SpringSB>();
        SpringSB& spring = *springOwner;
        spring.setLatticeSprings(c.crossed, c.mapped);
        EXPECT_DOUBLE_EQ(spring.getParentPorePressure(false), c.intact);
        EXPECT_DOUBLE_EQ(spring.getParentPorePressure(true), c.broken);
    }
    for (SpringML* s : {&wet1, &wet2, &mappedWet}) s->setFluidJoint(nullptr);
}

// A sub-lattice spring across a joint, open by 0.1 mm, whose record was made for the sub-lattice
// (area factor -1), over three lattice springs of the joint: two filled with fluid at 2 and
// 4 MPa whose joint has failed (no strength left), one dry and intact.  The joint kernel gives
// the spring the fluid's mean pressure on an area scaled by the lattice records' mean factor,
// and the strength of the filled springs.
TEST(SubLatticeParents, JointSpringTakesPressureStrengthAndAreaOfItsLatticeSprings) {
    FJoint fluid(1);
    JointProp failedA, failedB, intact, own;
    failedA.areaFactor = 0.5;
    failedB.areaFactor = 1.5;
    intact.areaFactor = 2.5;
    intact.tensileStrength = intact.cohesion = 5e6;
    own.normal = DVect(1, 0, 0);
    own.areaFactor = -1.0;
    own.tensileStrength = 9e6;
    own.cohesion = 8e6;
    std::vector<std::unique_ptr<SpringML>> parents;
    for (JointProp* joint : {&failedA, &failedB, &intact}) {
        parents.push_back(std::make_unique<SpringML>());
        parents.back()->setJoint(joint, 0.0, 1e10, 1e10, false, 0.0, false, false);
    }
    parents[0]->setPorePressure(2e6);
    parents[1]->setPorePressure(4e6);
    parents[2]->setPorePressure(1e5);
    for (int i : {0, 1}) parents[static_cast<std::size_t>(i)]->setFluidJoint(&fluid);
    ASSERT_DOUBLE_EQ(parents[2]->jointTensileStrength(), 5e6);

    const auto springOwner = std::make_unique<SpringSB>();
    SpringSB& spring = *springOwner;
    QVector<CrossedSpring> crossed;
    for (const auto& parent : parents) crossed.append(CrossedSpring{parent.get(), {0.0, 0.0, 0.0}});
    spring.setLatticeSprings(crossed, {});
    spring.setJoint(&own, 0.0, 1e10, 1e10, false, 1e-4, false, false);
    spring.setFaceArea(0.04);
    ASSERT_DOUBLE_EQ(spring.jointTensileStrength(), 9e6);

    Global global{nullptr};
    Lattice* lattice = global.createLattice();
    lattice->setTimestep(1e-6);
    lattice->jointKernelSettings().subLatticeExists = true;
    NodeSB a;
    NodeSB b;
    SpringMechRecord r = subLatticeRecord(spring, a, b, 0.04, 1e9, 0.05, DVect());
    lattice->updateJointSpring(r, false);

    // The factor is the mean over the crossed springs' records, (0.5 + 1.5 + 2.5) / 3, and
    // stays in the record; the open joint carries the pressure on 0.04 x 1.5 m2.
    EXPECT_DOUBLE_EQ(own.areaFactor, 1.5);
    EXPECT_DOUBLE_EQ(spring.porePressure(), 3e6);
    EXPECT_NEAR(r.normalForce, -3e6 * 0.06, 1e-6);
    EXPECT_EQ(spring.jointTensileStrength(), 0.0);
    EXPECT_EQ(spring.jointCohesion(), 0.0);
    for (int i : {0, 1}) parents[static_cast<std::size_t>(i)]->setFluidJoint(nullptr);
}

// The fall-backs of the two averages: without a crossed spring that qualifies the first mapped
// one that does, and without any the spring's own values (strength) or -1 (area factor).
TEST(SubLatticeParents, JointAveragesFallBackOnTheMappedSprings) {
    FJoint fluid(1);
    JointProp mappedJoint, zeroJoint;
    mappedJoint.areaFactor = 0.8;
    mappedJoint.tensileStrength = 1e6;
    mappedJoint.cohesion = 2e6;
    zeroJoint.areaFactor = 0.0;
    const auto plainOwner = std::make_unique<SpringML>();  // no joint, no fluid
    const auto wetOwner = std::make_unique<SpringML>();
    wetOwner->setJoint(&mappedJoint, 0.0, 1.0, 1.0, false, 0.0, false, false);
    wetOwner->setFluidJoint(&fluid);
    const auto zeroOwner = std::make_unique<SpringML>();
    zeroOwner->setJoint(&zeroJoint, 0.0, 1.0, 1.0, false, 0.0, false, false);
    SpringML* plain = plainOwner.get();
    SpringML* wet = wetOwner.get();
    SpringML* zero = zeroOwner.get();
    struct Case {
        const char* name;
        QVector<CrossedSpring> crossed;
        QVector<MappedSpring> mapped;
        int used;          // averageParentJointStrength(true)
        double tensile;    // afterwards
        double factor;     // getParentAverageJointValue of a record holding -1
    };
    const Case cases[] = {
        {"first mapped spring that qualifies", {{plain, {}}}, {{plain, 0.0}, {wet, 0.0}}, 1, 1e6, 0.8},
        {"no lattice spring at all", {}, {}, 0, 7e6, -1.0},
        {"a mean that is not positive", {{zero, {}}}, {{wet, 0.0}}, 1, 1e6, -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JointProp own;
        own.areaFactor = -1.0;
        own.tensileStrength = 7e6;
        const auto springOwner = std::make_unique<SpringSB>();
        SpringSB& spring = *springOwner;
        spring.setJoint(&own, 0.0, 1.0, 1.0, false, 0.0, false, false);
        spring.setLatticeSprings(c.crossed, c.mapped);
        EXPECT_EQ(spring.averageParentJointStrength(true), c.used);
        EXPECT_DOUBLE_EQ(spring.jointTensileStrength(), c.tensile);
        EXPECT_DOUBLE_EQ(spring.getParentAverageJointValue(own), c.factor);
        EXPECT_DOUBLE_EQ(own.areaFactor, c.factor);
    }
    // A record with a factor of its own keeps it.
    JointProp set;
    set.areaFactor = 0.25;
    const auto alone = std::make_unique<SpringSB>();
    alone->setLatticeSprings({{wet, {}}}, {});
    EXPECT_DOUBLE_EQ(alone->getParentAverageJointValue(set), 0.25);
    wet->setFluidJoint(nullptr);
}

// A sub-lattice spring that breaks counts itself on the intact mapped springs within a squared
// distance of 2 x spacing (0.1 m here: below 0.2 m2) of its midpoint.
TEST(SubLatticeParents, BreakingSpringCountsOnItsNearIntactParents) {
    const auto nearIntactOwner = std::make_unique<SpringML>();
    SpringML& nearIntact = *nearIntactOwner;
    const auto nearBrokenOwner = std::make_unique<SpringML>();
    SpringML& nearBroken = *nearBrokenOwner;
    const auto edgeOwner = std::make_unique<SpringML>();
    SpringML& edge = *edgeOwner;
    const auto farOwner = std::make_unique<SpringML>();
    SpringML& far = *farOwner;
    nearBroken.setBroken(true);
    const auto springOwner = std::make_unique<SpringSB>();
    SpringSB& spring = *springOwner;
    spring.setLatticeSprings({}, {MappedSpring{&nearIntact, 0.01}, MappedSpring{&nearBroken, 0.01},
                                  MappedSpring{&edge, 0.2}, MappedSpring{&far, 0.5}});
    spring.setFaceArea(2.0);
    spring.force() = DVect(250.0, 0, 0);
    Global global{nullptr};
    Lattice* lattice = global.createLattice();
    lattice->setTimestep(0.25);
    lattice->jointKernelSettings().subLatticeLevel = 51;
    lattice->jointKernelSettings().subLatticeActive = true;
    lattice->jointKernelSettings().subLatticeSpacing = 0.1;
    NodeSB a;
    NodeSB b;
    SpringMechRecord r = subLatticeRecord(spring, a, b, 1.0, 1000.0, 1.0, DVect(0.5, 0, 0));
    r.toughnessForce = 300.0;
    lattice->updateIntactSpring(r, nullptr, false);
    ASSERT_TRUE(spring.broken());
    EXPECT_EQ(nearIntact.nearBrokenCount(), 1);
    EXPECT_EQ(nearBroken.nearBrokenCount(), 0);
    EXPECT_EQ(edge.nearBrokenCount(), 0);
    EXPECT_EQ(far.nearBrokenCount(), 0);
    // A broken spring is counted once: the next step finds it broken.
    lattice->updateIntactSpring(r, nullptr, false);
    EXPECT_EQ(nearIntact.nearBrokenCount(), 1);
}

// ---------------------------------------------------------------- motion

// A rig whose material has node mass value 100: with inertia scale 1, sbMassScale 1, size 1
// and a step of 1 s, dt / m = 0.01.
struct MotionRig : Rig {
    int n = 0;
    MotionRig() {
        LatticeMaterialParameters::Row row{};
        row[LatticeMaterialParameters::NodeMass] = 100.0;
        lattice->materialParameters().assign({row});
        lattice->setTimestep(1.0);
        n = add(DVect(0.5, 0.5, 0.5));
        switchOn({0});
        sbMassScale = 1.0;
    }
    ~MotionRig() { sbMassScale = 1.0; }
};

TEST(SubLatticeMotion, LocalDampingOpposesTheMotion) {
    struct Case {
        const char* name;
        double velocity;  // x, m/s
        double force;     // x, N
        double expected;  // by hand
    };
    const Case cases[] = {
        {"at rest", 0.0, 10.0, 0.1},
        {"moving with the force", 0.1, 10.0, 0.1 + (10.0 - 7.0) * 0.01},
        {"moving against the force", -0.1, 10.0, -0.1 + (10.0 + 7.0) * 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MotionRig rig;
        NodeSB& node = rig.node(rig.n);
        node.velocity() = DVect(c.velocity, 0, 0);
        node.forceAccumulators()[0].fromDouble(c.force);
        rig.sub.motion(rig.global);
        EXPECT_NEAR(node.velocity().x(), c.expected, 1e-12);
        // Moved by v dt, the reference position kept.
        EXPECT_NEAR(node.position().x(), 0.5 + c.expected, 1e-12);
        EXPECT_NEAR(node.totalDisplacement().x(), c.expected, 1e-12);
        EXPECT_NEAR(node.displacement().x(), c.expected, 1e-12);
    }
}

TEST(SubLatticeMotion, MassScaleGravityInterfaceAndHeldNodes) {
    {
        SCOPED_TRACE("mass scaled by the inertia scale and sbMassScale; gravity seeded");
        MotionRig rig;
        rig.global.values().timeStepRatioSquared = 2.0;
        rig.global.values().gravity = 9.81;
        sbMassScale = 0.25;
        NodeSB& node = rig.node(rig.n);
        node.setResolutionFactor(0.5);
        node.forceAccumulators()[2].fromDouble(-10.0);
        rig.sub.motion(rig.global);
        // m = 2 x 0.25 x 100 x 0.5 = 25: v = -10 / 25.
        EXPECT_NEAR(node.velocity().z(), -0.4, 1e-12);
        // Next step's gravity: -9.81 x 0.25 x 100 x 0.5^3.
        expectVector(forceOf(node), DVect(0, 0, -9.81 * 0.25 * 100.0 * 0.125), 1e-9);
    }
    {
        SCOPED_TRACE("an interface node keeps its velocity and moves with it");
        MotionRig rig;
        NodeSB& node = rig.node(rig.n);
        node.addFlags(sublatticenodeflags::kInterface);
        node.velocity() = DVect(0.0, 0.3, 0.0);
        node.forceAccumulators()[1].fromDouble(50.0);
        rig.sub.motion(rig.global);
        expectVector(node.velocity(), DVect(0.0, 0.3, 0.0), 0.0);
        expectVector(node.position(), DVect(0.5, 0.8, 0.5), 1e-12);
        expectVector(forceOf(node), DVect(), 0.0);
    }
    for (std::uint64_t bit : {std::uint64_t(1) << 31, std::uint64_t(1) << 42}) {
        SCOPED_TRACE(bit);
        MotionRig rig;
        NodeSB& node = rig.node(rig.n);
        node.addFlags(bit);
        node.velocity() = DVect(1.0, 0.0, 0.0);
        node.forceAccumulators()[0].fromDouble(10.0);
        rig.sub.motion(rig.global);
        expectVector(node.velocity(), DVect(1.0, 0.0, 0.0), 0.0);
        expectVector(node.position(), DVect(0.5, 0.5, 0.5), 0.0);
        expectVector(forceOf(node), DVect(10.0, 0, 0), 0.0);
    }
}

// ---------------------------------------------------------------- time step

TEST(SubLatticeTimestep, CriticalStepOfTheActiveZones) {
    {
        SCOPED_TRACE("no active zone");
        Rig rig;
        rig.add(DVect(0.45, 0.5, 0.5));
        rig.add(DVect(0.55, 0.5, 0.5));
        rig.connect(0, 1, 0.01, DVect(0.5, 0.5, 0.5));
        rig.switchOn({});
        EXPECT_EQ(rig.sub.computeTimestep(rig.global), 1e20);
    }
    {
        // One facet of kn = 1.42e8 N/m between two nodes of mass value 100: sqrt(100 / kn).
        // With rotations kr = 0.25 L^2 kn = 3.55e5 N m gives sqrt(0.1 x 100 x 0.25 / kr), which
        // is longer.  A third node without springs has no stiffness and no say.
        SCOPED_TRACE("one facet");
        PairRig rig(0.01);
        rig.add(DVect(0.2, 0.5, 0.5));
        const double expected = std::sqrt(100.0 / 1.42e8);
        EXPECT_NEAR(rig.sub.computeTimestep(rig.global), expected, 1e-9 * expected);
        // Computed again from scratch: the sums do not grow.
        EXPECT_NEAR(rig.sub.computeTimestep(rig.global), expected, 1e-9 * expected);
        EXPECT_NEAR(rig.node(rig.a).stiffnessSum(), 1.42e8, 1.0);
        EXPECT_NEAR(rig.node(rig.a).rotationalStiffnessSum(), 3.55e5, 1e-3);
    }
}

// The stiffness sums of a sub-lattice of eight zones along x after the time-step computation
// with the given thread count: the bits of every node's two sums and of the step.  Nodes on a
// jittered grid, each joined to its neighbours along x, y and z by facets of varied area, so
// that the nodes beside a zone face take springs of two zones.
struct StiffnessBits {
    std::vector<std::uint64_t> sums;
    std::uint64_t step = 0;
    bool operator==(const StiffnessBits&) const = default;
};

StiffnessBits stiffnessSumsWith(unsigned threads) {
    fluidtest::PoolScope pool(threads);
    constexpr int kZones = 8;
    constexpr int nx = 8 * kZones, ny = 6, nz = 6;
    Rig rig(kZones);
    std::mt19937 rng(4711);
    std::uniform_real_distribution<double> jitter(-0.02, 0.02);
    std::uniform_real_distribution<double> area(0.002, 0.02);
    std::vector<int> ids;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            for (int k = 0; k < nz; ++k)
                ids.push_back(rig.add(DVect((i + 0.5) / 8.0 + jitter(rng), (j + 0.5) / ny + jitter(rng),
                                            (k + 0.5) / nz + jitter(rng))));
    const auto at = [&](int i, int j, int k) { return ids[static_cast<std::size_t>((i * ny + j) * nz + k)]; };
    const auto join = [&](int a, int b) {
        rig.connect(a, b, area(rng), (rig.node(a).position() + rig.node(b).position()) * 0.5);
    };
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            for (int k = 0; k < nz; ++k) {
                if (i + 1 < nx) join(at(i, j, k), at(i + 1, j, k));
                if (j + 1 < ny) join(at(i, j, k), at(i, j + 1, k));
                if (k + 1 < nz) join(at(i, j, k), at(i, j, k + 1));
            }
    rig.switchOn({0, 1, 2, 3, 4, 5, 6, 7});
    StiffnessBits bits;
    bits.step = std::bit_cast<std::uint64_t>(rig.sub.computeTimestep(rig.global));
    for (int id : ids) {
        bits.sums.push_back(std::bit_cast<std::uint64_t>(rig.node(id).stiffnessSum()));
        bits.sums.push_back(std::bit_cast<std::uint64_t>(rig.node(id).rotationalStiffnessSum()));
    }
    return bits;
}

TEST(SubLatticeTimestep, StiffnessSumsAreTheSameOnAnyThreadCount) {
    const StiffnessBits one = stiffnessSumsWith(1);
    ASSERT_GT(std::bit_cast<double>(one.step), 0.0);
    ASSERT_LT(std::bit_cast<double>(one.step), 1e20);
    for (const unsigned threads : {3u, 8u}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        // Several runs: sums taken in the order the threads happen to reach the nodes would
        // differ in their last bits from run to run.
        for (int run = 0; run < 4; ++run) EXPECT_TRUE(stiffnessSumsWith(threads) == one) << "run " << run;
    }
}

TEST(SubLatticeTimestep, ModelStepAndMassScale) {
    struct Case {
        const char* name;
        bool useVoronoi;
        double subLatticeStep;
        double intrinsic;
        double expectedStep;      // model, lattice and intrinsic step afterwards
        double expectedMassScale;
    };
    const Case cases[] = {
        // 1.08 x 1e-6 is below 2e-6: the sub-lattice sets the step.
        {"shorter sub-lattice step", false, 1.0e-6, 2.0e-6, 1.08e-6, 1.0},
        // (0.5e-6 / 1e-6)^2: the sub-lattice nodes are made lighter instead.
        {"longer sub-lattice step", true, 1.0e-6, 0.5e-6, 0.5e-6, 0.25},
        {"no sub-lattice step", true, 0.0, 0.5e-6, 0.5e-6, 3.0},
        {"no lattice step yet", true, 1.0e-6, 0.0, 1.0e-6, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Global global{nullptr};
        Lattice* lattice = global.createLattice();
        global.values().mechanicalTimeStep = c.intrinsic;
        global.values().timeStep = c.intrinsic;
        lattice->setTimestep(c.intrinsic);
        sbMassScale = 3.0;
        applySubLatticeTimestep(global, c.subLatticeStep, c.useVoronoi);
        EXPECT_DOUBLE_EQ(global.values().timeStep, c.expectedStep);
        EXPECT_DOUBLE_EQ(global.values().mechanicalTimeStep, c.expectedStep);
        EXPECT_DOUBLE_EQ(lattice->timestep(), c.expectedStep);
        EXPECT_DOUBLE_EQ(sbMassScale, c.expectedMassScale);
        sbMassScale = 1.0;
    }
}

// ---------------------------------------------------------------- thread count

// Four active zones of 4 x 4 x 4 nodes at 0.25 m, each joined to its six neighbours by a
// facet (springs cross the zone faces), started with uneven velocities and run through
// interface, force and motion passes; the outer nodes are interface nodes linked to eight
// displaced main-lattice nodes.  Returns every node's position.
std::vector<DVect> runBlock(unsigned threads) {
    solvertest::PoolScope pool(threads);
    Rig rig(4);
    rig.sub.setRotationalDof(true);
    constexpr int kPerSide = 16;
    auto index = [](int i, int j, int k) { return i + kPerSide * (j + 4 * k); };
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < kPerSide; ++i) rig.add(DVect(0.125 + 0.25 * i, 0.125 + 0.25 * j, 0.125 + 0.25 * k));
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < kPerSide; ++i) {
                const DVect p(0.125 + 0.25 * i, 0.125 + 0.25 * j, 0.125 + 0.25 * k);
                if (i + 1 < kPerSide) rig.connect(index(i, j, k), index(i + 1, j, k), 0.0625, p + DVect(0.125, 0, 0));
                if (j + 1 < 4) rig.connect(index(i, j, k), index(i, j + 1, k), 0.0625, p + DVect(0, 0.125, 0));
                if (k + 1 < 4) rig.connect(index(i, j, k), index(i, j, k + 1), 0.0625, p + DVect(0, 0, 0.125));
            }
    rig.switchOn({0, 1, 2, 3}, 0.15);
    for (int m = 0; m < 8; ++m) {
        const int i = rig.addMain(DVect(m, 0.0, 0.0));
        rig.mainNodes[i]->totalDisplacement() = DVect(1e-7 * m, -2e-7 * m, 5e-8);
    }
    const int count = static_cast<int>(rig.sub.gridSB().nodes().size());
    int interface = 0;
    for (int n = 0; n < count; ++n) {
        rig.node(n).velocity() = DVect(std::sin(n * 0.7), std::cos(n * 1.3), std::sin(n * 2.1)) * 1e-3;
        if (!rig.node(n).hasFlag(sublatticenodeflags::kInterface)) continue;
        ++interface;
        rig.node(n).neighbors().append(NeighboringNode(n % 8, 0.1 + 0.01 * (n % 5)));
        rig.node(n).neighbors().append(NeighboringNode((n + 3) % 8, 0.2));
    }
    // Every node but the 2 x 2 x 14 core lies on the outer faces.
    EXPECT_EQ(interface, count - 56);
    for (int step = 0; step < 5; ++step) {
        rig.sub.interpolateInterfaceVelocities(rig.mainNodes, 1e-6);
        rig.sub.forceDisplacement(rig.global);
        rig.sub.motion(rig.global);
    }
    std::vector<DVect> positions;
    for (int n = 0; n < count; ++n) positions.push_back(rig.node(n).position());
    return positions;
}

TEST(SubLatticeMechanics, SameResultOnOneAndSeveralThreads) {
    const std::vector<DVect> one = runBlock(0);
    const std::vector<DVect> several = runBlock(4);
    ASSERT_EQ(one.size(), several.size());
    for (std::size_t n = 0; n < one.size(); ++n)
        for (int i = 0; i < 3; ++i) EXPECT_EQ(one[n][i], several[n][i]) << "node " << n << " component " << i;
    // The nodes did move: node 1 started at x = 0.375 with a velocity along x.
    EXPECT_NE(one[1].x(), 0.375);
}

}  // namespace sublatticemechanics_test
