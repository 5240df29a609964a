// The pumping model with a sub-lattice along its borehole, run decomposed over the processes
// against the same model in one process.  The sub-lattice's zones switch on as the clusters
// open (the first stage's cluster at once, the other two ten steps later, the second of them
// on the face between the boxes along x), and the zones switched on, the springs they made,
// the broken springs of both lattices, the clusters' pressures and the fluid pumped in must be
// those of one process.  The second stage breaks lattice springs next to the fracture planes;
// the sub-lattice, driven by the lattice at its zone faces, breaks none in so few steps, so its
// broken set is compared but stays empty.  A decomposed save between the two stages, restored
// on every process into its box and pumped on, must reach the same end.

#include "decomposedrun.h"
#include "sublatticepumping.h"

#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "modeldata/modeldata.h"
#include "mpi/domaincommghost.h"
#include "mpi/mpidomainsimple.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "recordingoutput.h"
#include "sublattice/sblattice.h"

#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace sublatticepumping_mpi_test {

using didodave::MPIDomainSimple;
using voduzavavedur::Global;
using voduzavavedur::ModelData;

using namespace sublatticepumping;

class SubLatticePumping : public mpitest::DecomposedRun {
protected:
    void SetUp() override {
        mpitest::DecomposedRun::SetUp();
        ASSERT_EQ(MPI_Comm_rank(MPI_COMM_WORLD, &rank), MPI_SUCCESS);
        voduzavavedur::sbMassScale = 1.0;
    }
    void TearDown() override {
        voduzavavedur::sbMassScale = 1.0;
        mpitest::DecomposedRun::TearDown();
    }

    // The model built whole in this process with its schedule; its time step in dtm.
    void build(Global& g, ModelData& model, double& dtm) {
        describe(model);
        ASSERT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
        ASSERT_NE(g.subLattice(), nullptr);
        ASSERT_TRUE(g.subLattice()->active());
        ASSERT_EQ(g.subLattice()->gridSB().zones().size(), 3);
        schedule(g, model);
        dtm = g.values().mechanicalTimeStep;
    }

    MPIDomainSimple* decomposed(Global& g) {
        const double subMargin = 3.0 * g.subLattice()->resolution();
        return mpitest::decomposeCube(facade, g, nx, ny, kSide,
                                      didodave::ShrinkMargins{3.0 * g.getResolution(), true, subMargin});
    }

    void decomposeForRestore() {
        auto* domain = new MPIDomainSimple(nx, ny, 1, kSide, kSide, kSide);
        ASSERT_TRUE(domain->isValid());
        facade.setMPIDomain(domain);
        facade.setMPIDomainCommunicator(new didodave::DomainCommGhost(domain));
    }

    // The one-process run: after the first stage only the first cluster's zone is on, at the
    // end both; the sub-lattice made springs.
    Outcome alone(Outcome* afterFirstStage = nullptr) {
        kavoro::RecordingOutput out;
        Global g{&out};
        ModelData model;
        double dtm = 0.0;
        build(g, model, dtm);
        pumpCalls(g, dtm, 2);
        if (afterFirstStage != nullptr) *afterFirstStage = outcomeOf(facade, g, model);
        pumpCalls(g, dtm, 5);
        return outcomeOf(facade, g, model);
    }

    int rank = 0;
};

TEST_F(SubLatticePumping, CutModelSwitchesZonesOnAndBreaksAsOneProcess) {
    Outcome halfway;
    const Outcome one = alone(&halfway);
    // The first stage's cluster switches its zone on (and perhaps the next, which its joints'
    // reach may meet); the third cluster's zone waits for the second stage.
    ASSERT_FALSE(halfway.activeZones.empty());
    EXPECT_EQ(halfway.activeZones.back(), 2);
    EXPECT_NE(halfway.activeZones.front(), 0);
    EXPECT_EQ(one.activeZones, (std::vector<int>{0, 1, 2}));
    EXPECT_GT(one.subLatticeSprings, 0);
    EXPECT_GT(one.fluidVolume, 0.0);
    EXPECT_FALSE(one.brokenLattice.empty()) << "the second stage breaks lattice springs";

    Outcome many;
    {
        kavoro::RecordingOutput out;
        Global g{&out};
        ModelData model;
        double dtm = 0.0;
        build(g, model, dtm);
        decomposed(g);
        pumpCalls(g, dtm, 2);
        const Outcome half = outcomeOf(facade, g, model);
        EXPECT_EQ(half.activeZones, halfway.activeZones);
        EXPECT_EQ(half.subLatticeSprings, halfway.subLatticeSprings);
        pumpCalls(g, dtm, 5);
        many = outcomeOf(facade, g, model);
    }
    facade.deleteMpi();
    expectSameRun(one, many);
}

