// The simplified cluster logic with its approximated pressure gradient, run decomposed over the
// processes against the same model in one process.  The pumping model is first pumped through
// the wellbore, which gives its clusters their pressures, and then carried on by the simplified
// logic with proppant in the schedule.  Each process sees only its share of a cluster's joints
// and pipes, yet the stages' bucket volumes (the clusters' inner fluid), the proppant the
// clusters' pipes hand to their inner joints, the pressures carried out to the outer joints and
// the clusters' volumes must come out as in one process.  The second stage's clusters lie on the
// face between two boxes (x = -1) and inside one box (x = -1.6); with four processes they are also
// cut along the borehole (y = 0).

#include "../pumpingmodel.h"

#include "decomposedrun.h"
#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "modeldata/modeldata.h"
#include "mpi/mpidomainsimple.h"
#include "recordingoutput.h"
#include "wellbore/clust.h"
#include "wellbore/fluidbhcontainer.h"
#include "wellbore/simplifiedlogic.h"

#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

namespace simplifiedpumping_mpi_test {

using didodave::MPIDomainSimple;
using voduzavavedur::Clust;
using voduzavavedur::FJoint;
using voduzavavedur::Global;
using voduzavavedur::LatticeInterface;
using voduzavavedur::ModelData;

constexpr double kSide = 2.0;  // the block of the pumping model

struct JointState {
    double pressure = 0.0;
    double proppant = 0.0;  // proppant concentration
    bool inner = false;     // one of its cluster's inner (path) joints
    int cluster = -1;       // the cluster's place in the lattice's list
};

struct StageState {
    double bucketVolume = 0.0;    // the clusters' inner fluid, m3
    double placed = 0.0;          // proppant the pipes handed to the inner joints, m3
    double bucketProppant = 0.0;  // m3
};

struct ClusterState {
    double pressure = 0.0;
    double volume = 0.0;
    double bucketConcentration = 0.0;
};

// What a run leaves on a process: every cluster and stage (the same on every process), and the
// cluster joints this process owns, by position id.
struct Outcome {
    std::vector<ClusterState> clusters;
    std::vector<StageState> stages;
    std::map<std::int64_t, JointState> joints;
};

// The same value up to the order of the sums over joints: a decomposed run adds each process's
// joints first and the processes' sums then, one process adds them all in one go.  Each such sum
// differs in its last bits only (1e-16 relative per term); the later steps build on the sums,
// which lets such a difference grow, but nowhere near 1e-9.  A process's share of a cluster
// left out, or counted twice, changes the sums by a sizeable fraction.
bool agree(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b)) + 1e-300; }

