// A model with a sub-lattice decomposed over the processes, cut from the built model or
// restored from a one-process file: every sub-lattice node and spring is owned once over all
// processes, the zones keep their links to the lattice each process holds, a zone switched on
// after the cut makes the springs one process makes, and the decomposed save is the
// one-process file of the same state.

#include "../smallblock.h"
#include "decomposedrun.h"

#include "facade/archive.h"
#include "mpi/domaincommghost.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "modeldata/modeldata.h"
#include "recordingoutput.h"
#include "sublattice/gridsb.h"
#include "sublattice/nodesb.h"
#include "sublattice/sblattice.h"
#include "sublattice/springsb.h"
#include "sublattice/zonesb.h"
#include "springpositionorder.h"

#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace decomposedsublattice_mpi_test {

using mpitest::numberInPositionOrder;

using didodave::MPIDomainSimple;
using kavoro::DVect;
using voduzavavedur::Archive;
using voduzavavedur::Global;
using voduzavavedur::GridSB;
using voduzavavedur::ISpring;
using voduzavavedur::ModelData;
using voduzavavedur::SpringSB;
using voduzavavedur::ZoneSB;

constexpr double kSide = 2.0;  // m, the block; the boxes of the processes meet at x = -1

void describe(ModelData& model) {
    smallblock::describe(model, kSide, 50.0, true);
    model.subgridActive = true;
    model.subgridResolution = 5.0;  // cm: zones of 0.625 m
    model.subgridExtent = kavoro::DCube(-kSide, 0.0, -0.15, 0.15, -1.15, -0.85);
}

// A small box around p: it switches on the zone that holds p.
kavoro::DCube around(const DVect& p) {
    return kavoro::DCube(p.x() - 0.01, p.x() + 0.01, p.y() - 0.01, p.y() + 0.01, p.z() - 0.01, p.z() + 0.01);
}

// The grid's part of the file.  The nodes' stiffness sums of the time-step pass are left out:
// each process adds its springs' stiffnesses in its own order, which may change the last bit.
std::string saveGrid(Global& g, ModelData& model) {
    for (voduzavavedur::Node* node : g.subLattice()->gridSB().nodes()) node->setStiffnessSum(0.0);
    std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
    Archive ar(stream, true);
    voduzavavedur::SBLattice& sub = *g.subLattice();
    sub.gridSB().archive(&model, sub.zoneEdge(*g.lattice()), ar, sub.jointProps());
    return stream.str();
}

class DecomposedSubLattice : public mpitest::DecomposedRun {
protected:
    // The one-process grid file with the zones at the given points switched on.
    std::string wholeFile(const std::vector<DVect>& on) {
        ModelData model;
        describe(model);
        kavoro::RecordingOutput out;
        Global g{&out};
        EXPECT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
        for (const DVect& p : on) EXPECT_TRUE(g.activateSBZones(true, around(p)));
        const MPIDomainSimple keys(didodave::ProcessPlace{0, size}, nx, ny, 1, kSide, kSide, kSide);
        numberInPositionOrder(g.subLattice()->gridSB(), keys);
        return saveGrid(g, model);
    }
};

TEST_F(DecomposedSubLattice, CutModelOwnsEveryElementOnceAndSwitchesZonesOnAsOneProcess) {
    // Two neighbouring zones on the face between the boxes along x.
    const DVect first(-1.1, 0.1, -0.9);
    DVect second;
    std::string written;
    {
        ModelData model;
        describe(model);
        kavoro::RecordingOutput out;
        Global g{&out};
        ASSERT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
        GridSB& grid = g.subLattice()->gridSB();
        second = first + DVect(grid.edges().x(), 0.0, 0.0);
        ASSERT_NE(grid.findZone(first), grid.findZone(second));
        ASSERT_TRUE(g.activateSBZones(true, around(first)));
        const std::int64_t nodeTotal = grid.nodes().size();
        std::int64_t springTotal = 0;
        for (const ZoneSB* zone : grid.zones())
            springTotal += static_cast<std::int64_t>(zone->getSprings().size());
        ASSERT_GT(springTotal, 0);

        const double subMargin = 3.0 * g.subLattice()->resolution();
        MPIDomainSimple* domain =
            mpitest::decomposeCube(facade, g, nx, ny, kSide, didodave::ShrinkMargins{1.0, true, subMargin});

        // Own nodes, twice the own springs plus the boundary springs, nodes listed by a zone.
        long long counts[3] = {0, 0, 0};
        for (const voduzavavedur::Node* node : grid.nodes())
            counts[0] += domain->isIn(node, nullptr, nullptr) == 1 ? 1 : 0;
        for (const ZoneSB* zone : grid.zones()) {
            counts[2] += zone->nodeIndices().size();
            for (const ISpring* s : zone->getSprings()) {
                const int k = domain->isIn(*static_cast<const SpringSB*>(s), grid.nodes(), nullptr, nullptr);
                EXPECT_TRUE(k == 1 || k == 2);
                counts[1] += k == 1 ? 2 : 1;
            }
        }
        EXPECT_EQ(counts[2], grid.nodes().size()) << "every node held belongs to one zone";
        long long sums[3] = {0, 0, 0};
        MPI_Allreduce(counts, sums, 3, MPI_LONG_LONG_INT, MPI_SUM, MPI_COMM_WORLD);
        EXPECT_EQ(sums[0], nodeTotal);
        EXPECT_EQ(sums[1], 2 * springTotal);
        EXPECT_EQ(domain->getRealSpringSBCount(), springTotal);
        EXPECT_EQ(domain->getRealNodeSBCount(), nodeTotal);
        EXPECT_TRUE(domain->printNodeSBConnectivityCheck(grid));

        // The zone's nodes are tied to the nodes of the lattice this process holds.
        const std::int64_t latticeNodes = g.lattice()->getNodes().size();
        for (const ZoneSB* zone : grid.zones()) {
            if (!zone->isActive()) continue;
            for (int i : zone->nodeIndices()) {
                const auto* node = static_cast<const voduzavavedur::NodeSB*>(grid.nodes()[i]);
                for (const voduzavavedur::NeighboringNode& link : node->neighbors()) {
                    EXPECT_GE(link.getNode(), 0);
                    EXPECT_LT(link.getNode(), latticeNodes);
                }
            }
        }

        ASSERT_TRUE(g.activateSBZones(true, around(second)));
        written = saveGrid(g, model);
    }
    facade.deleteMpi();
    const std::string expected = wholeFile({first, second});
    int rank = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    if (rank == 0) {
        EXPECT_EQ(written.size(), expected.size());
        EXPECT_TRUE(written == expected) << "the decomposed save is the one-process file";
    }
}

