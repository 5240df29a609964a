// Excavation of a running model: the springs at excavated nodes go with their fluid joints and
// the pipes touching those joints, nothing the model keeps still refers to them, the fluid
// joints around a newly exposed node are reset, and the model goes on cycling.

#include "facadetesting.h"
#include "fluidtesting.h"
#include "recordingoutput.h"
#include "smallblock.h"

#include "driver/driverhistories.h"
#include "driver/global.h"
#include "driver/histcontainer.h"
#include "driver/histories.h"
#include "facade/aevents.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice-build/bucketgrid.h"
#include "lattice/borehole.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "driver/izone.h"
#include "geometry/cadlayer.h"
#include "ostrel005_64/exception.h"
#include "sublattice/igrid.h"
#include "modeldata/modeldata.h"
#include "wellbore/clust.h"

#include <gtest/gtest.h>

#include <QSet>

#include <cstdint>
#include <set>

namespace excavation_test {

using namespace voduzavavedur;
using kavoro::DVect;

using Address = std::uintptr_t;
Address addressOf(const void* p) { return reinterpret_cast<Address>(p); }

// A row of six nodes along x, 0.4 m apart, with a spring and a fluid joint between each pair
// of neighbours, pipes between neighbouring joints and one long pipe from joint 1 to joint 3.
// Every list of the model that can hold a spring, fluid joint or pipe holds some.
struct Row {
    fluidtest::FluidModel fluid;
    Lattice& lattice = *fluid.lattice;
    FluidJoint& net = *fluid.net;
    std::vector<Node*> nodes;
    std::vector<SpringML*> springs;
    std::vector<FJoint*> joints;
    std::vector<Pipe*> pipes;
    Clust* cluster = nullptr;
    std::vector<Hist_base*> histories;  // owned by the model's history container

    Row() {
        lattice.setFluidNetwork(&net);
        for (int i = 0; i < 6; ++i) nodes.push_back(fluid.addNode(DVect(0.4 * i, 0.0, 0.0)));
        for (int i = 0; i < 5; ++i) {
            auto* s = new SpringML;
            s->setId(static_cast<std::uint32_t>(100 + i));
            s->setEnd1(i);
            s->setEnd2(i + 1);
            lattice.getSprings().append(s);
            springs.push_back(s);
            FJoint* j = net.addFJoint(s, lattice);
            j->aperture = 1e-4;
            joints.push_back(j);
        }
        const auto join = [this](int a, int b) {
            Pipe* p = net.addPipe(joints[a], joints[b]);
            p->length = 0.4;
            joints[a]->addPipe(p);
            joints[b]->addPipe(p);
            ++joints[a]->pipeCount;
            ++joints[b]->pipeCount;
            pipes.push_back(p);
        };
        for (int i = 0; i < 4; ++i) join(i, i + 1);
        join(1, 3);
        lattice.rebuildSpringIdTable();

        // Cell space over the row.
        lattice.nodeBucket().setUp(0.064, DVect(-1.0), DVect(3.0));
        for (int i = 0; i < 6; ++i) lattice.nodeBucket().addItem(i, nodes[static_cast<std::size_t>(i)]->position());
        lattice.springCells().build(lattice.getSprings(), lattice.nodeBucket(), lattice.getNodes(), 0.5, false);
    }

