// A small sub-lattice stepped over two processes moves like the same sub-lattice in one
// process: each of ranks 0 and 1 holds the nodes of its box plus ghosts of the nodes its own
// nodes are connected to, switches the zones on under the decomposition (the springs get
// their ids and join the exchange as they are made), and runs spring forces, the ghost
// exchange and motion; the maps are rebuilt from scratch halfway, as a cycle start does.  A
// margin of nodes that end no spring computed here stays put.
// Force sums are exact fixed-point sums, so the nodes end where the single process put them.

#include "driver/global.h"
#include "driver/materialtable.h"
#include "lattice/lattice.h"
#include "lattice/latticecontainers.h"
#include "modeldata/modeldata.h"
#include "mpi/domaincommghost.h"
#include "mpi/mpidomainsimple.h"
#include "mpi/sbcommghost.h"
#include "slabfacade.h"
#include "sublattice/gridsb.h"
#include "sublattice/nodesb.h"
#include "sublattice/sblattice.h"
#include "sublattice/springsb.h"
#include "sublattice/zonesb.h"

#include <gtest/gtest.h>
#include <mpi.h>

#include <QtGlobal>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace sbdecomposedstep_mpi_test {

using kavoro::DVect;
using namespace voduzavavedur;

constexpr double kResolution = 0.5;   // m, main-lattice node spacing
constexpr double kSpacing = 0.1;      // m, between sub-lattice nodes
constexpr int kSteps = 12;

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

// A block of 6 x 2 x 2 nodes, three layers on each side of the face x = face between the
// boxes of ranks 0 and 1, joined to their neighbours along the axes and the xy diagonals.
// Node ids number the block x fastest.
struct Block {
    double face;
    std::vector<DVect> positions;
    std::vector<std::pair<int, int>> links;

    explicit Block(double faceX) : face(faceX) {
        for (int k = 0; k < 2; ++k)
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 6; ++i)
                    positions.emplace_back(face + (i - 2.5) * kSpacing, (j - 0.5) * kSpacing, -0.5 + (k - 0.5) * kSpacing);
        const auto id = [](int i, int j, int k) { return i + 6 * (j + 2 * k); };
        for (int k = 0; k < 2; ++k)
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 6; ++i) {
                    if (i < 5) links.emplace_back(id(i, j, k), id(i + 1, j, k));
                    if (j < 1) links.emplace_back(id(i, j, k), id(i, j + 1, k));
                    if (k < 1) links.emplace_back(id(i, j, k), id(i, j, k + 1));
                    if (i < 5 && j < 1) links.emplace_back(id(i, j, k), id(i + 1, j + 1, k));
                }
    }
    int rankOf(int id) const { return positions[std::size_t(id)].x() < face ? 0 : 1; }
    DVect startVelocity(int id) const {
        return DVect(1e-3 * std::sin(id + 1.0), 2e-3 * std::cos(0.7 * id), 5e-4 * (id % 5 - 2));
    }
};

struct NodeState {
    DVect position, velocity;
};

// A running model whose sub-lattice holds the nodes of block listed in ids (ascending), with
// the block's links among them, in two unit zones either side of the face.
struct Model {
    Global global{nullptr};
    std::map<int, int> localOf;  // block id -> grid node index

    Model(const Block& block, const std::set<int>& ids, IMPIDomain* domain) {
        Lattice* lattice = global.createLattice();
        global.values().latticeConstants[DriverValues::kResolution] = kResolution;
        global.setMaterials({rock()});
        lattice->materialParameters().build(global.materials(), global.getLatticeConstants(), kResolution);
        lattice->setTimestep(1e-6);
        global.values().gravity = 0.0;
        ModelData model;
        model.subgridActive = false;  // the object only; the grid is built here
        global.createSubLattice(model);
        model.subgridActive = true;
        SBLattice& sub = *global.subLattice();
        sub.takeSettings(model);
        sub.setRotationalDof(false);
        GridSB& grid = sub.gridSB();
        grid.buildZones(DVect(block.face - 1.0, -0.5, -1.0), 1.0, 1.0, 1.0, 2, 1, 1);
        for (int id : ids) {
            auto* node = new NodeSB;
            node->writablePosition() = block.positions[std::size_t(id)];
            node->velocity() = block.startVelocity(id);
            const int local = grid.addNode(node);
            localOf[id] = local;
            if (domain != nullptr) domain->setNodeSBGlobalID(local, id);
        }
        grid.connections().resize(grid.nodes().size());
        for (const auto& [a, b] : block.links) {
            if (localOf.count(a) == 0 || localOf.count(b) == 0) continue;
            const int la = localOf[a], lb = localOf[b];
            const DVect mid = (block.positions[std::size_t(a)] + block.positions[std::size_t(b)]) / 2.0;
            grid.connections()[la].connections.append(SBConnection{lb, 0.01, mid, false});
            grid.connections()[lb].connections.append(SBConnection{la, 0.01, mid, false});
        }
        grid.assignNodesToZones();
    }
    SBLattice& sub() { return *global.subLattice(); }
    void switchOn() {
        ZoneActivation context;
        context.resolution = 1e-3;  // no node lies this close to a zone face: no interface nodes
        sub().setAllZonesActive(1, context);
    }
    NodeState state(int id) {
        const Node& n = *sub().gridSB().nodes()[localOf.at(id)];
        return {n.position(), n.velocity()};
    }
};

