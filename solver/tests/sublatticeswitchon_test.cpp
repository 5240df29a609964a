// Switching a sub-lattice zone on over a running main lattice: the zone's nodes take their motion
// from the main-lattice nodes they link to, its springs the lattice springs they stand in for
// and their property multipliers, and the joints of the description that they cross (through
// records the zones share); the shared joint records themselves, and the hand-over of the
// sub-lattice to a main lattice that replaced the one it was built over.
//
// The sub-lattice is the simple cubic one of a 2 x 2 x 2 brick spaced 0.25 m over a
// 1 x 0.5 x 0.5 m extent: two zones of 0.5 m, nodes at x = 0.125 ... 0.875 and y, z = 0.125 and
// 0.375.  The main lattice beside it has nodes at x = 0, 0.5, 1 on the same y and z lines, joined
// by springs along x, so that every sub-lattice spring along x lies on one main-lattice spring.

#include "facadetesting.h"
#include "recordingoutput.h"

#include "driver/global.h"
#include "driver/materialtable.h"
#include "facade/archive.h"
#include "geometry/cadlayer.h"
#include "geometry/dxfdata.h"
#include "lattice/insitustress.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "lattice-build/nodebrick.h"
#include "modeldata/jointsets.h"
#include "modeldata/modeldata.h"
#include "modeldata/seams.h"
#include "sublattice/gridsb.h"
#include "sublattice/nodesb.h"
#include "sublattice/sblattice.h"
#include "sublattice/springsb.h"
#include "sublattice/sublatticecontainers.h"
#include "sublattice/zonesb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace sublatticeswitchon_test {

using namespace voduzavavedur;
using kavoro::DVect;

// Faces of the cubic arrangement's true neighbours; smaller ones are tessellation slivers.
constexpr double kSliver = 1e-6;

void expectVector(const DVect& actual, const DVect& expected, double tolerance, const char* what) {
    EXPECT_NEAR(actual.x(), expected.x(), tolerance) << what;
    EXPECT_NEAR(actual.y(), expected.y(), tolerance) << what;
    EXPECT_NEAR(actual.z(), expected.z(), tolerance) << what;
}

Pbrick cubicBrick() {
    std::vector<PbrickRecord> records;
    for (double x : {0.125, 0.375})
        for (double y : {0.125, 0.375})
            for (double z : {0.125, 0.375}) {
                PbrickRecord r;
                r.x = x;
                r.y = y;
                r.z = z;
                r.radius = 0.05;
                records.push_back(r);
            }
    Pbrick brick;
    brick.assign(DVect(0, 0, 0), DVect(0.5, 0.5, 0.5), records);
    return brick;
}

Node* addNode(Lattice& lattice, const DVect& at) {
    auto* node = new Node;  // the lattice owns it
    node->writablePosition() = at;
    lattice.getNodes().append(node);
    return node;
}

SpringML* addSpring(Lattice& lattice, std::int64_t a, std::int64_t b, std::uint32_t id) {
    auto* spring = new SpringML;  // the lattice owns it
    spring->setId(id);
    spring->setEnd1(a);
    spring->setEnd2(b);
    lattice.getSprings().append(spring);
    return spring;
}

// Files the lattice's nodes and springs in its node bucket and spring cell space.
void fileLattice(Lattice& lattice, const DVect& lo, const DVect& hi) {
    lattice.nodeBucket().setUp(0.05, lo, hi);
    for (int i = 0; i < lattice.getNodeCount(); ++i) lattice.nodeBucket().addItem(i, lattice.getNodes()[i]->position());
    lattice.springCells().build(lattice.getSprings(), lattice.nodeBucket(), lattice.getNodes(), 1.0, false);
}

// The joint of the description's DXF joint set: a facet in the plane x = 0.25 over y up to 0.24,
// across every z of the sub-lattice.
constexpr double kJointX = 0.25;
constexpr double kJointYEdge = 0.24;

// Whether the segment from a to b crosses the plane x = planeX at y below yEdge.
bool crossesBelow(const DVect& a, const DVect& b, double planeX, double yEdge) {
    if (!((a.x() - planeX) * (b.x() - planeX) < 0.0)) return false;
    const double t = (planeX - a.x()) / (b.x() - a.x());
    return a.y() + t * (b.y() - a.y()) < yEdge;
}

