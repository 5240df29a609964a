// A borehole with perforation clusters pumped through a schedule, run decomposed over the
// processes against the same model in one process: every cluster keeps its joints on the
// processes that own them, counts them over all processes, and the same fluid goes into the
// same joints.  The clusters' fracture planes lie inside one box, on the face between two
// boxes (x = -1) and, with four processes, are cut along the borehole (y = 0).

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

#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

using didodave::MPIDomainSimple;
using voduzavavedur::Clust;
using voduzavavedur::FJoint;
using voduzavavedur::Global;
using voduzavavedur::IFJoint;
using voduzavavedur::LatticeInterface;
using voduzavavedur::ModelData;

namespace {

constexpr double kSide = 2.0;  // the block of the pumping model

struct JointState {
    double pressure = 0.0;
    double injectionRate = 0.0;
    double aperture = 0.0;
};

struct ClusterState {
    std::int32_t globalCount = 0;
    int insideHere = 0;
    double pressure = 0.0;  // the cluster's pressure, the same on every process
    std::map<std::int64_t, JointState> joints;  // the inside joints this process lists, by position id
};

struct Outcome {
    std::vector<ClusterState> clusters;
    std::vector<double> nodeOutflow;  // m3/s, per borehole node
    double fluidVolume = 0.0;         // m3 in the joints this process owns
    int ghostInsideJoints = 0;        // listed inside joints this process does not own
};

// Builds the pumping model, sets its schedule in mechanical steps (stage 1 for 10, stage 2
// for 25), decomposes it over nx x ny x 1 boxes when asked and cycles the 35 steps.
Outcome pump(LatticeInterface& facade, ModelData& model, int nx, int ny) {
    Outcome outcome;
    kavoro::RecordingOutput out;
    Global g{&out};
    pumpingmodel::describe(model);
    EXPECT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
    voduzavavedur::FluidBHContainer* container = g.getFBoreholeContainer();
    EXPECT_NE(container, nullptr);
    if (container == nullptr || container->getBoreholeCount() != 1) return outcome;
    voduzavavedur::FluidBHNode* head = container->boreholes()[0]->head();
    const double dtm = g.values().mechanicalTimeStep;
    g.setFluidMaxTimestep(dtm);
    head->schedule->clear();
    head->schedule->append(pumpingmodel::row(0.0, 10.0 * dtm, 1e-12, 2e-12, "Stage 1"));
    head->schedule->append(pumpingmodel::row(10.0 * dtm, 35.0 * dtm, 3e-12, 1e-12, "Stage 2"));

    MPIDomainSimple* domain = nullptr;
    if (nx * ny > 1) {
        domain = mpitest::decomposeCube(facade, g, nx, ny, kSide,
                                        didodave::ShrinkMargins{3.0 * g.getResolution(), false, 0.0});
    }
    for (int call = 0; call < 7; ++call)
        g.cycle(5.0 * dtm, 1.0, false, true, false, true, false, false, false);

    const auto positionId = [&](const IFJoint* j) {
        return facade.generateGlobalIDBasedOnPos(&model, static_cast<const FJoint*>(j)->position);
    };
    for (const auto& cluster : g.lattice()->ownedClusters()) {
        ClusterState state;
        state.globalCount = cluster->globalFJointCount();
        state.pressure = cluster->pressure;
        for (IFJoint* joint : cluster->getFJointsInside()) {
            const auto* j = static_cast<const FJoint*>(joint);
            ++state.insideHere;
            if (domain != nullptr && domain->isIn(j, nullptr, nullptr) != 1) ++outcome.ghostInsideJoints;
            state.joints[positionId(j)] = JointState{j->pressure, j->injectionRate, j->aperture};
        }
        outcome.clusters.push_back(state);
    }
    for (const voduzavavedur::FluidBHNode* n = head->next; n != nullptr; n = n->next)
        outcome.nodeOutflow.push_back(n->outflow);
    for (const FJoint* j : g.fluidNetwork()->fjoints())
        if (domain == nullptr || domain->isIn(j, nullptr, nullptr) == 1) outcome.fluidVolume += j->volume * j->saturation;
    return outcome;
}

bool agree(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b)) + 1e-300; }