// Pumps the model through the wellbore for 12 mechanical steps (stage 1, then stage 2 for two
// steps), then carries it on with the simplified logic and the approximated pressure gradient
// for 8 steps of stage 2, which pumps proppant.  Decomposed over nx x ny x 1 boxes when asked.
// With leakOff the water leaks into the rock by the Carter law while the simplified logic runs
// (a coefficient of 1e-6 m/s^0.5 loses about as much as the stage pumps in a step).
// totals and owned, when given, receive each cluster's Carter leak-off total and the leak-off of
// its joints that this process owns.
Outcome pump(LatticeInterface& facade, ModelData& model, int nx, int ny, bool leakOff = false,
             std::vector<double>* totals = nullptr, std::vector<double>* owned = nullptr) {
    kavoro::RecordingOutput out;
    Global g{&out};
    pumpingmodel::describe(model);
    if (leakOff) {
        model.fluidProperties["Water"].carterLeakOffCoefficient = 1e-6;
        model.fluidProperties["Water"].carterSpurtLossCoefficient = 1e-7;
    }
    EXPECT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
    voduzavavedur::FluidBHContainer* container = g.getFBoreholeContainer();
    EXPECT_NE(container, nullptr);
    if (container == nullptr || container->getBoreholeCount() != 1) return {};
    voduzavavedur::FluidBHNode* head = container->boreholes()[0]->head();
    const double dtm = g.values().mechanicalTimeStep;
    g.setFluidMaxTimestep(dtm);
    std::vector<voduzavavedur::InjectionRate> rows = {
        pumpingmodel::row(0.0, 10.0 * dtm, 1e-12, 2e-12, "Stage 1"),
        pumpingmodel::row(10.0 * dtm, 1e3 * dtm, 3e-12, 1e-12, "Stage 2")};
    // The wellbore reads its head's schedule, the simplified logic the description's rows:
    // proppant goes in with the simplified logic only.
    head->schedule->clear();
    for (const voduzavavedur::InjectionRate& r : rows) head->schedule->append(r);
    rows[1].initialProppantConcentration = 200.0;  // kg/m3
    rows[1].finalProppantConcentration = 400.0;
    // The stage pressure moves by 1e-6 x E x (pumped less taken-up volume) / open volume at
    // each balance, E the rock's 10 GPa.  At the wellbore's rate (3e-12 m3/s, 7e-17 m3 a step
    // into some 3e-5 m3 of open clusters) the pumped fluid is lost beside the 1e-10 to 1e-9 m3
    // by which the lattice's own settling changes the clusters' volume in a mechanical step,
    // and the stage pressure falls to 0.  At 1e-4 m3/s (2e-9 m3 a step) it builds to some
    // 60 Pa and pushes fluid and proppant from the inner joints into the outer ones, below
    // the 100 Pa at which outer joints start to follow the cluster's pressure front.
    rows[1].initialRate = 1e-4;  // m3/s
    rows[1].finalRate = 5e-5;
    model.boreholes[0].injectionRates = rows;

    MPIDomainSimple* domain = nullptr;
    if (nx * ny > 1)
        domain = mpitest::decomposeCube(facade, g, nx, ny, kSide,
                                        didodave::ShrinkMargins{3.0 * g.getResolution(), false, 0.0});
    g.cycle(12.0 * dtm, 1.0, false, true, false, true, false, false, false);
    g.values().carterLeakOff = leakOff;
    model.carterLeakOffOption = leakOff;
    for (int call = 0; call < 4; ++call) g.cycle(2.0 * dtm, 1.0, false, true, false, true, true, true, false);

    if (totals != nullptr && owned != nullptr) {
        for (const auto& cluster : g.lattice()->ownedClusters()) {
            totals->push_back(cluster->totalCarterLeakoff);
            double own = 0.0;
            for (const FJoint* j : g.fluidNetwork()->fjoints())
                if (j->cluster == cluster.get() && (domain == nullptr || domain->isIn(j, nullptr, nullptr) == 1))
                    own += j->leakoffVolume;
            owned->push_back(own);
        }
    }
    Outcome outcome;
    for (const auto& cluster : g.lattice()->ownedClusters())
        outcome.clusters.push_back({cluster->pressure, cluster->volume, cluster->bucketPropConc});
    for (const voduzavavedur::SimplifiedStage& stage : g.simplifiedLogic().stages)
        outcome.stages.push_back({stage.buktVol, stage.propVolFrac, stage.propBuktVol});
    for (const FJoint* j : g.fluidNetwork()->fjoints()) {
        if (j->cluster == nullptr || (domain != nullptr && domain->isIn(j, nullptr, nullptr) != 1)) continue;
        auto* cluster = static_cast<Clust*>(j->cluster);
        outcome.joints[facade.generateGlobalIDBasedOnPos(&model, j->position)] =
            JointState{j->pressure, j->proppantConcentration,
                       cluster->pathOneFJoints().contains(const_cast<FJoint*>(j)), cluster->latticeIndex()};
    }
    return outcome;
}

class SimplifiedPumping : public mpitest::DecomposedRun {};