// Restored over the processes from the file one process wrote (zones switched on, springs in
// position order) and saved again at once: the very file, sub-lattice block included.
TEST_F(DecomposedSubLattice, RestoredModelSavesTheOneProcessFile) {
    ModelData model;
    describe(model);
    std::string file;
    std::int64_t nodeTotal = 0, springTotal = 0;
    {
        kavoro::RecordingOutput out;
        Global g{&out};
        ASSERT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
        ASSERT_TRUE(g.activateSBZones(true, around(DVect(-1.1, 0.1, -0.9))));
        GridSB& grid = g.subLattice()->gridSB();
        numberInPositionOrder(grid,
                              MPIDomainSimple(didodave::ProcessPlace{0, size}, nx, ny, 1, kSide, kSide, kSide));
        nodeTotal = grid.nodes().size();
        for (const ZoneSB* zone : grid.zones())
            springTotal += static_cast<std::int64_t>(zone->getSprings().size());
        std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
        Archive ar(stream, true);
        g.archive(&model, ar);
        file = stream.str();
    }
    ASSERT_GT(springTotal, 0);

    auto* domain = new MPIDomainSimple(nx, ny, 1, kSide, kSide, kSide);
    facade.setMPIDomain(domain);
    facade.setMPIDomainCommunicator(new didodave::DomainCommGhost(domain));
    std::string again;
    int rank = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    {
        kavoro::RecordingOutput out;
        Global g{&out};
        std::stringstream in(file, std::ios::in | std::ios::out | std::ios::binary);
        Archive reading(in, false);
        g.archive(&model, reading);
        const GridSB& grid = g.subLattice()->gridSB();
        // The restore keeps the nodes within the model's sub-lattice margin, its longest spring.
        const double margin = g.getSubLatticeGhostWidth();
        EXPECT_GT(margin, 0.0);
        for (const voduzavavedur::Node* node : grid.nodes()) EXPECT_NE(domain->isIn(node, nullptr, &margin), 0);
        // Own nodes, twice the own springs plus the boundary springs.
        long long counts[2] = {0, 0};
        for (const voduzavavedur::Node* node : grid.nodes()) counts[0] += domain->isIn(node, nullptr, nullptr) == 1;
        for (const ZoneSB* zone : grid.zones()) {
            for (const ISpring* s : zone->getSprings()) {
                const int k = domain->isIn(*static_cast<const SpringSB*>(s), grid.nodes(), nullptr, nullptr);
                counts[1] += k == 1 ? 2 : 1;
            }
        }
        long long sums[2] = {0, 0};
        MPI_Allreduce(counts, sums, 2, MPI_LONG_LONG_INT, MPI_SUM, MPI_COMM_WORLD);
        EXPECT_EQ(sums[0], nodeTotal);
        EXPECT_EQ(sums[1], 2 * springTotal);

        std::stringstream out2(std::ios::in | std::ios::out | std::ios::binary);
        Archive writing(out2, true, rank == 0);
        g.archive(&model, writing);
        again = out2.str();
    }
    if (rank == 0) {
        EXPECT_EQ(again.size(), file.size());
        EXPECT_TRUE(again == file);
    }
}

}  // namespace decomposedsublattice_mpi_test