TEST(SubLatticeDecomposedStep, TwoProcessesMoveTheNodesAsOneDoes) {
    int size = 0;
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    ASSERT_GE(size, 2);
    const Block block(-double(size) + 1.0);
    std::set<int> all;
    for (int id = 0; id < int(block.positions.size()); ++id) all.insert(id);

    // The reference: the whole block in this process alone.
    std::map<int, NodeState> reference;
    {
        Model whole(block, all, nullptr);
        whole.switchOn();
        for (int step = 0; step < kSteps; ++step) {
            whole.sub().forceDisplacement(whole.global);
            whole.sub().motion(whole.global);
        }
        for (int id : all) reference[id] = whole.state(id);
    }

    mpitest::SlabFacade slab;
    LatticeInterface& facade = slab.facade();
    IMPIDomain* domain = facade.MPIDomain();
    ASSERT_TRUE(facade.mpiOn());
    const int rank = domain->getRank();
    auto* comm = new didodave::DomainCommGhost(domain);
    facade.setMPIDomainCommunicator(comm);  // the facade deletes it with the domain

    // This rank's nodes, the ghosts of the nodes they are linked to, and a margin of the
    // nodes linked to those ghosts only, which end no spring computed here.
    std::set<int> own, ghosts, margin;
    for (int id : all)
        if (rank <= 1 && block.rankOf(id) == rank) own.insert(id);
    const auto linkedTo = [&block](const std::set<int>& from, std::set<int>& to, const std::set<int>& except) {
        for (const auto& [a, b] : block.links) {
            if (from.count(a) != 0 && except.count(b) == 0) to.insert(b);
            if (from.count(b) != 0 && except.count(a) == 0) to.insert(a);
        }
    };
    linkedTo(own, ghosts, own);
    std::set<int> near = own;
    near.insert(ghosts.begin(), ghosts.end());
    linkedTo(ghosts, margin, near);
    std::set<int> held = near;
    held.insert(margin.begin(), margin.end());
    ASSERT_TRUE(rank > 1 || !margin.empty());
    {
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        Model part(block, held, domain);
        comm->boundarySubLattice(&part.sub());
        // Switched on under the decomposition: every spring made registers itself, and the
        // work lists follow.
        part.switchOn();
        ASSERT_TRUE(comm->subLatticeNodes()->listsCurrent());
        // Each spring has the position id of its midpoint under its key (zone, position).
        const auto& zones = part.sub().gridSB().zones();
        for (int z = 0; z < int(zones.size()); ++z) {
            const auto& springs = zones[z]->getSprings();
            for (std::size_t i = 0; i < springs.size(); ++i) {
                const Node& a = *part.sub().gridSB().nodes()[springs[i]->getNode1Index()];
                const Node& b = *part.sub().gridSB().nodes()[springs[i]->getNode2Index()];
                const qint64 id = domain->generateGlobalIDBasedOnPos((a.position() + b.position()) / 2.0);
                EXPECT_GE(id, 0);
                EXPECT_EQ(domain->getSpringSBGlobalID(qint64((quint64(i) << 32) | quint32(z))), id);
            }
        }
        if (rank <= 1) {
            // Every ghost here ends a spring across the face and is received.
            EXPECT_EQ(comm->subLatticeNodes()->receiveBufferSize(), qint64(ghosts.size()));
        }
        for (int step = 0; step < kSteps; ++step) {
            // Halfway the maps are rebuilt from the springs, as every cycle start does.
            if (step == kSteps / 2) comm->boundarySubLattice(&part.sub());
            part.sub().forceDisplacement(part.global);
            facade.mpiCommunicateSB(4000);
            part.sub().motion(part.global);
        }
        qInstallMessageHandler(previous);

        for (int id : near) {
            SCOPED_TRACE("node " + std::to_string(id) + (own.count(id) ? " (own)" : " (ghost)") + " on rank " +
                         std::to_string(rank));
            const NodeState got = part.state(id);
            const NodeState& want = reference.at(id);
            for (int a = 0; a < 3; ++a) {
                EXPECT_NEAR(got.position[a], want.position[a], 1e-15) << a;
                EXPECT_NEAR(got.velocity[a], want.velocity[a], 1e-15) << a;
            }
        }
        // The margin is another process's alone: its nodes stay where they were, and the
        // springs among them and the ghosts are left to their owners.
        for (int id : margin) {
            EXPECT_EQ(part.state(id).position, block.positions[std::size_t(id)]) << "node " << id;
            EXPECT_TRUE(static_cast<const NodeSB&>(*part.sub().gridSB().nodes()[part.localOf.at(id)]).remoteMark());
        }
        // The springs among the margin and the ghosts belong to another process: none of them
        // is made here, so nothing here can move a margin node.
        std::map<int, int> idOf;
        for (const auto& [id, local] : part.localOf) idOf[local] = id;
        int made = 0;
        for (ZoneSB* zone : part.sub().gridSB().zones())
            for (ISpring* s : zone->getSprings()) {
                const auto& spring = static_cast<const SpringSB&>(*s);
                ++made;
                EXPECT_TRUE(own.count(idOf.at(int(spring.end1()))) != 0 || own.count(idOf.at(int(spring.end2()))) != 0)
                    << "spring " << spring.end1() << "-" << spring.end2() << " on rank " << rank;
            }
        if (rank <= 1) {
            EXPECT_GT(made, 0);
        }
        // The springs changed the velocities by far more than the tolerance, so a ghost that
        // missed its owner's forces would show.
        for (int id : {2, 3}) EXPECT_GT((reference.at(id).velocity - block.startVelocity(id)).mag(), 1e-11) << id;
    }
}