    // Seeds every list that can refer to a spring, fluid joint or pipe with springs 0..2 (and
    // their joints and pipes), so that the removal of springs 0 and 1 must purge each.
    void seedReferences() {
        lattice.latencyList().append(LatencyEntry{0.0, springs[0]});
        lattice.latencyList().append(LatencyEntry{0.0, springs[2]});
        auto* slip = new AESlipJoint;
        lattice.jointSlipEvents().append(slip);
        lattice.slipEventsBySpring().insert(springs[1], slip);
        slip->appendSprings({springs[1], springs[2]});
        auto* broken = new AE;
        broken->appendSprings({springs[0], springs[3]});
        lattice.brokenSpringEvents().append(broken);
        lattice.blockedClusterJoints() = {joints[0], joints[2]};
        joints[2]->upstream = joints[1];
        joints[3]->upstream = joints[2];
        FJointGroup* group = net.createGroup();
        group->addMember(joints[0]);
        group->addMember(joints[2]);

        auto* borehole = new Borehole;
        LinerRecord liner;
        liner.linerSprings = {springs[0], springs[3]};
        liner.boundarySprings = {springs[1], springs[4]};
        borehole->linerRecords.append(liner);
        lattice.boreholes().push_back(borehole);

        cluster = lattice.addCluster(nullptr, DVect(), 0.5, {}, 0, false, 3, 0.0, 0.0, 0.0, Clust::CasedCluster, 0, {},
                                     {}, QStringLiteral("A"));
        cluster->appendSpringInside(springs[0]);
        cluster->appendSpringInside(springs[2]);
        cluster->appendSpringIntersecting(springs[1]);
        cluster->appendSpringIntersecting(springs[3]);
        cluster->addFJointInside(joints[0]);
        cluster->addFJointInside(joints[2]);
        cluster->addFJointInOut(joints[1]);
        cluster->pathOneFJoints() = {joints[1], joints[3]};

        HistContainer& container = fluid.global->histories().container();
        IHistoryModel* model = &fluid.global->histories().model();
        const auto add = [&](std::unique_ptr<Hist_base> h) {
            histories.push_back(h.get());
            container.add(std::move(h));
        };
        add(std::make_unique<SpringHist>(histtype::kMatrixPorePressure, true, model, springs[1], DVect(), 0));
        add(std::make_unique<SpringHist>(histtype::kMatrixPorePressure, true, model, springs[2], DVect(), 0));
        add(std::make_unique<FlowRateHist>(true, model, pipes[4]));  // joint 1 to joint 3
        add(std::make_unique<FlowRateHist>(true, model, pipes[2]));  // joint 2 to joint 3
    }

