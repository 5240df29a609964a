#pragma once
// The pumping model with a sub-lattice along its borehole, for the MPI tests that run it
// decomposed over the processes against the same model in one process: its description and
// schedule, what a run leaves (merged over the processes of a decomposed run) and the
// comparison of a decomposed run with one process.

#include "../pumpingmodel.h"

#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "mpi/mpicheck.h"
#include "mpi/mpidomainsimple.h"
#include "pelmar005_64/accumulator.h"
#include "sublattice/gridsb.h"
#include "sublattice/sblattice.h"
#include "sublattice/springsb.h"
#include "sublattice/zonesb.h"
#include "wellbore/clust.h"
#include "wellbore/fluidbhcontainer.h"

#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace sublatticepumping {

using didodave::MPIDomainSimple;
using voduzavavedur::FJoint;
using voduzavavedur::Global;
using voduzavavedur::ModelData;

inline constexpr double kSide = 2.0;  // m, the block; the boxes along x meet at x = -1

// The pumping model with a 5 cm sub-lattice along the borehole from x = -1.875 to x = 0: three
// zones along x (of 0.625 m), holding the third cluster (x = -1.6), the second (x = -1.0, on
// the face between the boxes) and the first (x = -0.4).
inline void describe(ModelData& model) {
    pumpingmodel::describe(model);
    model.subgridActive = true;
    model.subgridResolution = 5.0;  // cm
    model.subgridExtent = kavoro::DCube(-1.875, 0.0, -0.15, 0.15, -1.15, -0.85);
}

// The schedule in mechanical steps: stage 1 for 10, stage 2 for 25.  The second stage starts at
// a rate that drives the clusters' joints far enough apart to break lattice springs next to the
// fracture planes within its 25 steps.
inline void schedule(Global& g, ModelData& model) {
    ASSERT_TRUE(pumpingmodel::scheduleInSteps(g, model, 1e-9)) << "the model's one borehole";
}

inline void pumpCalls(Global& g, double dtm, int calls) {
    for (int call = 0; call < calls; ++call) g.cycle(5.0 * dtm, 1.0, false, true, false, true, false, false, false);
}

// The ids every process lists, merged and sorted on every process.
inline std::vector<std::int64_t> merged(std::vector<std::int64_t> mine, bool decomposed) {
    if (decomposed) {
        int size = 0;
        EXPECT_EQ(MPI_Comm_size(MPI_COMM_WORLD, &size), MPI_SUCCESS);
        const int count = static_cast<int>(mine.size());
        std::vector<int> counts(static_cast<std::size_t>(size)), offsets(static_cast<std::size_t>(size));
        EXPECT_EQ(MPI_Allgather(&count, 1, MPI_INT, counts.data(), 1, MPI_INT, MPI_COMM_WORLD), MPI_SUCCESS);
        int total = 0;
        for (int r = 0; r < size; ++r) {
            offsets[static_cast<std::size_t>(r)] = total;
            total += counts[static_cast<std::size_t>(r)];
        }
        std::vector<std::int64_t> all(static_cast<std::size_t>(total));
        EXPECT_EQ(MPI_Allgatherv(mine.data(), count, MPI_INT64_T, all.data(), counts.data(), offsets.data(),
                                 MPI_INT64_T, MPI_COMM_WORLD),
                  MPI_SUCCESS);
        mine = std::move(all);
    }
    std::sort(mine.begin(), mine.end());
    mine.erase(std::unique(mine.begin(), mine.end()), mine.end());
    return mine;
}

// The exact sum of every process's share.
inline double summed(kavoro::Accumulator mine, bool decomposed) {
    if (decomposed) didodave::sumExactly(&mine, 1, QStringLiteral("summing the test's shares"));
    return mine.toDouble();
}

// What the run leaves, merged over the processes of a decomposed run.
struct Outcome {
    unsigned long steps = 0;
    double timeStep = 0.0;
    std::vector<int> activeZones;                 // the indices of the zones switched on here
    std::vector<std::int64_t> brokenSubLattice;   // position ids of the broken sub-lattice springs
    std::vector<std::int64_t> brokenLattice;      // position ids of the broken lattice springs
    std::int64_t subLatticeSprings = 0;           // springs of the active zones, each counted once
    std::vector<double> clusterPressures;
    std::vector<double> nodeOutflow;              // m3/s, per borehole node
    double fluidVolume = 0.0;                     // m3 in the joints
};