TEST_F(SubLatticePumping, DecomposedSaveBetweenTheStagesRestoresAndPumpsOnAsOneProcess) {
    const Outcome one = alone();

    std::string written;
    double dtm = 0.0;
    {
        kavoro::RecordingOutput out;
        Global g{&out};
        ModelData model;
        build(g, model, dtm);
        decomposed(g);
        pumpCalls(g, dtm, 2);
        written = mpitest::saveModel(g, model, rank == 0);
    }
    facade.deleteMpi();
    long long length = static_cast<long long>(written.size());
    ASSERT_EQ(MPI_Bcast(&length, 1, MPI_LONG_LONG_INT, 0, MPI_COMM_WORLD), MPI_SUCCESS);
    ASSERT_GT(length, 0);
    written.resize(static_cast<std::size_t>(length));
    ASSERT_EQ(MPI_Bcast(written.data(), static_cast<int>(length), MPI_CHAR, 0, MPI_COMM_WORLD), MPI_SUCCESS);

    decomposeForRestore();
    Outcome many;
    {
        kavoro::RecordingOutput out;
        Global g{&out};
        ModelData model;
        describe(model);
        mpitest::restoreModel(g, model, written);
        pumpCalls(g, dtm, 5);
        many = outcomeOf(facade, g, model);
    }
    facade.deleteMpi();
    expectSameRun(one, many);
}

// A process keeps, besides the nodes of its springs, every lattice node within the sub-lattice
// margin (the longest spring) of its box among its own and local nodes, where the sub-lattice's
// zones reach for them: whether it restores the model from a file or builds its own box.  The
// nodes it keeps there are the whole model's nodes in that widened box, no more and no fewer.
TEST_F(SubLatticePumping, EveryProcessKeepsTheLatticeNodesWithinTheSubLatticeMarginOfItsBox) {
    std::vector<kavoro::DVect> whole;
    double longest = 0.0;
    std::string file;
    {
        kavoro::RecordingOutput out;
        Global g{&out};
        ModelData model;
        double dtm = 0.0;
        build(g, model, dtm);
        const auto& nodes = g.lattice()->getNodes();
        for (const voduzavavedur::Node* node : nodes) whole.push_back(node->position());
        for (const voduzavavedur::SpringML* spring : g.lattice()->getSprings())
            longest = std::max(longest, (nodes[spring->end2()]->position() - nodes[spring->end1()]->position()).mag());
        file = mpitest::saveModel(g, model, true);
    }
    ASSERT_GT(longest, 0.0);
    for (const bool restored : {true, false}) {
        SCOPED_TRACE(restored ? "restored from a file" : "built on every process");
        decomposeForRestore();
        const auto* domain = static_cast<const MPIDomainSimple*>(facade.MPIDomain());
        kavoro::RecordingOutput out;
        Global g{&out};
        ModelData model;
        describe(model);
        if (restored)
            mpitest::restoreModel(g, model, file);
        else
            EXPECT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
        const kavoro::Cube<double> near = domain->getExtendedBox(&longest);
        std::int64_t expected = 0;
        for (const kavoro::DVect& p : whole) expected += near.contains(p);
        const auto& nodes = g.lattice()->getNodes();
        const qint64 local = domain->getLocalNodeCount();
        EXPECT_LE(local, nodes.size());
        std::int64_t kept = 0;
        for (qint64 i = 0; i < std::min<qint64>(local, nodes.size()); ++i) kept += near.contains(nodes[i]->position());
        EXPECT_GT(expected, 0);
        EXPECT_EQ(kept, expected) << "on rank " << rank << ", of " << local << " local nodes";
        facade.deleteMpi();
    }
}

}  // namespace sublatticepumping_mpi_test