    void excavateNodes(std::initializer_list<int> indices, Lattice::RemovedSprings& springsOut,
                       Lattice::RemovedFJoints& jointsOut) {
        for (int i : indices) nodes[static_cast<std::size_t>(i)]->addFlags(nodeflags::kExcavated);
        lattice.excavate(&net, &fluid.global->histories().container(), false, springsOut, jointsOut);
        lattice.finishExcavation(springsOut, jointsOut);
    }
};

// Every address any list of the model still holds, scanned from the lists themselves.
std::set<Address> heldAddresses(Row& row) {
    std::set<Address> held;
    Lattice& l = row.lattice;
    for (const SpringML* s : l.getSprings()) held.insert(addressOf(s));
    for (const LatencyEntry& e : l.latencyList()) held.insert(addressOf(e.spring));
    for (auto it = l.slipEventsBySpring().cbegin(); it != l.slipEventsBySpring().cend(); ++it)
        held.insert(addressOf(it.key()));
    for (const FJoint* j : l.blockedClusterJoints()) held.insert(addressOf(j));
    for (AE* e : l.brokenSpringEvents())
        for (const ISpring* s : e->springs()) held.insert(addressOf(s));
    for (AE* e : l.jointSlipEvents())
        for (const ISpring* s : e->springs()) held.insert(addressOf(s));
    for (const Borehole* b : l.boreholes())
        for (const LinerRecord& r : b->linerRecords) {
            for (const SpringML* s : r.linerSprings) held.insert(addressOf(s));
            for (const SpringML* s : r.boundarySprings) held.insert(addressOf(s));
        }
    for (ICluster* ic : l.getClusters()) {
        auto* c = static_cast<Clust*>(ic);
        for (const ISpring* s : c->getSpringsInside()) held.insert(addressOf(static_cast<const SpringML*>(s)));
        for (const ISpring* s : c->getSpringsIntersecting()) held.insert(addressOf(static_cast<const SpringML*>(s)));
        for (const IFJoint* j : c->getFJointsInside()) held.insert(addressOf(static_cast<const FJoint*>(j)));
        for (const IFJoint* j : c->getFJointsInOut()) held.insert(addressOf(static_cast<const FJoint*>(j)));
        for (const IFJoint* j : c->pathOneFJoints()) held.insert(addressOf(static_cast<const FJoint*>(j)));
    }
    for (std::int32_t c = 0; c < l.springCells().cellCount(); ++c)
        for (const SpringML* s : l.springCells().cell(c)) held.insert(addressOf(s));
    for (const FJoint* j : row.net.fjoints()) {
        held.insert(addressOf(j));
        held.insert(addressOf(j->upstream));
        for (const Pipe* p : j->pipes) held.insert(addressOf(p));
    }
    for (const Pipe* p : row.net.pipes()) {
        held.insert(addressOf(p));
        held.insert(addressOf(p->joint1));
        held.insert(addressOf(p->joint2));
    }
    for (FJointGroup* g = row.net.groups(); g != nullptr; g = g->next)
        for (const FJoint* j : g->members) held.insert(addressOf(j));
    // Every filed joint of the fluid-joint grid, found by a search over the whole grid.
    row.net.grid().forEachNear(DVect(0.0), 100.0, [&held](FJoint* j) { held.insert(addressOf(j)); });
    for (const auto& h : row.fluid.global->histories().container().histories()) {
        if (const auto* sh = dynamic_cast<const SpringHist*>(h.get())) held.insert(addressOf(static_cast<const SpringML*>(sh->spring())));
        if (const auto* fh = dynamic_cast<const FlowRateHist*>(h.get())) held.insert(addressOf(static_cast<const Pipe*>(fh->pipe())));
    }
    held.erase(addressOf(nullptr));
    return held;
}

TEST(Excavation, RemovedElementsLeaveNoReferenceAnywhere) {
    Row row;
    row.seedReferences();
    // Worked out from the row: nodes 0 and 1 excavated take springs 0 (both ends) and 1 (one
    // end) with joints 0 and 1, and the pipes touching those joints: 0-1, 1-2 and 1-3.
    const std::set<Address> goneSprings{addressOf(row.springs[0]), addressOf(row.springs[1])};
    const std::set<Address> goneJoints{addressOf(row.joints[0]), addressOf(row.joints[1])};
    const std::set<Address> gonePipes{addressOf(row.pipes[0]), addressOf(row.pipes[1]), addressOf(row.pipes[4])};
    const std::uint64_t goneIds[] = {100, 101};

    Lattice::RemovedSprings removedSprings;
    Lattice::RemovedFJoints removedJoints;
    row.excavateNodes({0, 1}, removedSprings, removedJoints);

    std::set<Address> reported;
    for (ISpring* s : removedSprings) reported.insert(addressOf(static_cast<SpringML*>(s)));
    EXPECT_EQ(reported, goneSprings);
    reported.clear();
    for (IFJoint* j : removedJoints) reported.insert(addressOf(static_cast<FJoint*>(j)));
    EXPECT_EQ(reported, goneJoints);

    const std::set<Address> held = heldAddresses(row);
    for (Address a : goneSprings) EXPECT_FALSE(held.count(a)) << "a removed spring is still referenced";
    for (Address a : goneJoints) EXPECT_FALSE(held.count(a)) << "a removed fluid joint is still referenced";
    for (Address a : gonePipes) EXPECT_FALSE(held.count(a)) << "a removed pipe is still referenced";
    for (std::uint64_t id : goneIds) EXPECT_EQ(row.lattice.restoredSpring(id), nullptr) << id;

    // What stays is all still there, in order.
    ASSERT_EQ(row.lattice.getSprings().size(), 3);
    EXPECT_EQ(row.lattice.getSprings()[0], row.springs[2]);
    EXPECT_EQ(row.lattice.restoredSpring(102), row.springs[2]);
    EXPECT_EQ(row.net.fjoints().size(), 3);
    EXPECT_EQ(row.net.pipes().size(), 2);
    EXPECT_EQ(row.joints[2]->pipes, (std::vector<Pipe*>{row.pipes[2]}));
    EXPECT_EQ(row.joints[3]->pipes, (std::vector<Pipe*>{row.pipes[2], row.pipes[3]}));
    EXPECT_EQ(row.joints[3]->pipeCount, 2);
    EXPECT_EQ(row.joints[3]->upstream, row.joints[2]) << "a link between survivors stays";
    EXPECT_EQ(row.lattice.latencyList().size(), 1);
    EXPECT_EQ(row.cluster->getSpringsInside().size(), 1);
    EXPECT_EQ(row.cluster->globalFJointCount(), 1);
    EXPECT_TRUE(row.cluster->pathOneFJoints().isEmpty()) << "the first path set is rebuilt on activation";
    EXPECT_EQ(row.lattice.boreholes()[0]->linerRecords[0].linerSprings.size(), 1);
    EXPECT_EQ(row.lattice.brokenSpringEvents()[0]->springs().size(), 1);
    EXPECT_EQ(row.lattice.jointSlipEvents()[0]->springs().size(), 1);
    std::size_t filed = 0;
    for (std::int32_t c = 0; c < row.lattice.springCells().cellCount(); ++c) filed += row.lattice.springCells().cell(c).size();
    EXPECT_EQ(filed, 3u) << "the cell space holds exactly the remaining springs";
    std::size_t gridJoints = 0;
    row.net.grid().forEachNear(DVect(0.0), 100.0, [&](FJoint*) { ++gridJoints; });
    EXPECT_EQ(gridJoints, 3u) << "the fluid-joint grid holds exactly the remaining joints";
    EXPECT_FALSE(row.histories[0]->isActive()) << "watched a removed spring";
    EXPECT_TRUE(row.histories[1]->isActive());
    EXPECT_FALSE(row.histories[2]->isActive()) << "watched a removed pipe";
    EXPECT_TRUE(row.histories[3]->isActive());

    // The network still steps over what is left.
    row.joints[4]->injectionRate = 1e-6;
    for (int i = 0; i < 5; ++i) row.fluid.step();
    EXPECT_GT(row.joints[4]->pressure, 0.0);
}

TEST(Excavation, ExposedNodesResetTheirJointsAndCountsStayNonNegative) {
    // Table: excavated nodes -> springs removed, nodes marked as handled, intact counts after.
    // Each node starts with 2 intact springs, except node 0 which starts with 0.
    struct Case {
        std::initializer_list<int> excavated;
        int removed;
        std::vector<int> handled;      // nodes with the excavation-step mark
        std::vector<int> intactAfter;  // per node
    };
    const Case cases[] = {
        // Nothing excavated: nothing goes, nothing is marked.
        {{}, 0, {}, {0, 2, 2, 2, 2, 2}},
        // Node 0 alone: spring 0 has one excavated end, so the joints of every spring at node
        // 0 are reset and their end nodes (0, 1) marked.  Node 0 stays at 0, not -1.
        {{0}, 1, {0, 1}, {0, 1, 2, 2, 2, 2}},
        // Nodes 2 and 3: spring 2 has both ends excavated and resets nothing; springs 1 and
        // 3 have one each, so the springs at nodes 2 and 3 (1, 2, 3) mark nodes 1 to 4.
        {{2, 3}, 3, {1, 2, 3, 4}, {0, 1, 0, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        Row row;
        for (std::size_t i = 0; i < row.nodes.size(); ++i) row.nodes[i]->setIntactSpringCount(i == 0 ? 0 : 2);
        for (FJoint* j : row.joints) j->pressure = 1e6;
        Lattice::RemovedSprings springs;
        Lattice::RemovedFJoints joints;
        row.excavateNodes(c.excavated, springs, joints);
        EXPECT_EQ(springs.size(), c.removed);
        EXPECT_EQ(row.lattice.getSprings().size(), 5 - c.removed);
        for (std::size_t i = 0; i < row.nodes.size(); ++i) {
            const bool handled = std::find(c.handled.begin(), c.handled.end(), int(i)) != c.handled.end();
            EXPECT_EQ(row.nodes[i]->hasFlag(nodeflags::kExcavationStep), handled) << "node " << i;
            EXPECT_EQ(row.nodes[i]->intactSpringCount(), c.intactAfter[i]) << "node " << i;
        }
        // Surviving joints keep their pressure unless a spring at an exposed node carries them.
        for (FJoint* j : row.net.fjoints()) EXPECT_EQ(j->pressure, 1e6);
    }
}

TEST(Excavation, TwoCallsReportTheUnionOnce) {
    Row row;
    Lattice::RemovedSprings springs;
    Lattice::RemovedFJoints joints;
    row.nodes[0]->addFlags(nodeflags::kExcavated);
    row.lattice.excavate(&row.net, nullptr, false, springs, joints);
    row.nodes[5]->addFlags(nodeflags::kExcavated);
    row.lattice.excavate(&row.net, nullptr, false, springs, joints);
    row.lattice.finishExcavation(springs, joints);
    EXPECT_EQ(springs.size(), 2);
    EXPECT_EQ(joints.size(), 2);
    EXPECT_EQ(row.lattice.getSprings().size(), 3);
    // Pipes 0-1 and 3-4 touched the removed joints 0 and 4.
    EXPECT_EQ(row.net.pipes().size(), 3);
}

// A whole model built from its description: a box of nodes is excavated, the counts agree with
// a scan made before, the export grid lists no removed spring, and the model cycles on.
TEST(Excavation, BuiltModelKeepsCyclingAfterABoxIsExcavated) {
    facadetest::facade().setCanceled(false);
    ModelData model;
    smallblock::describe(model, 2.0, 20.0, false);
    smallblock::addWater(model);
    kavoro::RecordingOutput out;
    Global g(&out);
    ASSERT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
    Lattice& lattice = *g.lattice();

    // The box x > -0.5 (the model runs over x in [-2, 0]).
    const auto inBox = [](const Node* n) { return n->position().x() > -0.5; };
    qsizetype expectedRemoved = 0;
    std::set<Address> doomed;
    for (SpringML* s : lattice.getSprings()) {
        if (inBox(lattice.getNodes()[s->end1()]) || inBox(lattice.getNodes()[s->end2()])) {
            ++expectedRemoved;
            doomed.insert(addressOf(s));
        }
    }
    const qsizetype before = lattice.getSprings().size();
    ASSERT_GT(expectedRemoved, 0);
    for (Node* n : lattice.getNodes())
        if (inBox(n)) n->addFlags(nodeflags::kExcavated);

    Lattice::RemovedSprings springs;
    Lattice::RemovedFJoints joints;
    lattice.excavate(g.fluidNetwork(), &g.histories().container(), false, springs, joints);
    lattice.finishExcavation(springs, joints);
    EXPECT_EQ(springs.size(), expectedRemoved);
    EXPECT_EQ(lattice.getSprings().size(), before - expectedRemoved);
    EXPECT_TRUE(g.allowGuiAcess());

    const IGrid* grid = g.getExportGrid();
    qsizetype mapped = 0;
    for (int z = 0; z < grid->getZoneCount(); ++z)
        for (const ISpring* s : grid->getZone(z)->getSprings()) {
            ++mapped;
            EXPECT_FALSE(doomed.count(addressOf(static_cast<const SpringML*>(s))));
        }
    EXPECT_GT(mapped, 0) << "the export grid was rebuilt over the remaining springs";

    g.cycle(20 * g.values().timeStep, 1.0, false, true, false, false, false, false, false);
    EXPECT_GE(g.stepCount(), 20u);
    // And a step with the fluid network.
    g.cycle(g.values().timeStep, 1.0, false, true, false, true, false, false, false);
    EXPECT_GE(g.stepCount(), 1u);
}

TEST(Excavation, GeometryCheckSkipsLayersThatAreNotDueAndRefusesOneWithoutFacets) {
    Row row;
    ModelData model;
    model.cadLayers.append(new CADLayer(QStringLiteral("done"), QString(), 0, CADLayer::LayerExcavation, 2));
    model.cadLayers.append(new CADLayer(QStringLiteral("fixed"), QString(), 0, CADLayer::LayerFixed, 1));
    model.useCadLayers = false;
    model.cadLayers.append(new CADLayer(QStringLiteral("due"), QString(), 0, CADLayer::LayerExcavation, 1));
    EXPECT_EQ(row.lattice.checkExcavationGeometry(model), 0) << "CAD layers switched off";
    model.useCadLayers = true;
    try {
        row.lattice.checkExcavationGeometry(model);
        ADD_FAILURE() << "a due layer without facets must be refused";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(QString(e.what()), QStringLiteral("Excavation does not have facets!"));
    }
    delete model.cadLayers.takeLast();
    EXPECT_EQ(row.lattice.checkExcavationGeometry(model), 0) << "only layers not due are left";
    for (const Node* n : row.nodes) EXPECT_FALSE(n->hasFlag(nodeflags::kExcavated));
}

}  // namespace excavation_test