inline Outcome outcomeOf(voduzavavedur::LatticeInterface& facade, Global& g, ModelData& model) {
    Outcome outcome;
    const auto* domain = static_cast<const MPIDomainSimple*>(facade.MPIDomain());
    const bool decomposed = domain != nullptr;
    outcome.steps = g.stepCount();
    outcome.timeStep = g.values().mechanicalTimeStep;
    const auto idOf = [&](const kavoro::DVect& p) { return facade.generateGlobalIDBasedOnPos(&model, p); };

    voduzavavedur::GridSB& grid = g.subLattice()->gridSB();
    std::vector<std::int64_t> broken, springs;
    for (const voduzavavedur::ZoneSB* zone : grid.zones()) {
        if (zone->isActive()) outcome.activeZones.push_back(zone->index());
        for (const voduzavavedur::ISpring* s : zone->getSprings()) {
            const auto& spring = *static_cast<const voduzavavedur::SpringSB*>(s);
            const std::int64_t id =
                idOf((grid.nodeAt(spring.end1()).position() + grid.nodeAt(spring.end2()).position()) / 2.0);
            springs.push_back(id);
            if (spring.isBroken()) broken.push_back(id);
        }
    }
    outcome.subLatticeSprings = static_cast<std::int64_t>(merged(springs, decomposed).size());
    outcome.brokenSubLattice = merged(broken, decomposed);

    broken.clear();
    const voduzavavedur::NodeArray& nodes = g.lattice()->getNodes();
    for (const voduzavavedur::SpringML* spring : g.lattice()->getSprings())
        if (spring->isBroken())
            broken.push_back(idOf((nodes[spring->end1()]->position() + nodes[spring->end2()]->position()) / 2.0));
    outcome.brokenLattice = merged(broken, decomposed);

    for (const auto& cluster : g.lattice()->ownedClusters()) outcome.clusterPressures.push_back(cluster->pressure);
    voduzavavedur::FluidBHContainer* container = g.getFBoreholeContainer();
    if (container != nullptr && container->getBoreholeCount() == 1)
        for (const voduzavavedur::FluidBHNode* n = container->boreholes()[0]->head()->next; n != nullptr; n = n->next)
            outcome.nodeOutflow.push_back(n->outflow);
    kavoro::Accumulator volume;
    for (const FJoint* j : g.fluidNetwork()->fjoints())
        if (domain == nullptr || domain->isIn(j, nullptr, nullptr) == 1) volume.accumulate(j->volume * j->saturation);
    outcome.fluidVolume = summed(volume, decomposed);
    return outcome;
}

// The fluid values of a decomposed run are those of one process, bit for bit: the sums that
// reach them are exact, whatever the order in which the processes add their shares.
inline bool agree(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

inline void expectSameRun(const Outcome& one, const Outcome& many) {
    EXPECT_EQ(many.steps, one.steps);
    EXPECT_EQ(many.timeStep, one.timeStep) << "every process takes the one-process step";
    EXPECT_EQ(many.activeZones, one.activeZones) << "every process switched on the zones one process did";
    EXPECT_EQ(many.subLatticeSprings, one.subLatticeSprings);
    EXPECT_EQ(many.brokenSubLattice, one.brokenSubLattice);
    EXPECT_EQ(many.brokenLattice, one.brokenLattice);
    ASSERT_EQ(many.clusterPressures.size(), one.clusterPressures.size());
    for (std::size_t c = 0; c < one.clusterPressures.size(); ++c)
        EXPECT_TRUE(agree(many.clusterPressures[c], one.clusterPressures[c]))
            << "cluster " << c << ": " << many.clusterPressures[c] << " against " << one.clusterPressures[c];
    ASSERT_EQ(many.nodeOutflow.size(), one.nodeOutflow.size());
    for (std::size_t n = 0; n < one.nodeOutflow.size(); ++n)
        EXPECT_TRUE(agree(many.nodeOutflow[n], one.nodeOutflow[n])) << "node " << n;
    EXPECT_TRUE(agree(many.fluidVolume, one.fluidVolume)) << many.fluidVolume << " against " << one.fluidVolume;
}

} // namespace sublatticepumping
