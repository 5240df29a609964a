#pragma once
// What a run of the pumping model leaves on a process, and the comparison of a decomposed
// run's share with the same run in one process, for the MPI tests that pump it.

#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "modeldata/modeldata.h"
#include "mpi/mpicheck.h"
#include "mpi/mpidomainsimple.h"
#include "pelmar005_64/accumulator.h"
#include "wellbore/clust.h"
#include "wellbore/fluidbhcontainer.h"

#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

namespace pumpingrun {

struct JointState {
    double pressure = 0.0;
    double injectionRate = 0.0;
    double aperture = 0.0;
};

struct ClusterState {
    std::int32_t globalCount = 0;
    int insideHere = 0;
    double pressure = 0.0;  // the cluster's pressure, the same on every process
    double area = 0.0;      // m2, the cross-sections of its joints' cracks over all processes
    std::map<std::int64_t, JointState> joints;  // the inside joints this process lists, by position id
};

struct Outcome {
    std::vector<ClusterState> clusters;
    std::vector<double> nodeOutflow;  // m3/s, per borehole node
    kavoro::Accumulator fluidVolume;  // m3 in the joints this process owns, summed exactly
    int ghostInsideJoints = 0;        // listed inside joints this process does not own
};

// Bit for bit: every sum of a decomposed run that reaches the fluid is exact, so that the split
// among the processes does not change its rounding.
inline bool agree(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// The clusters, borehole nodes and owned fluid of g's pumping model on this process; domain
// is the decomposition, null in one process.
inline Outcome outcomeOf(voduzavavedur::LatticeInterface& facade, voduzavavedur::ModelData& model,
                         voduzavavedur::Global& g, const didodave::MPIDomainSimple* domain) {
    using voduzavavedur::FJoint;
    Outcome outcome;
    for (const auto& cluster : g.lattice()->ownedClusters()) {
        ClusterState state;
        state.globalCount = cluster->globalFJointCount();
        state.pressure = cluster->pressure;
        state.area = cluster->area;
        for (voduzavavedur::IFJoint* joint : cluster->getFJointsInside()) {
            const auto* j = static_cast<const FJoint*>(joint);
            ++state.insideHere;
            if (domain != nullptr && domain->isIn(j, nullptr, nullptr) != 1) ++outcome.ghostInsideJoints;
            state.joints[facade.generateGlobalIDBasedOnPos(&model, j->position)] =
                JointState{j->pressure, j->injectionRate, j->aperture};
        }
        outcome.clusters.push_back(state);
    }
    voduzavavedur::FluidBHContainer* container = g.getFBoreholeContainer();
    EXPECT_NE(container, nullptr);
    if (container != nullptr && container->getBoreholeCount() == 1)
        for (const voduzavavedur::FluidBHNode* n = container->boreholes()[0]->head()->next; n != nullptr; n = n->next)
            outcome.nodeOutflow.push_back(n->outflow);
    for (const FJoint* j : g.fluidNetwork()->fjoints())
        if (domain == nullptr || domain->isIn(j, nullptr, nullptr) == 1)
            outcome.fluidVolume.accumulate(j->volume * j->saturation);
    return outcome;
}

// b is a run's outcome on this process, a the one-process run of the same model; decomposed
// when b is one process's share of a decomposed run (then collective).  Every process keeps
// every cluster and lists only the cluster joints it owns; the lists add up to the one list
// and each process knows the total; every listed joint is a joint of the one-process cluster
// in the same state; the fluid is in the network once, split among the processes.
inline void expectSamePumping(const Outcome& a, const Outcome& b, bool decomposed) {
    ASSERT_EQ(a.clusters.size(), 3u);
    ASSERT_EQ(b.clusters.size(), a.clusters.size()) << "every process keeps every cluster";
    EXPECT_EQ(b.ghostInsideJoints, 0) << "a process lists only the cluster joints it owns";
    for (std::size_t c = 0; c < a.clusters.size(); ++c) {
        SCOPED_TRACE(testing::Message() << "cluster " << c);
        const ClusterState& one = a.clusters[c];
        const ClusterState& many = b.clusters[c];
        ASSERT_GE(one.insideHere, 3);
        int total = many.insideHere;
        if (decomposed) {
            ASSERT_EQ(MPI_Allreduce(&many.insideHere, &total, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD), MPI_SUCCESS);
        }
        EXPECT_EQ(total, one.insideHere);
        EXPECT_EQ(many.globalCount, one.insideHere);
        EXPECT_EQ(one.globalCount, one.insideHere);
        // Open clusters take their joints' mean; a closed one keeps the mean of its last
        // open step, on every process as in one.
        EXPECT_TRUE(agree(many.pressure, one.pressure)) << many.pressure << " against " << one.pressure;
        EXPECT_TRUE(agree(many.area, one.area)) << many.area << " against " << one.area;
        int differing = 0, missing = 0;
        for (const auto& [id, state] : many.joints) {
            const auto it = one.joints.find(id);
            if (it == one.joints.end()) {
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
    ASSERT_EQ(b.nodeOutflow.size(), a.nodeOutflow.size());
    for (std::size_t n = 0; n < a.nodeOutflow.size(); ++n)
        EXPECT_TRUE(agree(b.nodeOutflow[n], a.nodeOutflow[n])) << "node " << n;
    kavoro::Accumulator volume = b.fluidVolume;
    if (decomposed) didodave::sumExactly(&volume, 1, QStringLiteral("summing the test's fluid volumes"));
    EXPECT_TRUE(agree(volume.toDouble(), a.fluidVolume.toDouble()))
        << volume.toDouble() << " against " << a.fluidVolume.toDouble();
}

// The run is not empty: stage 2's clusters take a rate (the wellbore's flow correction may
// draw fluid back out of one), the joints hold pressure, the closed first cluster keeps its
// pressure and the network holds fluid; otherwise a comparison would be empty.
inline void expectPumped(const Outcome& a) {
    ASSERT_EQ(a.clusters.size(), 3u);
    double highest = 0.0;
    for (std::size_t c = 0; c < a.clusters.size(); ++c) {
        double rate = 0.0;
        for (const auto& [id, state] : a.clusters[c].joints) {
            rate += std::fabs(state.injectionRate);
            highest = std::max(highest, state.pressure);
        }
        if (c > 0) {
            EXPECT_GT(rate, 0.0) << "cluster " << c;
        }
    }
    EXPECT_GT(highest, 0.0);
    EXPECT_GT(a.clusters[0].pressure, 0.0) << "the closed cluster's kept pressure";
    for (std::size_t c = 0; c < a.clusters.size(); ++c) EXPECT_GT(a.clusters[c].area, 0.0) << "cluster " << c;
    EXPECT_GT(a.fluidVolume.toDouble(), 0.0);
}

} // namespace pumpingrun
