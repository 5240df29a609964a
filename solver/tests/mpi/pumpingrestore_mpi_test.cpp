// The pumping model with its three clusters and two-stage schedule, built, pumped for a few
// steps and saved in one process, then restored on every process into its box and pumped on:
// the clusters, joints, wellbore and histories must follow the one-process run of the same
// file.  A save of the decomposed model, read back by one process, is that process's model.

#include "../pumpingmodel.h"

#include "decomposedrun.h"
#include "driver/driverhistories.h"
#include "driver/global.h"
#include "driver/histcontainer.h"
#include "facade/archive.h"
#include "facade/history.h"
#include "facade/latticeinterface.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "modeldata/modeldata.h"
#include "mpi/domaincommghost.h"
#include "mpi/mpidomainsimple.h"
#include "pumpingoutcome.h"
#include "recordingoutput.h"
#include "wellbore/clust.h"
#include "wellbore/fluidbhcontainer.h"

#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace pumpingrestore_mpi_test {

using didodave::MPIDomainSimple;
using voduzavavedur::Archive;
using voduzavavedur::Global;
using voduzavavedur::ModelData;

constexpr double kSide = 2.0;

// A pumping run's outcome on this process, with the step count and the last history record
// (merged on rank 0 under a decomposition).
struct Outcome {
    pumpingrun::Outcome pumped;
    unsigned long steps = 0;
    std::vector<double> lastHistoryRecord;
};

using mpitest::restoreModel;
using mpitest::saveModel;

void pumpSteps(Global& g, int calls) {
    const double dtm = g.values().mechanicalTimeStep;
    for (int call = 0; call < calls; ++call) g.cycle(5.0 * dtm, 1.0, false, true, false, true, false, false, false);
}

class PumpingRestore : public mpitest::DecomposedRun {
protected:
    void SetUp() override {
        mpitest::DecomposedRun::SetUp();
        ASSERT_EQ(MPI_Comm_rank(MPI_COMM_WORLD, &rank), MPI_SUCCESS);
    }

    // Every process builds the model in one-process mode with its schedule (stage 1 for 10
    // steps, stage 2 for 25), pumps the first 10 steps and saves; histories of a joint's flow
    // rate on the first cluster's plane and of the second cluster.
    std::string builtAndSaved() {
        pumpingmodel::describe(model);
        using voduzavavedur::History;
        model.histories.clear();
        History flow;
        flow.type = History::FlowRate;
        flow.name = QStringLiteral("flow");
        flow.referencePoint = kavoro::DVect(-0.4, 0.2, -1.2);
        model.histories.push_back(flow);
        for (const auto type : {History::ClusterPressure, History::ClusterFlowRate}) {
            History h;
            h.type = type;
            h.name = QStringLiteral("second cluster");
            h.clusterIndex = QStringLiteral("1-1-2");
            model.histories.push_back(h);
        }
        Global g{&out};
        const char* error = g.init(&model, false, QString(), {}, false);
        EXPECT_EQ(error, nullptr);
        if (error != nullptr) return {};
        const bool scheduled = pumpingmodel::scheduleInSteps(g, model, 3e-12);
        EXPECT_TRUE(scheduled) << "the model's one borehole";
        if (!scheduled) return {};
        pumpSteps(g, 2);
        EXPECT_EQ(g.histories().container().getRecordSize(), 4) << "the time and the three histories";
        return saveModel(g, model, true);
    }

    void decompose() { mpitest::decomposeForRestore(facade, nx, ny, kSide); }

    Outcome outcomeOf(Global& g, const MPIDomainSimple* domain) {
        Outcome outcome;
        outcome.pumped = pumpingrun::outcomeOf(facade, model, g, domain);
        outcome.steps = g.stepCount();
        const voduzavavedur::HistContainer& histories = g.histories().container();
        outcome.lastHistoryRecord.assign(static_cast<std::size_t>(histories.getRecordSize()), -1.0);
        histories.getRecord(histories.getRecordCount() - 1, outcome.lastHistoryRecord.data(),
                            histories.getRecordSize());
        return outcome;
    }

    // b is this process's share of a decomposed run, or a run in one process, a the
    // one-process run.
    void expectSameRun(const Outcome& a, const Outcome& b, bool decomposed) {
        pumpingrun::expectSamePumping(a.pumped, b.pumped, decomposed);
        EXPECT_EQ(b.steps, a.steps);
        if (!decomposed || rank == 0) {
            ASSERT_EQ(b.lastHistoryRecord.size(), a.lastHistoryRecord.size());
            for (std::size_t k = 0; k < a.lastHistoryRecord.size(); ++k)
                EXPECT_TRUE(pumpingrun::agree(b.lastHistoryRecord[k], a.lastHistoryRecord[k]))
                    << "history value " << k << ": " << b.lastHistoryRecord[k] << " against " << a.lastHistoryRecord[k];
        }
    }

    int rank = 0;
    ModelData model;
    kavoro::RecordingOutput out;
};

TEST_F(PumpingRestore, RestoredOnEveryProcessPumpsAsOneProcess) {
    const std::string file = builtAndSaved();
    ASSERT_FALSE(file.empty());
    Outcome alone;
    {
        Global g{&out};
        restoreModel(g, model, file);
        pumpSteps(g, 5);
        alone = outcomeOf(g, nullptr);
    }
    pumpingrun::expectPumped(alone.pumped);

    decompose();
    Outcome split;
    {
        Global g{&out};
        restoreModel(g, model, file);
        pumpSteps(g, 5);
        split = outcomeOf(g, static_cast<const MPIDomainSimple*>(facade.MPIDomain()));
    }
    facade.deleteMpi();
    expectSameRun(alone, split, true);
}

// Saved after pumping on decomposed, the file rank 0 writes has the layout of the file one process
// writes after the same steps (the fluid values agree to rounding, not bit for bit, as the
// decomposed run does), and one process restoring it pumps on as the one-process run.
TEST_F(PumpingRestore, OneProcessRestoresTheDecomposedSave) {
    const std::string file = builtAndSaved();
    ASSERT_FALSE(file.empty());
    std::string aloneSaved;
    Outcome alone;
    {
        Global g{&out};
        restoreModel(g, model, file);
        pumpSteps(g, 2);
        aloneSaved = saveModel(g, model, true);
        pumpSteps(g, 3);
        alone = outcomeOf(g, nullptr);
    }

    decompose();
    std::string written;
    {
        Global g{&out};
        restoreModel(g, model, file);
        pumpSteps(g, 2);
        written = saveModel(g, model, rank == 0);
    }
    facade.deleteMpi();
    EXPECT_EQ(written.empty(), rank != 0) << "only rank 0 writes";
    written = mpitest::fromRankZero(written);
    EXPECT_EQ(written.size(), aloneSaved.size());

    Global g{&out};
    restoreModel(g, model, written);
    pumpSteps(g, 3);
    expectSameRun(alone, outcomeOf(g, nullptr), false);
}

}  // namespace pumpingrestore_mpi_test