TEST_F(SimplifiedPumping, ClusterSumsAndPressuresAreThoseOfOneProcess) {
    ModelData alone, split;
    const Outcome one = pump(facade, alone, 1, 1);
    const Outcome many = pump(facade, split, nx, ny);
    facade.deleteMpi();

    // The run is not empty: the second stage's bucket holds inner fluid, its pipes handed
    // proppant to the inner joints, and its clusters have inner and outer joints.
    ASSERT_EQ(one.clusters.size(), 3u);
    ASSERT_EQ(one.stages.size(), 2u);
    const StageState& stage = one.stages[1];
    ASSERT_GT(stage.bucketVolume, 0.0);
    ASSERT_NE(stage.placed, 0.0) << "the clusters' pipes carried proppant to the inner joints";
    int inner = 0, outer = 0;
    for (const auto& [id, state] : one.joints)
        if (state.cluster > 0) ++(state.inner ? inner : outer);
    ASSERT_GT(inner, 0);
    ASSERT_GT(outer, 0);

    ASSERT_EQ(many.clusters.size(), one.clusters.size());
    ASSERT_EQ(many.stages.size(), one.stages.size());
    for (std::size_t s = 0; s < one.stages.size(); ++s) {
        SCOPED_TRACE(testing::Message() << "stage " << s);
        EXPECT_TRUE(agree(many.stages[s].bucketVolume, one.stages[s].bucketVolume))
            << many.stages[s].bucketVolume << " against " << one.stages[s].bucketVolume;
        EXPECT_TRUE(agree(many.stages[s].placed, one.stages[s].placed))
            << many.stages[s].placed << " against " << one.stages[s].placed;
        EXPECT_TRUE(agree(many.stages[s].bucketProppant, one.stages[s].bucketProppant));
    }
    for (std::size_t c = 0; c < one.clusters.size(); ++c) {
        SCOPED_TRACE(testing::Message() << "cluster " << c);
        EXPECT_TRUE(agree(many.clusters[c].pressure, one.clusters[c].pressure));
        EXPECT_TRUE(agree(many.clusters[c].volume, one.clusters[c].volume))
            << many.clusters[c].volume << " against " << one.clusters[c].volume;
        EXPECT_TRUE(agree(many.clusters[c].bucketConcentration, one.clusters[c].bucketConcentration))
            << many.clusters[c].bucketConcentration << " against " << one.clusters[c].bucketConcentration;
    }

    // Every cluster joint is owned by one process and is in the state one process gives it.
    int owned = static_cast<int>(many.joints.size());
    int total = 0;
    ASSERT_EQ(MPI_Allreduce(&owned, &total, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD), MPI_SUCCESS);
    EXPECT_EQ(total, static_cast<int>(one.joints.size()));
    int missing = 0, differing = 0;
    for (const auto& [id, state] : many.joints) {
        const auto it = one.joints.find(id);
        if (it == one.joints.end()) {
            ++missing;
            continue;
        }
        if (state.inner != it->second.inner || !agree(state.pressure, it->second.pressure) ||
            !agree(state.proppant, it->second.proppant))
            ++differing;
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(differing, 0);
}

// With Carter leak-off each process lets the cluster joints it owns leak: the clusters' totals
// hold each process's share, which add up to the leak-off of all joints, and the stages' balance
// takes the leak-off of all processes, so every process computes the same stage pressures.
// (When a joint begins to leak follows when it joins its cluster, which in a decomposed run may
// come a step apart from one process; the totals are compared with the joints, not between runs.)
TEST_F(SimplifiedPumping, EveryProcessLeaksItsOwnJointsAndTheBalanceTakesThemAll) {
    for (const bool decomposed : {false, true}) {
        SCOPED_TRACE(decomposed ? "decomposed" : "one process");
        ModelData model;
        std::vector<double> totals, owned, pressures;
        const Outcome outcome = pump(facade, model, decomposed ? nx : 1, decomposed ? ny : 1, true, &totals, &owned);
        if (decomposed) facade.deleteMpi();
        ASSERT_EQ(totals.size(), 3u);
        for (const ClusterState& cluster : outcome.clusters) pressures.push_back(cluster.pressure);
        // Run in one process, every process holds the whole model and all its joints.
        std::vector<double> totalSums = totals, ownedSums = owned, lowest(3), highest(3);
        if (decomposed) {
            ASSERT_EQ(MPI_Allreduce(totals.data(), totalSums.data(), 3, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD), MPI_SUCCESS);
            ASSERT_EQ(MPI_Allreduce(owned.data(), ownedSums.data(), 3, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD), MPI_SUCCESS);
        }
        ASSERT_EQ(MPI_Allreduce(pressures.data(), lowest.data(), 3, MPI_DOUBLE, MPI_MIN, MPI_COMM_WORLD), MPI_SUCCESS);
        ASSERT_EQ(MPI_Allreduce(pressures.data(), highest.data(), 3, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD), MPI_SUCCESS);
        double leaked = 0.0;
        for (std::size_t c = 0; c < totals.size(); ++c) {
            SCOPED_TRACE(testing::Message() << "cluster " << c);
            leaked += totalSums[c];
            EXPECT_TRUE(agree(totalSums[c], ownedSums[c])) << totalSums[c] << " against the joints' " << ownedSums[c];
            EXPECT_EQ(lowest[c], highest[c]) << "the processes balance the stages apart";
        }
        EXPECT_GT(leaked, 0.0) << "no cluster leaked";
    }
}

}  // namespace simplifiedpumping_mpi_test