// The cubic sub-lattice beside a main lattice of resolution 0.5 m whose spring A, from (0, 0.125,
// 0.125) to (0.5, 0.125, 0.125), crosses joint 3/7 of the lattice; the description holds a DXF
// joint set whose facet (x = 0.25, y below 0.24) the sub-lattice springs between x = 0.125 and
// 0.375 on the lines y = 0.125 cross.
class JointedSwitchOn : public ::testing::Test {
protected:
    void SetUp() override {
        main = global.createLattice();
        global.setResolution(0.5);
        for (double z : {0.125, 0.375})
            for (double y : {0.125, 0.375})
                for (double x : {0.0, 0.5, 1.0}) {
                    Node* n = addNode(*main, DVect(x, y, z));
                    n->setMaterialIndex(4);
                    n->velocity() = DVect(0.0, 0.0, 0.5);
                    n->totalDisplacement() = DVect(0.0, 0.0, 1e-3);
                }
        // Nodes 3i, 3i + 1, 3i + 2 lie on line i; springs join them along x.
        std::uint32_t id = 1;
        for (int line = 0; line < 4; ++line) {
            SpringML* first = addSpring(*main, 3 * line, 3 * line + 1, id++);
            SpringML* second = addSpring(*main, 3 * line + 1, 3 * line + 2, id++);
            first->setVariabilityFactors(2.0, 3.0, 4.0, 5.0);
            second->setVariabilityFactors(2.0, 3.0, 4.0, 5.0);
        }
        springA = main->getSprings()[0];
        JointSetStat set;
        set.normalStiffness = 20.0;  // GPa/m
        set.shearStiffness = 10.0;
        joint = main->createJointProp(DVect(1, 0, 0), 30.0, 1e6, 5e5, 3, set, "Set A", 7u, false);
        springA->setJoint(joint, 2e-4, joint->normalStiffness, joint->shearStiffness, false, 1e-4, true, false);
        fileLattice(*main, DVect(-0.1, -0.1, -0.1), DVect(1.1, 0.6, 0.6));

        auto* dxf = new JointSetDXF;
        dxf->usesGlobalCoordinate = false;
        dxf->faces.addFace(DVect(kJointX, -3, -1), DVect(kJointX, kJointYEdge, -1), DVect(kJointX, kJointYEdge, 3));
        dxf->friction = 30.0;
        dxf->tensileStrength = 0.5;  // MPa
        dxf->cohesion = 1.0;
        dxf->normalStiffness = 20.0;  // GPa/m
        dxf->shearStiffness = 10.0;
        dxf->aperture = Distribution(2e-4, 0.0, "Gauss");
        model.jointSets.push_back(dxf);
        // The lattice takes the description as the model build gives it (no borehole here).
        main->markClusterNodesAndSprings(model);

        model.subgridActive = true;
        model.subgridExtent = kavoro::DCube(0.0, 1.0, 0.0, 0.5, 0.0, 0.5);
        model.subgridResolution = 20.0;  // cm
        sub.takeSettings(model);
        brick = cubicBrick();
        main->setBrick(brick);
        sub.gridSB().build(model, 0.5, SBNodeSource{&brick, 0.2, 0.5, 0});
        ASSERT_EQ(sub.gridSB().getZoneCount(), 2);
    }

    ZoneSB& zone(int index) { return *sub.gridSB().zones()[index]; }

    // The place of a sub-lattice node in the sub-lattice: a switched-on node has moved with the
    // lattice's displacement field.
    DVect place(std::int64_t node) const {
        const voduzavavedur::Node& n = *sub.gridSB().nodes()[node];
        return n.position() - n.totalDisplacement();
    }
    // Whether the spring crosses the facet of the description's joint set.
    bool crossesJoint(const ISpring& s) const {
        return crossesBelow(place(s.getNode1Index()), place(s.getNode2Index()), kJointX, kJointYEdge);
    }

    // The zone's spring between the nodes at a and b (either order), or null.
    SpringSB* springBetween(int zoneIndex, const DVect& a, const DVect& b) {
        const GridSB& grid = sub.gridSB();
        for (ISpring* s : zone(zoneIndex).getSprings()) {
            // Nodes are found by their places in the sub-lattice: a switched-on node has moved
            // with the lattice's displacement field.
            const voduzavavedur::Node& n1 = *grid.nodes()[s->getNode1Index()];
            const voduzavavedur::Node& n2 = *grid.nodes()[s->getNode2Index()];
            const DVect p = n1.position() - n1.totalDisplacement();
            const DVect q = n2.position() - n2.totalDisplacement();
            if (((p - a).mag() < 1e-9 && (q - b).mag() < 1e-9) || ((p - b).mag() < 1e-9 && (q - a).mag() < 1e-9))
                return static_cast<SpringSB*>(s);
        }
        return nullptr;
    }

    Global global{nullptr};
    ModelData model;
    Lattice* main = nullptr;
    SpringML* springA = nullptr;
    JointProp* joint = nullptr;
    Pbrick brick;
    SBLattice sub{nullptr};
    SpringVectorSB made;
};

// ---------------------------------------------------------------- node state

