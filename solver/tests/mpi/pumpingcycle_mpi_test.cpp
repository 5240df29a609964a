// A borehole with perforation clusters pumped through a schedule, run decomposed over the
// processes against the same model in one process: every cluster keeps its joints on the
// processes that own them, counts them over all processes, and the same fluid goes into the
// same joints.  The clusters' fracture planes lie inside one box, on the face between two
// boxes (x = -1) and, with four processes, are cut along the borehole (y = 0).

#include "../pumpingmodel.h"

#include "decomposedrun.h"
#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "modeldata/modeldata.h"
#include "mpi/mpidomainsimple.h"
#include "pumpingoutcome.h"
#include "recordingoutput.h"
#include "debugcapture.h"
#include "wellbore/fluidbhcontainer.h"

#include <gtest/gtest.h>
#include <mpi.h>

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace pumpingcycle_mpi_test {

using didodave::MPIDomainSimple;
using pumpingrun::Outcome;
using voduzavavedur::Global;
using voduzavavedur::LatticeInterface;
using voduzavavedur::ModelData;

constexpr double kSide = 2.0;  // the block of the pumping model

// Builds the pumping model, sets its schedule in mechanical steps (stage 1 for 10, stage 2
// for 25), decomposes it over nx x ny x 1 boxes when asked and cycles the 35 steps.  A sub-step
// factor above 1 lets every fluid step run several sub-steps; subSteps, when given, receives
// the most sub-steps a step ran.
Outcome pump(LatticeInterface& facade, ModelData& model, int nx, int ny, double subStepFactor = 1.0,
             int* subSteps = nullptr) {
    kavoro::RecordingOutput out;
    Global g{&out};
    pumpingmodel::describe(model);
    model.substepFactor = subStepFactor;
    EXPECT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
    voduzavavedur::FluidBHContainer* container = g.getFBoreholeContainer();
    EXPECT_NE(container, nullptr);
    if (container == nullptr || container->getBoreholeCount() != 1) return {};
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
    for (int call = 0; call < 7; ++call) {
        g.cycle(5.0 * dtm, 1.0, false, true, false, true, false, false, false);
        if (subSteps != nullptr) *subSteps = std::max(*subSteps, g.values().fluidSubSteps);
    }
    return pumpingrun::outcomeOf(facade, model, g, domain);
}

class PumpingCycle : public mpitest::DecomposedRun {};

// Every cluster keeps its joints on the processes that own them and counts them over all
// processes; the closed cluster (stage 1 at the end) keeps the pressure of its last open
// step; the same fluid goes into the same joints and borehole nodes.
TEST_F(PumpingCycle, ClustersPumpTheSameFluidAsOneProcess) {
    ModelData alone, split;
    const Outcome one = pump(facade, alone, 1, 1);
    const Outcome many = pump(facade, split, nx, ny);
    facade.deleteMpi();
    pumpingrun::expectPumped(one);
    pumpingrun::expectSamePumping(one, many, true);
}

// The timing report of a decomposed cycling gives the time the link replay spent in its
// trial passes and in the exchanges of their changes on lines of their own, with the largest
// over the processes: every decomposed step with clusters runs at least one trial pass and
// one exchange.
TEST_F(PumpingCycle, TimingReportGivesTheLinkTrialPassesAndExchanges) {
    ModelData split;
    QStringList lines;
    {
        kavoro::DebugCapture capture;
        pump(facade, split, nx, ny);
        lines = kavoro::DebugCapture::lines();
    }
    facade.deleteMpi();
    // Only rank 0 writes the report's totals; each cycle call writes a report of its own.
    int rank = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    if (rank != 0) return;
    const auto secondsOn = [&lines](const char* label) {
        std::vector<double> seconds;
        const QRegularExpression number(QStringLiteral("=[\\s\"]*([0-9.eE+-]+)"));
        for (const QString& line : lines)
            if (line.contains(QLatin1String(label))) {
                const QRegularExpressionMatch m = number.match(line, line.indexOf(QLatin1String(label)));
                seconds.push_back(m.hasMatch() ? m.captured(1).toDouble() : -1.0);
            }
        return seconds;
    };
    for (const char* label : {" Cluster link trial passes =", " Cluster link exchanges =",
                              "Maximum cluster link trial passes time", "Maximum cluster link exchange time"}) {
        SCOPED_TRACE(label);
        const std::vector<double> seconds = secondsOn(label);
        ASSERT_EQ(seconds.size(), 7u) << "one line a cycle call";
        for (double s : seconds) {
            EXPECT_GT(s, 0.0);
            EXPECT_LT(s, 60.0);
        }
    }
}

}  // namespace pumpingcycle_mpi_test

namespace pumpingcycle_mpi_test {

// Several fluid sub-steps per step: the wellbore hands each sub-step's rates to the joints the
// process owns, and the ghost copies of those joints, which the next sub-step's pressure pass
// computes like own joints, must use the same rates, not those of the sub-step before.
TEST_F(PumpingCycle, GhostsPumpTheRatesOfTheSameSubStep) {
    ModelData alone, split;
    int subSteps = 0;
    const Outcome one = pump(facade, alone, 1, 1, 8.0, &subSteps);
    const Outcome many = pump(facade, split, nx, ny, 8.0);
    facade.deleteMpi();
    ASSERT_GT(subSteps, 1) << "the steps ran several sub-steps";
    // Each step covers its sub-steps' time, so that the run may go past the schedule's end:
    // what counts is that it pumped.
    ASSERT_GT(one.fluidVolume.toDouble(), 0.0);
    for (const pumpingrun::ClusterState& c : one.clusters) ASSERT_GT(c.pressure, 0.0);
    pumpingrun::expectSamePumping(one, many, true);
}

}  // namespace pumpingcycle_mpi_test