TEST(SubLatticeZoneRequests, AZoneRequestedAnywhereIsRequestedEverywhereOnce) {
    int size = 0, rank = 0;
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    SBLattice sub(nullptr);
    sub.gridSB().buildZones(DVect(0.0, 0.0, 0.0), 1.0, 1.0, 1.0, 4, 1, 1);
    // Zone 2 is asked for by rank 1 alone, zone 0 by rank 0 and rank 1, zone 3 by nobody; a
    // stray index is passed over.
    std::vector<int> mine;
    if (rank == 0) mine = {0};
    if (rank == 1) mine = {0, 2, 17};
    sub.shareZoneRequests(mine);
    const int expected[] = {1, 0, 1, 0};
    for (int z = 0; z < 4; ++z)
        EXPECT_EQ(sub.gridSB().zones()[z]->strainedSpringCount(), expected[z]) << "zone " << z << " on rank " << rank;
    // Nobody asks: nothing changes.
    sub.shareZoneRequests({});
    EXPECT_EQ(sub.gridSB().zones()[2]->strainedSpringCount(), 1);
}

TEST(SubLatticeZoneRequests, ASwitchOnOnOneProcessTakesEveryProcessThroughTheFollowUp) {
    mpitest::SlabFacade slab;
    LatticeInterface& facade = slab.facade();
    IMPIDomain* domain = facade.MPIDomain();
    const int rank = domain->getRank();
    facade.setMPIDomainCommunicator(new didodave::DomainCommGhost(domain));
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    Model part(Block(-double(slab.size()) + 1.0), {}, domain);
    // A request that reached rank 1 only (the sharing pass is left out): the time step, the
    // list update and the exchange that follow a switch-on are collective, so every process
    // must run them, also those that switched nothing on; and every process is told to run
    // the collective rest of the sub-step.
    if (rank == 1) part.sub().gridSB().zones()[0]->setStrainedSpringCount(1);
    const bool any = part.sub().activateRequestedZones();
    EXPECT_TRUE(any);
    EXPECT_EQ(part.sub().gridSB().zones()[0]->isActive(), rank == 1);
    // So every process reaches the sub-step's exchange.
    facade.mpiCommunicateSB(4000);
    qInstallMessageHandler(previous);
}

}  // namespace sbdecomposedstep_mpi_test