TEST(SubLatticeInterpolation, NodesTakeInverseDistanceMeansOfTheirLinkedNodes) {
    Lattice lattice(nullptr);
    Node* m0 = addNode(lattice, DVect(0, 0, 0));
    m0->velocity() = DVect(1, 0, 0);
    m0->displacement() = DVect(0.01, 0, 0);
    m0->totalDisplacement() = DVect(0.1, 0, 0);
    Node* m1 = addNode(lattice, DVect(1, 0, 0));
    m1->velocity() = DVect(0, 2, 0);
    m1->displacement() = DVect(0, 0.02, 0);
    m1->totalDisplacement() = DVect(0, 0.2, 0);
    lattice.getNodes().append(nullptr);  // 2: a removed node

    const DVect untouched(9, 9, 9);
    struct Case {
        const char* name;
        std::vector<NeighboringNode> links;
        DVect velocity, displacement, total;
    };
    const Case cases[] = {
        // Weights 1/0.5 = 2 and 1/0.25 = 4.
        {"weights 1/d", {{0, 0.5}, {1, 0.25}}, {1.0 / 3.0, 4.0 / 3.0, 0}, {0.01 / 3.0, 0.08 / 6.0, 0}, {0.2 / 6.0, 0.8 / 6.0, 0}},
        // A coincident node weighs 10000 against 1 at 1 m.
        {"coincident node", {{0, 0.0}, {1, 1.0}}, {1e4 / 10001.0, 2.0 / 10001.0, 0}, {100.0 / 10001.0, 0.02 / 10001.0, 0},
         {1000.0 / 10001.0, 0.2 / 10001.0, 0}},
        // 1/d = 20000 is capped at 10000; alone it gives the node's values exactly.
        {"capped weight alone", {{1, 5e-5}}, {0, 2, 0}, {0, 0.02, 0}, {0, 0.2, 0}},
        {"removed node skipped", {{2, 0.1}, {0, 0.3}}, {1, 0, 0}, {0.01, 0, 0}, {0.1, 0, 0}},
        {"only removed nodes: state kept", {{2, 0.1}}, untouched, untouched, untouched},
        {"no links: state kept", {}, untouched, untouched, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeSB node;
        node.writablePosition() = DVect(0.4, 0.3, 0.2);
        node.velocity() = node.displacement() = node.totalDisplacement() = untouched;
        for (const NeighboringNode& link : c.links) node.neighbors().append(link);
        interpolateSBNodesFromLattice(&lattice, {&node});
        expectVector(node.velocity(), c.velocity, 1e-12, "velocity");
        expectVector(node.displacement(), c.displacement, 1e-12, "displacement");
        expectVector(node.totalDisplacement(), c.total, 1e-12, "total displacement");
        // The place the node's springs are measured from stays: position less total displacement.
        expectVector(node.position() - node.totalDisplacement(), DVect(0.4, 0.3, 0.2) - untouched, 1e-12,
                     "the node keeps its place");
    }

    // Every link of a node is checked before it changes; nodes handled before keep their
    // changes.
    NodeSB first, bad;
    first.neighbors().append(NeighboringNode(0, 1.0));
    bad.neighbors().append(NeighboringNode(0, 1.0));
    bad.neighbors().append(NeighboringNode(3, 1.0));
    bad.velocity() = untouched;
    try {
        interpolateSBNodesFromLattice(&lattice, {&first, &bad});
        ADD_FAILURE() << "a link past the lattice's nodes must be refused";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
    }
    expectVector(first.velocity(), DVect(1, 0, 0), 0.0, "handled before the failure");
    expectVector(bad.velocity(), untouched, 0.0, "the failing node is unchanged");
    EXPECT_NO_THROW(interpolateSBNodesFromLattice(nullptr, {&bad}));
}

// ---------------------------------------------------------------- lattice springs and multipliers

TEST(SubLatticeSpringMapping, CrossedAndNearestLatticeSpringsOfASubLatticeSpring) {
    Lattice lattice(nullptr);
    for (const DVect& at : {DVect(0, 0.125, 0.125), DVect(0.5, 0.125, 0.125), DVect(0, 0.375, 0.125),
                            DVect(0.5, 0.375, 0.125), DVect(0.25, 0, 0.125), DVect(0.25, 0.5, 0.125),
                            DVect(3, 3, 3), DVect(3.5, 3, 3)})
        addNode(lattice, at);
    SpringML* a = addSpring(lattice, 0, 1, 1);  // along the sub-lattice spring, through its midpoint
    SpringML* b = addSpring(lattice, 2, 3, 2);  // parallel, 0.25 m off: beyond the disc of radius 0.1
    SpringML* c = addSpring(lattice, 4, 5, 3);  // across, through the midpoint but in the disc's plane
    addSpring(lattice, 6, 7, 4);                // far away: not a candidate
    fileLattice(lattice, DVect(-0.5, -0.5, -0.5), DVect(4, 4, 4));

    const auto springOwner = std::make_unique<SpringSB>();
    SpringSB& spring = *springOwner;
    spring.mapLatticeSprings(DVect(0.125, 0.125, 0.125), DVect(0.375, 0.125, 0.125), lattice, 0.5, 0.2);
    ASSERT_EQ(spring.crossedSprings().size(), 1);
    EXPECT_EQ(spring.crossedSprings()[0].spring, a);
    EXPECT_DOUBLE_EQ(spring.crossedSprings()[0].values[0], 0.25);
    EXPECT_DOUBLE_EQ(spring.crossedSprings()[0].values[1], 0.125);
    // Nearest first by the squared distance from the midpoint to the segment; the tie of a and
    // c keeps the search's order (by id).
    ASSERT_EQ(spring.mappedSprings().size(), 3);
    EXPECT_EQ(spring.mappedSprings()[0].spring, a);
    EXPECT_EQ(spring.mappedSprings()[1].spring, c);
    EXPECT_EQ(spring.mappedSprings()[2].spring, b);
    EXPECT_DOUBLE_EQ(spring.mappedSprings()[2].value, 0.0625);

    // Mapping again replaces both lists.
    spring.mapLatticeSprings(DVect(3.1, 3, 3), DVect(3.4, 3, 3), lattice, 0.5, 0.2);
    ASSERT_EQ(spring.mappedSprings().size(), 1);
    EXPECT_EQ(spring.crossedSprings().size(), 1);
}

TEST(SubLatticeSpringMapping, MultipliersAreInverseDistanceMeansOfTheMappedSprings) {
    NodeArray nodes;
    std::vector<std::unique_ptr<Node>> owned;
    // Main springs along x whose midpoints lie 0, 0.25, 0.5 and 1 m from the origin.
    for (double d : {0.0, 0.25, 0.5, 1.0})
        for (double dx : {-0.1, 0.1}) {
            owned.push_back(std::make_unique<Node>());
            owned.back()->writablePosition() = DVect(dx, d, 0);
            nodes.append(owned.back().get());
        }
    std::vector<std::unique_ptr<SpringML>> parents;
    for (int i = 0; i < 4; ++i) {
        parents.push_back(std::make_unique<SpringML>());
        parents.back()->setEnd1(2 * i);
        parents.back()->setEnd2(2 * i + 1);
    }
    parents[0]->setVariabilityFactors(1, 1, 1, 1);       // at 0 m: weight 10000
    parents[1]->setVariabilityFactors(1, 2, 3, 4);       // at 0.25 m: weight 4
    parents[2]->setVariabilityFactors(4, 5, 6, 7);       // at 0.5 m: weight 2
    parents[3]->setVariabilityFactors(10002, 1, 1, 1);  // at 1 m: weight 1
    auto parent = [&](int i) { return MappedSpring{parents[static_cast<std::size_t>(i)].get(), 0.0}; };
    std::unique_ptr<SpringML> unset = std::make_unique<SpringML>();
    unset->setEnd1(0);
    unset->setEnd2(1);

    struct Case {
        const char* name;
        QVector<MappedSpring> mapped;
        double expected[4];
    };
    const Case cases[] = {
        {"weights 4 and 2", {parent(1), parent(2)}, {2.0, 3.0, 4.0, 5.0}},
        {"coincident midpoint weighs 10000", {parent(0), parent(3)}, {2.0, 1.0, 1.0, 1.0}},
        {"unset multipliers do not count", {MappedSpring{unset.get(), 0.0}, parent(2)}, {4.0, 5.0, 6.0, 7.0}},
        {"no lattice spring: neutral", {}, {1.0, 1.0, 1.0, 1.0}},
        {"only unset ones: left for later", {MappedSpring{unset.get(), 0.0}}, {0.0, 0.0, 0.0, 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto springOwner = std::make_unique<SpringSB>();
        SpringSB& spring = *springOwner;
        spring.setLatticeSprings({}, c.mapped);
        spring.takeOverMultipliers(DVect(0, 0, 0), nodes);
        EXPECT_NEAR(spring.youngsModulusFactor(), c.expected[0], 1e-12);
        EXPECT_NEAR(spring.tensileStrengthFactor(), c.expected[1], 1e-12);
        EXPECT_NEAR(spring.ucsFactor(), c.expected[2], 1e-12);
        EXPECT_NEAR(spring.fractureToughnessFactor(), c.expected[3], 1e-12);
    }
}

// ---------------------------------------------------------------- switching a zone on

TEST_F(JointedSwitchOn, ZoneSharesTheRecordOfTheJointItsSpringsCrossAndTakesTheLatticesState) {
    std::vector<std::pair<SpringSB*, std::pair<NodeSB*, NodeSB*>>> updates;
    sub.setInitialSpringUpdate([&](SpringSB& s, NodeSB& a, NodeSB& b) { updates.push_back({&s, {&a, &b}}); });
    ZoneActivation context = sub.activationContext(global);
    ASSERT_EQ(context.lattice, main);
    zone(0).setActive(true, &made, context);

    // The sub-lattice spring that crosses the facet takes the sub-lattice's record of the DXF
    // set's joint 0 with the set's values; its neighbour on spring A's line crosses no facet and
    // takes no joint, though spring A carries one.
    SpringSB* inside = springBetween(0, DVect(0.125, 0.125, 0.125), DVect(0.375, 0.125, 0.125));
    SpringSB* across = springBetween(0, DVect(0.375, 0.125, 0.125), DVect(0.625, 0.125, 0.125));
    ASSERT_NE(inside, nullptr);
    ASSERT_NE(across, nullptr) << "the zone makes the spring to its neighbour's node";
    ASSERT_EQ(sub.jointProps().size(), 1u);
    JointProp* shared = sub.jointProps()[0];
    EXPECT_NE(shared, joint);
    EXPECT_EQ(inside->joint(), shared);
    EXPECT_EQ(across->joint(), nullptr);
    EXPECT_EQ(shared->index, 0);
    EXPECT_EQ(shared->jointNumber, 0);
    EXPECT_EQ(shared->jointId, 0u);
    EXPECT_EQ(shared->jointSetName, "DXF");
    EXPECT_DOUBLE_EQ(shared->tensileStrength, 5e5);
    EXPECT_DOUBLE_EQ(shared->normalStiffness, 20e9);
    EXPECT_EQ(shared->normal, DVect(1, 0, 0));
    EXPECT_DOUBLE_EQ(inside->jointNormalStiffness(), 20e9);
    EXPECT_DOUBLE_EQ(inside->jointAperture(), 2e-4);
    int index = -1;
    EXPECT_EQ(sub.findOrCreateJointProp(0, 0, &index), shared);

    for (ISpring* s : zone(0).getSprings()) {
        auto* spring = static_cast<SpringSB*>(s);
        EXPECT_EQ(spring->joint() != nullptr, crossesJoint(*spring)) << s->getNode1Index() << "-" << s->getNode2Index();
        if (spring->faceArea() < kSliver) continue;
        // Every main spring carries the multipliers (2, 3, 4, 5): so does their mean.
        EXPECT_NEAR(spring->youngsModulusFactor(), 2.0, 1e-12);
        EXPECT_NEAR(spring->fractureToughnessFactor(), 5.0, 1e-12);
    }

    // Nodes: the motion of the main lattice around them, their own places; outside every seam
    // they keep the rock material of the grid build, not that of the main-lattice nodes (4).
    for (int i : zone(0).nodeIndices()) {
        const NodeSB* node = zone(0).gridNode(static_cast<unsigned>(i));
        EXPECT_EQ(node->materialIndex(), 0);
        expectVector(node->velocity(), DVect(0, 0, 0.5), 1e-12, "velocity");
        expectVector(node->totalDisplacement(), DVect(0, 0, 1e-3), 1e-15, "total displacement");
        EXPECT_EQ(node->flags() & sublatticenodeflags::kNew, 0u);
    }
    EXPECT_DOUBLE_EQ(sub.gridSB().nodes()[0]->position().x(), 0.125);

    // Every spring of the zone had its initial update, with its own end nodes.
    ASSERT_EQ(updates.size(), zone(0).getSprings().size());
    for (const auto& u : updates) {
        EXPECT_EQ(u.second.first, sub.gridSB().nodes()[u.first->end1()]);
        EXPECT_EQ(u.second.second, sub.gridSB().nodes()[u.first->end2()]);
    }

    // Switched off and on again, the zone keeps its springs and their properties, and every
    // one of them takes the state of its nodes again.
    inside->setVariabilityFactors(7, 7, 7, 7);
    const std::vector<ISpring*> kept = zone(0).getSprings();
    zone(0).setActive(false, &made, context);
    updates.clear();
    zone(0).setActive(true, &made, context);
    EXPECT_EQ(zone(0).getSprings(), kept);
    EXPECT_DOUBLE_EQ(inside->youngsModulusFactor(), 7.0);
    EXPECT_EQ(updates.size(), kept.size());
    EXPECT_EQ(sub.jointProps().size(), 1u);

    // A broken spring keeps its crack: it has no initial update.
    inside->setBroken(true);
    zone(0).setActive(false, &made, context);
    updates.clear();
    zone(0).setActive(true, &made, context);
    EXPECT_EQ(updates.size(), kept.size() - 1);
    for (const auto& u : updates) EXPECT_NE(u.first, inside);
}

TEST_F(JointedSwitchOn, SpringsStartWithTheInSituLoadAndInterfaceNodesMakeThemUnbreakable) {
    std::vector<MaterialRecord> materials(5);
    for (MaterialRecord& m : materials) {
        m.youngsModulus = 1e10;
        m.shearModulus = 6e9;
    }
    ZoneActivation context = sub.activationContext(global);
    context.stress.stress = kavoro::SymTensor(-1e7, 0.0, 0.0);  // Pa, compressive along x
    context.stressContext = InSituSpringContext{&materials, 0.5, 1.42};
    // A node that the main lattice drives.
    NodeSB* driven = static_cast<NodeSB*>(sub.gridSB().nodes()[zone(0).nodeIndices()[0]]);
    driven->addFlags(sublatticenodeflags::kInterface);
    zone(0).setActive(true, &made, context);

    // A spring off the joint: the traction on its facet of 0.0625 m2 normal to x, 1e7 Pa x
    // 0.0625 m2 x 0.941, pushing the ends together.
    SpringSB* plain = springBetween(0, DVect(0.125, 0.375, 0.125), DVect(0.375, 0.375, 0.125));
    ASSERT_NE(plain, nullptr);
    EXPECT_NEAR(std::abs(plain->force().x()), 1e7 * 0.0625 * 0.941, 1e-6);
    EXPECT_NEAR(plain->force().y(), 0.0, 1e-9);
    const DVect branch = sub.gridSB().nodes()[plain->end1()]->position() - sub.gridSB().nodes()[plain->end2()]->position();
    EXPECT_GT(plain->force().dot(branch), 0.0);
    // The spring across the joint, which the joint insertion leaves closed, takes the same load.
    SpringSB* jointed = springBetween(0, DVect(0.125, 0.125, 0.125), DVect(0.375, 0.125, 0.125));
    ASSERT_NE(jointed, nullptr);
    ASSERT_NE(jointed->joint(), nullptr);
    EXPECT_EQ(jointed->aperture(), 0.0);
    EXPECT_NEAR(jointed->force().mag(), plain->force().mag(), 1e-6);

    for (ISpring* s : zone(0).getSprings()) {
        const bool touches = s->getNode1Index() == zone(0).nodeIndices()[0] || s->getNode2Index() == zone(0).nodeIndices()[0];
        EXPECT_EQ(s->isUnbreakable(), touches) << s->getNode1Index() << "-" << s->getNode2Index();
    }
}

// A stressed layer of coal, upright at x = 0.625 and 0.1 m thick, with a gradient of 2 MPa/m:
// it holds nodes of zone 1 only.  Zone 1, switched on first, loads its springs that reach zone
// 0's nodes from the seam with the seam's stress about the middle of its own seam nodes; zone
// 0, switched on next, reloads those springs but holds no node of the seam, so they keep that
// load.
TEST_F(JointedSwitchOn, AZoneWithoutANodeOfAStressedSeamLeavesTheSeamsLoadOnTheSpringsAroundIt) {
    std::vector<MaterialRecord> materials(2);
    materials[0].name = "rock";
    materials[1].name = "coal";
    for (MaterialRecord& m : materials) {
        m.youngsModulus = 1e10;
        m.shearModulus = 6e9;
    }
    global.setMaterials(materials);
    auto* seam = new Seam;  // the description owns it
    seam->setSeamType(Seam::InfinitePlane);
    seam->setUsesGlobalCoordinate(false);
    seam->setOrigin(DVect(0.625, 0.25, 0.25));
    seam->setDip(90.0);
    seam->setDipDirection(90.0);
    seam->setThickness(0.1);
    seam->setMaterial("coal");
    seam->setStressActive(true);
    seam->setStresses(DVect(8.0, 0.0, 0.0), DVect(8.0, 90.0, 0.0), DVect(8.0, 0.0, 90.0));
    seam->setGradients(DVect(2.0, 2.0, 2.0));
    model.seams.push_back(seam);
    // Only the loads: no first forces from the lattice's displacement field.
    sub.setInitialSpringUpdate({});

    zone(1).setActive(true, &made, sub.activationContext(global));
    const QVector<int>& zone0 = zone(0).nodeIndices();
    std::vector<std::pair<const SpringSB*, DVect>> reaching;
    for (const ISpring* s : zone(1).getSprings()) {
        const auto* spring = static_cast<const SpringSB*>(s);
        const voduzavavedur::Node* a = sub.gridSB().nodes()[spring->end1()];
        const voduzavavedur::Node* b = sub.gridSB().nodes()[spring->end2()];
        const bool acrossZones = zone0.contains(static_cast<int>(spring->end1())) ||
                                 zone0.contains(static_cast<int>(spring->end2()));
        if (acrossZones && (a->storedLayerValue() == 0 || b->storedLayerValue() == 0))
            reaching.push_back({spring, spring->force()});
    }
    ASSERT_FALSE(reaching.empty());
    for (int i : zone0) EXPECT_FALSE(sub.gridSB().nodes()[i]->hasFlag(nodeflags::kSeam)) << i;

    zone(0).setActive(true, &made, sub.activationContext(global));
    for (const auto& [spring, force] : reaching) {
        SCOPED_TRACE(testing::Message() << spring->end1() << "-" << spring->end2());
        EXPECT_TRUE(spring->hasFlag(springflags::kSeamStressApplied));
        EXPECT_GT(force.mag(), 0.0);
        expectVector(spring->force(), force, 1e-9, "force");
    }
}

// Both zones switched on by a box over them, as a running model asks: the springs that cross
// the joint set's facet take its joint, those that cross the DXF joint layer's plane x = 0.75 the
// layer's, each through one record the zones share, and no other spring takes a joint, those on
// spring A's line beside the facet included.
TEST_F(JointedSwitchOn, ZonesTakeTheJointsOfJointSetsAndJointLayersTheirSpringsCross) {
    auto dxf = std::make_unique<DXFData>();
    dxf->selectLayer(QStringLiteral("fault"));
    dxf->addTriangle(DVect(0.75, -1, -1), DVect(0.75, 3, -1), DVect(0.75, -1, 3));
    model.dxfData = dxf.get();
    model.useCadLayers = true;
    auto* layer = new CADLayer(QStringLiteral("fault"));
    layer->type = CADLayer::LayerJoint;
    layer->tensileStrength = 2.0;  // MPa
    layer->normalStiffness = 30.0;  // GPa/m
    layer->aperture = 1e-4;
    model.cadLayers.push_back(layer);

    ASSERT_TRUE(sub.activateZonesInBox(kavoro::DCube(0.1, 0.9, 0.1, 0.4, 0.1, 0.4), true, sub.activationContext(global)));
    ASSERT_TRUE(zone(0).isActive() && zone(1).isActive());
    ASSERT_EQ(sub.jointProps().size(), 2u) << "one record per joint for both zones";
    // The layers go in first, as in the lattice build.
    const JointProp* fromLayer = sub.jointProps()[0];
    const JointProp* fromSet = sub.jointProps()[1];
    EXPECT_DOUBLE_EQ(fromSet->tensileStrength, 5e5);
    EXPECT_DOUBLE_EQ(fromLayer->tensileStrength, 2e6);
    EXPECT_DOUBLE_EQ(fromLayer->normalStiffness, 30e9);
    int crossingSet = 0, crossingLayer = 0;
    for (int z = 0; z < 2; ++z)
        for (ISpring* s : zone(z).getSprings()) {
            const auto* spring = static_cast<const SpringSB*>(s);
            const bool layerCrossed =
                crossesBelow(place(s->getNode1Index()), place(s->getNode2Index()), 0.75, 1e9);
            const JointProp* expected = crossesJoint(*s) ? fromSet : layerCrossed ? fromLayer : nullptr;
            EXPECT_EQ(spring->joint(), expected) << "zone " << z << ", " << s->getNode1Index() << "-" << s->getNode2Index();
            crossingSet += expected == fromSet ? 1 : 0;
            crossingLayer += expected == fromLayer ? 1 : 0;
        }
    EXPECT_GE(crossingSet, 2);
    EXPECT_GE(crossingLayer, 4);
    SpringSB* beside = springBetween(0, DVect(0.375, 0.125, 0.125), DVect(0.625, 0.125, 0.125));
    ASSERT_NE(beside, nullptr);
    EXPECT_EQ(beside->joint(), nullptr) << "spring A's joint is not the sub-lattice's";
    model.dxfData = nullptr;
}

// ---------------------------------------------------------------- hand-over to a new lattice

TEST_F(JointedSwitchOn, AdoptedJointRecordsReplaceTheOldOnesInOrderAndBreaksReachTheLattice) {
    zone(0).setActive(true, &made, sub.activationContext(global));
    SpringSB* inside = springBetween(0, DVect(0.125, 0.125, 0.125), DVect(0.375, 0.125, 0.125));
    SpringSB* other = springBetween(0, DVect(0.125, 0.375, 0.125), DVect(0.375, 0.375, 0.125));
    ASSERT_NE(inside, nullptr);
    ASSERT_NE(other, nullptr);
    int index = -1;
    JointProp* lost = sub.findOrCreateJointProp(8, 8, &index);
    other->setJoint(lost, 0.0, 1.0, 1.0, false, 0.0, true, false);
    inside->setBroken(true);

    // The main list of the rebuilt model: joint 0/0 twice (the later one wins the look-up) and
    // joint 2/9.  The lattice springs stay, so the relinked springs find spring A again.
    JointSetStat set;
    JointProp* first = main->createJointProp(DVect(0, 0, 1), 10.0, 1.0, 11.0, 0, set, "first", 0u, false);
    JointProp* middle = main->createJointProp(DVect(0, 1, 0), 20.0, 2.0, 22.0, 2, set, "middle", 9u, false);
    JointProp* last = main->createJointProp(DVect(1, 0, 0), 30.0, 3.0, 33.0, 0, set, "last", 0u, false);
    const std::vector<JointProp*> mainJoints = {first, middle, last};
    sub.adoptJointProps(mainJoints, global);

    ASSERT_EQ(sub.jointProps().size(), 3u);
    const char* names[] = {"first", "middle", "last"};
    for (int i = 0; i < 3; ++i) {
        const JointProp* copy = sub.jointProps()[static_cast<std::size_t>(i)];
        EXPECT_NE(copy, mainJoints[static_cast<std::size_t>(i)]) << "a copy, not the main record";
        EXPECT_EQ(copy->index, i);
        EXPECT_EQ(copy->jointSetName, names[i]);
    }
    EXPECT_DOUBLE_EQ(sub.jointProps()[2]->tensileStrength, 33.0);
    EXPECT_EQ(sub.findOrCreateJointProp(0, 0, &index), sub.jointProps()[2]);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(sub.findOrCreateJointProp(2, 9, &index), sub.jointProps()[1]);
    EXPECT_EQ(inside->joint(), sub.jointProps()[2]);
    EXPECT_EQ(other->joint(), nullptr) << "joint 8/8 is not among the adopted records";

    // The broken sub-lattice spring breaks the main-lattice spring it stands in for.
    ASSERT_FALSE(inside->crossedSprings().isEmpty());
    EXPECT_EQ(inside->crossedSprings()[0].spring, springA);
    EXPECT_TRUE(springA->isBroken());
    EXPECT_FALSE(main->getSprings()[2]->isBroken()) << "spring of another line";
}

TEST_F(JointedSwitchOn, RestoredZonesFindTheirLatticeSpringsAndJointRecordsAgain) {
    facadetest::facade().minorRestoredVersion() = 12;
    zone(0).setActive(true, &made, sub.activationContext(global));
    std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
    {
        Archive ar(stream, true, true, false);
        sub.archive(&model, ar, global);
    }
    SBLattice restored(nullptr);
    {
        std::stringstream in(stream.str(), std::ios::in | std::ios::out | std::ios::binary);
        Archive ar(in, false);
        restored.archive(&model, ar, global);
    }
    ASSERT_TRUE(restored.active());
    const ZoneSB& zone0 = *restored.gridSB().zones()[0];
    ASSERT_TRUE(zone0.isActive());
    ASSERT_EQ(restored.jointProps().size(), 1u);
    int jointed = 0;
    int crossing = 0;
    for (const ISpring* s : zone0.getSprings()) {
        const auto* spring = static_cast<const SpringSB*>(s);
        if (spring->faceArea() > kSliver) {
            EXPECT_FALSE(spring->mappedSprings().isEmpty());
        }
        if (crossesJoint(*s)) ++crossing;
        if (spring->joint() == nullptr) continue;
        ++jointed;
        EXPECT_EQ(spring->joint(), restored.jointProps()[0]);
        EXPECT_FALSE(spring->crossedSprings().isEmpty());
    }
    EXPECT_EQ(jointed, crossing);
    const ISpring* inside = nullptr;
    for (const ISpring* s : zone0.getSprings())
        if ((place(s->getNode1Index()) - DVect(0.125, 0.125, 0.125)).mag() < 1e-9 &&
            (place(s->getNode2Index()) - DVect(0.375, 0.125, 0.125)).mag() < 1e-9)
            inside = s;
    ASSERT_NE(inside, nullptr);
    ASSERT_FALSE(static_cast<const SpringSB*>(inside)->crossedSprings().isEmpty());
    EXPECT_EQ(static_cast<const SpringSB*>(inside)->crossedSprings()[0].spring, springA)
        << "the lattice spring it stands in for";
}

// ---------------------------------------------------------------- shared records and the running model

TEST(SubLatticeRunningModel, CreatedGridSharesJointRecordsAndSwitchesZonesOnRequest) {
    kavoro::RecordingOutput out;
    Global global(&out);
    Lattice* main = global.createLattice();
    main->setBrick(cubicBrick());
    main->setRotationalDof(false);
    global.setResolution(0.5);
    MaterialRecord granite;
    granite.name = "granite";
    global.setMaterials({granite});
    main->nodeBucket().setUp(0.05, DVect(0, 0, 0), DVect(1, 0.5, 0.5));

    ModelData model;
    model.material = "granite";
    model.subgridActive = false;
    global.createSubLattice(model);
    ASSERT_NE(global.subLattice(), nullptr);
    EXPECT_FALSE(global.subLattice()->active());
    EXPECT_EQ(global.subLattice()->gridSB().getZoneCount(), 0);
    EXPECT_TRUE(out.texts(kavoro::RecordingOutput::Kind::WaitNotice).filter(QStringLiteral("sub-lattice")).isEmpty());

    // A record made while the sub-lattice is off stays the lattice's own.
    JointSetStat set;
    set.normalStiffness = 1.0;
    main->createJointProp(DVect(1, 0, 0), 1.0, 1.0, 1.0, 1, set, "own", 1u, false);
    ASSERT_EQ(main->jointProps().size(), 1u);

    out.clear();
    model.subgridActive = true;
    model.subgridResolution = 20.0;  // cm: the brick at its own size, zones of 0.5 m
    model.subgridExtent = kavoro::DCube(0.0, 1.0, 0.0, 0.5, 0.0, 0.5);
    global.createSubLattice(model);
    SBLattice* sub = global.subLattice();
    ASSERT_TRUE(sub->active());
    EXPECT_DOUBLE_EQ(sub->resolution(), 0.2);
    EXPECT_FALSE(sub->rotationalDof()) << "the lattice's rotation switch";
    EXPECT_EQ(sub->gridSB().getZoneCount(), 2);
    EXPECT_EQ(sub->getNodeCount(), 16);
    EXPECT_TRUE(out.texts(kavoro::RecordingOutput::Kind::Progress).contains(QStringLiteral("Creating Sub-Lattice")));
    EXPECT_TRUE(out.texts(kavoro::RecordingOutput::Kind::WaitNotice).contains(QStringLiteral("Initializing sub-lattice grid")));
    ASSERT_FALSE(out.entries().empty());
    EXPECT_EQ(out.entries().back().kind, kavoro::RecordingOutput::Kind::WaitNotice);
    EXPECT_EQ(out.entries().back().value, 0) << "the notice is taken down";

    // The sub-lattice keeps one record per joint number and id, filled with the lattice's
    // values; the lattice's springs take records of the lattice's own list, which the
    // model-state file names them by.
    JointProp* a = main->createJointProp(DVect(0, 0, 1), 30.0, 1e6, 5e5, 3, set, "Set A", 7u, false);
    ASSERT_EQ(main->jointProps().size(), 2u);
    EXPECT_EQ(main->jointProps()[1], a);
    EXPECT_EQ(a->index, 1);
    ASSERT_EQ(sub->jointProps().size(), 1u);
    JointProp* shared = sub->jointProps()[0];
    EXPECT_NE(shared, a);
    EXPECT_EQ(shared->index, 0);
    EXPECT_DOUBLE_EQ(shared->tensileStrength, 5e5);
    EXPECT_DOUBLE_EQ(shared->normalStiffness, 1e9);
    EXPECT_EQ(shared->jointSetName, "Set A");
    main->createJointProp(DVect(0, 1, 0), 35.0, 2e6, 6e5, 3, set, "Set A", 7u, false);
    EXPECT_EQ(sub->jointProps().size(), 1u) << "the same joint keeps its record";
    EXPECT_DOUBLE_EQ(shared->tensileStrength, 6e5) << "refilled by the lattice";
    main->createJointProp(DVect(0, 1, 0), 35.0, 2e6, 6e5, 3, set, "Set A", 8u, false);
    EXPECT_EQ(sub->jointProps().size(), 2u);
    EXPECT_EQ(sub->jointProps()[1]->index, 1);
    EXPECT_EQ(main->jointProps().size(), 4u);

    // A restored joint section gives the lattice records of its own all the same: the springs
    // read after it name their joints by position in the lattice's list.
    std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
    {
        Archive ar(stream, true, true, false);
        main->archiveJointProps(ar);
    }
    Lattice restored(nullptr);
    {
        std::stringstream in(stream.str(), std::ios::in | std::ios::out | std::ios::binary);
        Archive ar(in, false);
        EXPECT_EQ(restored.archiveJointProps(ar), 4);
    }
    ASSERT_EQ(restored.jointProps().size(), 4u);
    EXPECT_EQ(restored.jointProps()[0]->jointSetName, "own");
    EXPECT_EQ(sub->jointProps().size(), 2u);
    JointProp* later = restored.createJointProp(DVect(0, 1, 0), 35.0, 2e6, 6e5, 5, set, "later", 1u, false);
    EXPECT_EQ(sub->jointProps().size(), 3u) << "the sub-lattice takes records made after the restore too";
    EXPECT_EQ(later->index, 4);
    EXPECT_EQ(restored.jointProps()[4], later);

    // Zones on request: a box inside the grid meeting zone 0 only, then all, then none.
    EXPECT_FALSE(global.activateSBZones(true, kavoro::DCube(-1.0, 0.2, 0.1, 0.2, 0.1, 0.2))) << "box leaves the grid";
    EXPECT_FALSE(sub->activateZonesInBox(kavoro::DCube(5.0, 6.0, 5.0, 6.0, 5.0, 6.0), true, sub->activationContext(global)))
        << "a box that meets no zone";
    EXPECT_EQ(sub->gridSpringCount(), 0);
    EXPECT_TRUE(global.activateSBZones(true, kavoro::DCube(0.1, 0.2, 0.1, 0.2, 0.1, 0.2)));
    const GridSB& grid = sub->gridSB();
    EXPECT_TRUE(grid.zones()[0]->isActive());
    EXPECT_FALSE(grid.zones()[1]->isActive());
    EXPECT_FALSE(grid.zones()[0]->getSprings().empty());
    // The zone's nodes on its face towards the inactive zone are driven by the main lattice.
    int interface = 0;
    for (int i : grid.zones()[0]->nodeIndices())
        if (grid.nodes()[i]->hasFlag(sublatticenodeflags::kInterface)) ++interface;
    EXPECT_EQ(interface, 8) << "every node of a 2 x 2 x 2 zone lies on one of its boundary faces";

    global.updateSubLattice();
    for (const ZoneSB* z : grid.zones()) {
        EXPECT_FALSE(z->isActive());
        EXPECT_TRUE(z->getSprings().empty());
    }
    EXPECT_EQ(sub->getNodeCount(), 16);
    global.resetSubLattice(1);
    for (const ZoneSB* z : grid.zones()) EXPECT_TRUE(z->isActive());
    global.resetSubLattice(0);
    for (const ZoneSB* z : grid.zones()) {
        EXPECT_FALSE(z->isActive());
        EXPECT_FALSE(z->getSprings().empty()) << "switching off keeps the springs";
    }
}

}  // namespace sublatticeswitchon_test
