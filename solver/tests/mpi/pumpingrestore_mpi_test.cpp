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

using didodave::MPIDomainSimple;
using voduzavavedur::Archive;
using voduzavavedur::FJoint;
using voduzavavedur::Global;
using voduzavavedur::IFJoint;
using voduzavavedur::ModelData;

namespace {

constexpr double kSide = 2.0;

struct JointState {
    double pressure = 0.0;
    double injectionRate = 0.0;
    double aperture = 0.0;
};

struct ClusterState {
    int insideHere = 0;
    std::int32_t globalCount = 0;
    double pressure = 0.0;
    std::map<std::int64_t, JointState> joints;  // by position id
};

struct Outcome {
    std::vector<ClusterState> clusters;
    std::vector<double> nodeOutflow;
    double fluidVolume = 0.0;  // in the joints this process owns
    int ghostInsideJoints = 0;
    unsigned long steps = 0;
    std::vector<double> lastHistoryRecord;  // merged on rank 0 under a decomposition
};

std::string save(Global& g, ModelData& model, bool writer) {
    std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
    Archive ar(stream, true, writer);
    g.archive(&model, ar);
    return stream.str();
}

void restore(Global& g, ModelData& model, const std::string& bytes) {
    std::stringstream stream(bytes, std::ios::in | std::ios::out | std::ios::binary);
    Archive ar(stream, false);
    g.archive(&model, ar);
}

void pumpSteps(Global& g, int calls) {
    const double dtm = g.values().mechanicalTimeStep;
    for (int call = 0; call < calls; ++call) g.cycle(5.0 * dtm, 1.0, false, true, false, true, false, false, false);
}

bool agree(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b)) + 1e-300; }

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
        voduzavavedur::FluidBHContainer* container = g.getFBoreholeContainer();
        EXPECT_NE(container, nullptr);
        if (container == nullptr || container->getBoreholeCount() != 1) return {};
        const double dtm = g.values().mechanicalTimeStep;
        g.setFluidMaxTimestep(dtm);
        const std::vector<voduzavavedur::InjectionRate> rows{
            pumpingmodel::row(0.0, 10.0 * dtm, 1e-12, 2e-12, "Stage 1"),
            pumpingmodel::row(10.0 * dtm, 35.0 * dtm, 3e-12, 1e-12, "Stage 2")};
        model.boreholes[0].injectionRates = rows;
        voduzavavedur::FluidBHNode* head = container->boreholes()[0]->head();
        head->schedule->clear();
        for (const auto& r : rows) head->schedule->append(r);
        pumpSteps(g, 2);
        EXPECT_EQ(g.histories().container().getRecordSize(), 4) << "the time and the three histories";
        return save(g, model, true);
    }

    void decompose() {
        auto* domain = new MPIDomainSimple(nx, ny, 1, kSide, kSide, kSide);
        ASSERT_TRUE(domain->isValid());
        facade.setMPIDomain(domain);
        facade.setMPIDomainCommunicator(new didodave::DomainCommGhost(domain));
    }

    Outcome outcomeOf(Global& g, const MPIDomainSimple* domain) {
        Outcome outcome;
        for (const auto& cluster : g.lattice()->ownedClusters()) {
            ClusterState state;
            state.globalCount = cluster->globalFJointCount();
            state.pressure = cluster->pressure;
            for (IFJoint* joint : cluster->getFJointsInside()) {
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
                outcome.fluidVolume += j->volume * j->saturation;
        outcome.steps = g.stepCount();
        const voduzavavedur::HistContainer& histories = g.histories().container();
        outcome.lastHistoryRecord.assign(static_cast<std::size_t>(histories.getRecordSize()), -1.0);
        histories.getRecord(histories.getRecordCount() - 1, outcome.lastHistoryRecord.data(),
                            histories.getRecordSize());
        return outcome;
    }

    // b is this process's share of a decomposed run, a the one-process run.
    void expectSameRun(const Outcome& a, const Outcome& b, bool decomposed) {
        ASSERT_EQ(a.clusters.size(), 3u);
        ASSERT_EQ(b.clusters.size(), a.clusters.size()) << "every process keeps every cluster";
        EXPECT_EQ(b.steps, a.steps);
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
            EXPECT_TRUE(agree(many.pressure, one.pressure)) << many.pressure << " against " << one.pressure;
            int differing = 0, missing = 0;
            for (const auto& [id, state] : many.joints) {
                const auto it = one.joints.find(id);
                if (it == one.joints.end()) {
                    ++missing;
                    continue;
                }
                if (!agree(state.pressure, it->second.pressure) ||
                    !agree(state.injectionRate, it->second.injectionRate) ||
                    !agree(state.aperture, it->second.aperture))
                    ++differing;
            }
            EXPECT_EQ(missing, 0);
            EXPECT_EQ(differing, 0);
        }
        ASSERT_EQ(b.nodeOutflow.size(), a.nodeOutflow.size());
        for (std::size_t n = 0; n < a.nodeOutflow.size(); ++n)
            EXPECT_TRUE(agree(b.nodeOutflow[n], a.nodeOutflow[n])) << "node " << n;
        double volume = b.fluidVolume;
        if (decomposed) {
            ASSERT_EQ(MPI_Allreduce(&b.fluidVolume, &volume, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD), MPI_SUCCESS);
        }
        EXPECT_TRUE(agree(volume, a.fluidVolume)) << volume << " against " << a.fluidVolume;
        if (!decomposed || rank == 0) {
            ASSERT_EQ(b.lastHistoryRecord.size(), a.lastHistoryRecord.size());
            for (std::size_t k = 0; k < a.lastHistoryRecord.size(); ++k)
                EXPECT_TRUE(agree(b.lastHistoryRecord[k], a.lastHistoryRecord[k]))
                    << "history value " << k << ": " << b.lastHistoryRecord[k] << " against " << a.lastHistoryRecord[k];
        }
    }

    // The run is not empty: stage 2's clusters take fluid, the joints hold pressure and fluid.
    static void expectPumped(const Outcome& a) {
        ASSERT_EQ(a.clusters.size(), 3u);
        for (std::size_t c = 1; c < 3; ++c) {
            double rate = 0.0;
            for (const auto& [id, state] : a.clusters[c].joints) rate += std::fabs(state.injectionRate);
            EXPECT_GT(rate, 0.0) << "cluster " << c;
        }
        EXPECT_GT(a.clusters[0].pressure, 0.0);
        EXPECT_GT(a.fluidVolume, 0.0);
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
        restore(g, model, file);
        pumpSteps(g, 5);
        alone = outcomeOf(g, nullptr);
    }
    expectPumped(alone);

    decompose();
    Outcome split;
    {
        Global g{&out};
        restore(g, model, file);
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
        restore(g, model, file);
        pumpSteps(g, 2);
        aloneSaved = save(g, model, true);
        pumpSteps(g, 3);
        alone = outcomeOf(g, nullptr);
    }

    decompose();
    std::string written;
    {
        Global g{&out};
        restore(g, model, file);
        pumpSteps(g, 2);
        written = save(g, model, rank == 0);
    }
    facade.deleteMpi();
    EXPECT_EQ(written.empty(), rank != 0) << "only rank 0 writes";
    long long length = static_cast<long long>(written.size());
    ASSERT_EQ(MPI_Bcast(&length, 1, MPI_LONG_LONG_INT, 0, MPI_COMM_WORLD), MPI_SUCCESS);
    written.resize(static_cast<std::size_t>(length));
    ASSERT_EQ(MPI_Bcast(written.data(), static_cast<int>(length), MPI_CHAR, 0, MPI_COMM_WORLD), MPI_SUCCESS);
    EXPECT_EQ(written.size(), aloneSaved.size());

    Global g{&out};
    restore(g, model, written);
    pumpSteps(g, 3);
    expectSameRun(alone, outcomeOf(g, nullptr), false);
}

} // namespace