class PumpingCycle : public mpitest::DecomposedRun {};

TEST_F(PumpingCycle, ClustersPumpTheSameFluidAsOneProcess) {
    ModelData alone, split;
    const Outcome one = pump(facade, alone, 1, 1);
    const Outcome many = pump(facade, split, nx, ny);
    facade.deleteMpi();
    ASSERT_EQ(one.clusters.size(), 3u);
    ASSERT_EQ(many.clusters.size(), one.clusters.size()) << "every process keeps every cluster";
    EXPECT_EQ(many.ghostInsideJoints, 0) << "a process lists only the cluster joints it owns";

    for (std::size_t c = 0; c < one.clusters.size(); ++c) {
        const ClusterState& a = one.clusters[c];
        const ClusterState& b = many.clusters[c];
        SCOPED_TRACE(testing::Message() << "cluster " << c);
        ASSERT_GE(a.insideHere, 3);
        // The processes' lists add up to the one list, and each process knows the total.
        int total = 0;
        ASSERT_EQ(MPI_Allreduce(&b.insideHere, &total, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD), MPI_SUCCESS);
        EXPECT_EQ(total, a.insideHere);
        EXPECT_EQ(b.globalCount, a.insideHere);
        EXPECT_EQ(a.globalCount, a.insideHere);
        // Open clusters take their joints' mean; the closed one (stage 1 at the end) keeps
        // the mean of its last open step, on every process as in one.
        EXPECT_TRUE(agree(b.pressure, a.pressure)) << b.pressure << " against " << a.pressure;
        // Every joint listed here is a joint of the one-process cluster in the same state.
        int differing = 0, missing = 0;
        for (const auto& [id, state] : b.joints) {
            const auto it = a.joints.find(id);
            if (it == a.joints.end()) {
                ++missing;
                continue;
            }
            if (!agree(state.pressure, it->second.pressure) || !agree(state.injectionRate, it->second.injectionRate) ||
                !agree(state.aperture, it->second.aperture))
                ++differing;
        }
        EXPECT_EQ(missing, 0);
        EXPECT_EQ(differing, 0);
    }
    // The second stage pumps into clusters 2 and 3 at the end (the wellbore's flow correction
    // may draw fluid back out of one): their joints take a rate, and the joints hold pressure,
    // or the comparison would be empty.
    double highest = 0.0;
    for (std::size_t c = 0; c < 3; ++c) {
        double rate = 0.0;
        for (const auto& [id, state] : one.clusters[c].joints) {
            rate += std::fabs(state.injectionRate);
            highest = std::max(highest, state.pressure);
        }
        if (c > 0) {
            EXPECT_GT(rate, 0.0) << "cluster " << c;
        }
    }
    EXPECT_GT(highest, 0.0);
    EXPECT_GT(one.clusters[0].pressure, 0.0) << "the closed cluster's kept pressure";

    ASSERT_EQ(many.nodeOutflow.size(), one.nodeOutflow.size());
    for (std::size_t n = 0; n < one.nodeOutflow.size(); ++n)
        EXPECT_TRUE(agree(many.nodeOutflow[n], one.nodeOutflow[n])) << "node " << n;
    // The fluid pumped in is in the network once, split among the processes.
    double volume = 0.0;
    ASSERT_EQ(MPI_Allreduce(&many.fluidVolume, &volume, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD), MPI_SUCCESS);
    EXPECT_GT(one.fluidVolume, 0.0);
    EXPECT_TRUE(agree(volume, one.fluidVolume)) << volume << " against " << one.fluidVolume;
}

} // namespace
