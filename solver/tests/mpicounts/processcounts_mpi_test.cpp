// Small models handed out to however many processes run the program, as the console program
// does it: the whole model's state file restored by every process into its box, with the ghost
// margin of the restore (twice the longest spring).  Cut automatically or into slabs across x,
// the boxes along an axis are narrower than that margin on three processes and more, and on
// seven and eight narrower than a spring, so that a process keeps ghosts and the far ends of
// springs in boxes beyond the adjacent ones; their owners must still send them.  A block pulled
// apart must leave every node a process holds, own or ghost, where one process leaves it,
// exactly, with the same springs broken; a pumped model must put the same fluid into the same
// joints, bit for bit.

#include "../mpi/decomposedrun.h"
#include "../mpi/pulledblock.h"
#include "../mpi/pumpingoutcome.h"
#include "../mpi/sublatticepumping.h"
#include "../pumpingmodel.h"
#include "../smallblock.h"

#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "mpi/domaincommghost.h"
#include "mpi/mpidomainsimple.h"
#include "recordingoutput.h"
#include "sublattice/sblattice.h"
#include "wellbore/clust.h"
#include "wellbore/fluidbhcontainer.h"

#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace processcounts_mpi_test {

using didodave::MPIDomainSimple;
using mpitest::PullOutcome;
using voduzavavedur::Global;
using voduzavavedur::LatticeInterface;
using voduzavavedur::ModelData;

constexpr double kSide = 2.0;
// At 25 cm the longest Voronoi spring is some 0.45 m, so the restore's ghost margin exceeds a
// third of the block.
constexpr double kResolutionCm = 25.0;

// How the block is cut: automatically, as the program does without "-doms", or into slabs
// across x, the axis of the pull.
enum class Cut { Automatic, AcrossX };

class ProcessCounts : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(MPI_Comm_size(MPI_COMM_WORLD, &size), MPI_SUCCESS);
        ASSERT_GE(size, 2) << "run under mpirun with at least two processes";
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        threads = facade.noThreads();
        facade.setNoThreads(1);
        smallblock::describe(model, kSide, kResolutionCm, true);
    }
    void TearDown() override {
        facade.deleteMpi();
        facade.setNoThreads(threads);
        qInstallMessageHandler(previous);
    }

    // The block built and pulled in this process alone; file receives its state as built.
    PullOutcome alone(std::string& file) {
        Global g{&out};
        EXPECT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
        if (g.lattice() == nullptr) return {};
        file = mpitest::saveModel(g, model, true);
        nodeCount = mpitest::wholeNodeCount(g);
        springCount = mpitest::wholeSpringCount(g);
        const auto& nodes = g.lattice()->getNodes();
        for (const voduzavavedur::SpringML* s : g.lattice()->getSprings())
            longestSpring = std::max(longestSpring, (nodes[s->end1()]->position() - nodes[s->end2()]->position()).mag());
        return mpitest::pullAndRecord(g, kSide, nullptr, nodeCount, springCount, kStepsPerCall);
    }

    // Gives the facade the decomposition of the cut, with a ghost communicator, for a model
    // about to be restored into it; the facade owns both.
    MPIDomainSimple* cutFor(Cut cut) {
        auto* domain = cut == Cut::Automatic ? new MPIDomainSimple(kSide, kSide, kSide)
                                             : new MPIDomainSimple(size, 1, 1, kSide, kSide, kSide);
        EXPECT_TRUE(domain->isValid()) << domain->getErrorText().toStdString();
        facade.setMPIDomain(domain);
        facade.setMPIDomainCommunicator(new didodave::DomainCommGhost(domain));
        return domain;
    }

    // Process 0's state file restored by every process into its box of the cut, and pulled.
    PullOutcome decomposed(const std::string& file, Cut cut, MPIDomainSimple*& domain) {
        domain = cutFor(cut);
        Global g{&out};
        mpitest::restoreModel(g, model, mpitest::fromRankZero(file));
        if (g.lattice() == nullptr) return {};
        return mpitest::pullAndRecord(g, kSide, domain, nodeCount, springCount, kStepsPerCall);
    }

    static constexpr double kStepsPerCall = 40.0;
    int size = 0, threads = 0;
    std::int64_t nodeCount = 0, springCount = 0;
    double longestSpring = 0.0;
    QtMessageHandler previous = nullptr;
    ModelData model;
    kavoro::RecordingOutput out;
    LatticeInterface& facade = mpitest::worldFacade();
};

TEST_F(ProcessCounts, PulledBlockOnAnyProcessCountMatchesOneProcess) {
    std::string file;
    const PullOutcome one = alone(file);
    ASSERT_FALSE(HasFatalFailure());
    for (const Cut cut : {Cut::Automatic, Cut::AcrossX}) {
        SCOPED_TRACE(cut == Cut::Automatic ? "automatic cut" : "slabs across x");
        MPIDomainSimple* domain = nullptr;
        const PullOutcome many = decomposed(file, cut, domain);
        ASSERT_FALSE(HasFatalFailure());
        // The narrowest box against the margin and the longest spring, for the record.
        if (domain->getRank() == 0)
            std::printf("%d processes, %s: boxes %d x %d x %d, narrowest %.3f m, ghost margin %.3f m, longest spring "
                        "%.3f m\n",
                        size, cut == Cut::Automatic ? "automatic" : "across x", domain->boxCounts().x(),
                        domain->boxCounts().y(), domain->boxCounts().z(), domain->getMinBoxEdge(),
                        2.0 * longestSpring, longestSpring);
        mpitest::expectAsOneProcess(one, many);
        mpitest::expectEverySpringHeld(one, many);
        // The steps leave the ghost springs to their owners: the pull moved their ends, yet
        // no process updated a ghost spring's force.
        int ghosts = many.ghostSprings;
        ASSERT_EQ(MPI_Allreduce(MPI_IN_PLACE, &ghosts, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD), MPI_SUCCESS);
        EXPECT_GT(ghosts, 0) << "the cut must leave ghost springs for the check to mean anything";
        EXPECT_EQ(many.ghostSpringsComputed, 0) << "ghost springs whose force a process updated";
        facade.deleteMpi();
    }
}

// The pumping model (a 2 m block crossed by three fracture planes, a borehole along x with
// three clusters and a schedule of two stages), pumped for 10 steps and saved in one process,
// then restored and pumped on for 25 steps, alone and handed out: the clusters, joints and
// wellbore of every process follow the one-process run.
TEST_F(ProcessCounts, PumpedModelOnAnyProcessCountMatchesOneProcess) {
    const auto pump = [](Global& g, int calls) {
        const double dtm = g.values().mechanicalTimeStep;
        for (int call = 0; call < calls; ++call) g.cycle(5.0 * dtm, 1.0, false, true, false, true, false, false, false);
    };
    ModelData pumping;
    pumpingmodel::describe(pumping);
    std::string file;
    {
        Global g{&out};
        ASSERT_EQ(g.init(&pumping, false, QString(), {}, false), nullptr);
        ASSERT_TRUE(pumpingmodel::scheduleInSteps(g, pumping, 3e-12)) << "the model's one borehole";
        pump(g, 2);
        file = mpitest::saveModel(g, pumping, true);
    }
    pumpingrun::Outcome one;
    {
        Global g{&out};
        mpitest::restoreModel(g, pumping, file);
        pump(g, 5);
        one = pumpingrun::outcomeOf(facade, pumping, g, nullptr);
    }
    pumpingrun::expectPumped(one);
    ASSERT_FALSE(HasFatalFailure());

    for (const Cut cut : {Cut::Automatic, Cut::AcrossX}) {
        SCOPED_TRACE(cut == Cut::Automatic ? "automatic cut" : "slabs across x");
        const MPIDomainSimple* domain = cutFor(cut);
        pumpingrun::Outcome many;
        {
            Global g{&out};
            mpitest::restoreModel(g, pumping, mpitest::fromRankZero(file));
            pump(g, 5);
            many = pumpingrun::outcomeOf(facade, pumping, g, domain);
        }
        pumpingrun::expectSamePumping(one, many, true);
        facade.deleteMpi();
    }
}

// The pumping model with a 5 cm sub-lattice of three zones along its borehole, built and pumped
// for 10 steps in one process and saved, then restored and pumped on for 25 steps, alone and
// handed out: the same zones switch on, make the same springs and break the same lattice
// springs, and the clusters take the same fluid, on every process count.
TEST_F(ProcessCounts, SubLatticeModelOnAnyProcessCountMatchesOneProcess) {
    struct MassScale {
        ~MassScale() { voduzavavedur::sbMassScale = 1.0; }
    } massScale;
    voduzavavedur::sbMassScale = 1.0;
    ModelData described;
    std::string file;
    double dtm = 0.0;
    {
        Global g{&out};
        sublatticepumping::describe(described);
        ASSERT_EQ(g.init(&described, false, QString(), {}, false), nullptr);
        ASSERT_TRUE(g.subLattice() != nullptr && g.subLattice()->active());
        sublatticepumping::schedule(g, described);
        dtm = g.values().mechanicalTimeStep;
        sublatticepumping::pumpCalls(g, dtm, 2);
        file = mpitest::saveModel(g, described, true);
    }
    const auto restoredAndPumped = [&] {
        Global g{&out};
        ModelData model;
        sublatticepumping::describe(model);
        mpitest::restoreModel(g, model, mpitest::fromRankZero(file));
        sublatticepumping::pumpCalls(g, dtm, 5);
        return sublatticepumping::outcomeOf(facade, g, model);
    };
    const sublatticepumping::Outcome one = restoredAndPumped();
    ASSERT_FALSE(one.activeZones.empty()) << "the clusters switched zones on";
    ASSERT_GT(one.subLatticeSprings, 0);
    ASSERT_FALSE(one.brokenLattice.empty()) << "the second stage breaks lattice springs";

    for (const Cut cut : {Cut::Automatic, Cut::AcrossX}) {
        SCOPED_TRACE(cut == Cut::Automatic ? "automatic cut" : "slabs across x");
        cutFor(cut);
        const sublatticepumping::Outcome many = restoredAndPumped();
        sublatticepumping::expectSameRun(one, many);
        facade.deleteMpi();
    }
}

// The fluid state a pumping run leaves, merged over the processes of a decomposed run: every
// joint by the id of its position, as its owner holds it, and what every process holds alike.
struct FluidState {
    static constexpr std::size_t kValues = 6;
    unsigned long steps = 0;
    double time = 0.0;
    double fluidTimeStep = 0.0;
    std::vector<double> clusterPressures;
    // per cluster: mean, first mean and largest mean aperture, connected area and volume
    std::vector<std::array<double, 5>> clusterValues;
    std::vector<double> nodeOutflow;  // m3/s, per borehole node
    // pressure, aperture, volume, saturation, injection rate and owed volume
    std::map<std::int64_t, std::array<double, kValues>> joints;
    std::vector<std::int64_t> brokenSprings;  // position ids
};

FluidState fluidStateOf(LatticeInterface& facade, ModelData& model, Global& g) {
    FluidState state;
    const auto* domain = static_cast<const MPIDomainSimple*>(facade.MPIDomain());
    const bool decomposed = domain != nullptr;
    state.steps = g.stepCount();
    state.time = g.values().simulationTime;
    state.fluidTimeStep = g.fluidNetwork()->fTimeStep();
    for (const auto& cluster : g.lattice()->ownedClusters()) {
        state.clusterPressures.push_back(cluster->pressure);
        state.clusterValues.push_back({cluster->averageAperture, cluster->averageAperture0, cluster->maxAverageAperture,
                                       cluster->area, cluster->volume});
    }
    voduzavavedur::FluidBHContainer* container = g.getFBoreholeContainer();
    if (container != nullptr && container->getBoreholeCount() == 1)
        for (const voduzavavedur::FluidBHNode* n = container->boreholes()[0]->head()->next; n != nullptr; n = n->next)
            state.nodeOutflow.push_back(n->outflow);
    const auto idOf = [&](const kavoro::DVect& p) { return facade.generateGlobalIDBasedOnPos(&model, p); };
    struct Row {
        std::int64_t id;
        std::array<double, FluidState::kValues> values;
    };
    std::vector<Row> mine;
    for (const voduzavavedur::FJoint* j : g.fluidNetwork()->fjoints())
        if (!decomposed || domain->isIn(j, nullptr, nullptr) == 1)
            mine.push_back({idOf(j->position),
                            {j->pressure, j->aperture, j->volume, j->saturation, j->injectionRate, j->owedVolume}});
    std::vector<Row> all = mine;
    if (decomposed) {
        const int bytes = static_cast<int>(mine.size() * sizeof(Row));
        std::vector<int> counts(static_cast<std::size_t>(domain->getSize())), offsets(counts.size());
        EXPECT_EQ(MPI_Allgather(&bytes, 1, MPI_INT, counts.data(), 1, MPI_INT, MPI_COMM_WORLD), MPI_SUCCESS);
        int total = 0;
        for (std::size_t r = 0; r < counts.size(); ++r) {
            offsets[r] = total;
            total += counts[r];
        }
        all.resize(static_cast<std::size_t>(total) / sizeof(Row));
        EXPECT_EQ(MPI_Allgatherv(mine.data(), bytes, MPI_BYTE, all.data(), counts.data(), offsets.data(), MPI_BYTE,
                                 MPI_COMM_WORLD),
                  MPI_SUCCESS);
    }
    for (const Row& row : all)
        EXPECT_TRUE(state.joints.emplace(row.id, row.values).second) << "joint " << row.id << " has one owner";
    std::vector<std::int64_t> broken;
    const voduzavavedur::NodeArray& nodes = g.lattice()->getNodes();
    for (const voduzavavedur::SpringML* spring : g.lattice()->getSprings())
        if (spring->isBroken())
            broken.push_back(idOf((nodes[spring->end1()]->position() + nodes[spring->end2()]->position()) / 2.0));
    state.brokenSprings = sublatticepumping::merged(broken, decomposed);
    return state;
}

// Bit for bit, every value.
void expectSameFluid(const FluidState& one, const FluidState& many) {
    EXPECT_EQ(many.steps, one.steps);
    EXPECT_EQ(many.time, one.time);
    EXPECT_EQ(many.fluidTimeStep, one.fluidTimeStep);
    EXPECT_EQ(many.clusterPressures, one.clusterPressures);
    EXPECT_EQ(many.clusterValues, one.clusterValues);
    EXPECT_EQ(many.nodeOutflow, one.nodeOutflow);
    EXPECT_EQ(many.brokenSprings, one.brokenSprings);
    ASSERT_EQ(many.joints.size(), one.joints.size());
    static const char* names[FluidState::kValues] = {"pressure", "aperture", "volume", "saturation",
                                                     "injection rate", "owed volume"};
    int differing = 0;
    for (const auto& [id, values] : one.joints) {
        const auto it = many.joints.find(id);
        ASSERT_NE(it, many.joints.end()) << "joint " << id;
        for (std::size_t k = 0; k < FluidState::kValues; ++k)
            if (it->second[k] != values[k] && ++differing <= 3)
                ADD_FAILURE() << "joint " << id << ": " << names[k] << " " << it->second[k] << " against "
                              << values[k];
    }
    EXPECT_EQ(differing, 0);
}

// The clusters' mean apertures after every fluid joint takes an aperture by its position: a
// joint of even position id 1 mm, the others a part in 2^54 of that, so a process's share of a
// cluster's sum, rounded to a double, keeps or loses small terms by what else it holds.  The
// means must not depend on how the processes share the joints.
std::vector<double> meanAperturesOfLaidOutJoints(LatticeInterface& facade, ModelData& model, Global& g) {
    for (voduzavavedur::FJoint* j : g.fluidNetwork()->fjoints()) {
        const std::int64_t id = facade.generateGlobalIDBasedOnPos(&model, j->position);
        j->aperture = id % 2 == 0 ? 1e-3 : 1e-3 * 0x1p-54;
    }
    std::vector<voduzavavedur::Clust*> clusters;
    for (const auto& cluster : g.lattice()->ownedClusters()) clusters.push_back(cluster.get());
    Global::averageClusterApertures(*g.fluidNetwork(), clusters);
    std::vector<double> means;
    for (const voduzavavedur::Clust* cluster : clusters) means.push_back(cluster->averageAperture);
    return means;
}

// The pumping model with a second stage that breaks springs at the clusters' fracture planes:
// the new cracks are piped to the joints around them, on both sides of the box faces, and the
// wellbore shares its rate among the clusters by their pressures, which each process sums from
// its own joints.  As in the console program, one process pumps on the model it built, and
// several take their boxes of its state file: every joint holds the same fluid, bit for bit.
TEST_F(ProcessCounts, CrackingPumpedModelOnAnyProcessCountHasTheFluidOfOneProcess) {
    // 50 steps of the second stage, which break some 30 springs.
    constexpr int calls = 10;
    const auto pump = [](Global& g, double dtm, int calls) {
        for (int call = 0; call < calls; ++call) g.cycle(5.0 * dtm, 1.0, false, true, false, true, false, false, false);
    };
    ModelData pumping;
    pumpingmodel::describe(pumping);
    std::string file;
    FluidState one;
    std::vector<double> oneMeans;
    double dtm = 0.0;
    {
        Global g{&out};
        ASSERT_EQ(g.init(&pumping, false, QString(), {}, false), nullptr);
        ASSERT_TRUE(pumpingmodel::scheduleInSteps(g, pumping, 1e-9)) << "the model's one borehole";
        dtm = g.values().mechanicalTimeStep;
        pump(g, dtm, 2);
        file = mpitest::saveModel(g, pumping, true);
        pump(g, dtm, calls);
        one = fluidStateOf(facade, pumping, g);
        oneMeans = meanAperturesOfLaidOutJoints(facade, pumping, g);
    }
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(one.brokenSprings.empty()) << "the second stage breaks springs";
    ASSERT_FALSE(oneMeans.empty());
    for (const double mean : oneMeans) ASSERT_GT(mean, 0.0) << "every cluster has joints to average";

    for (const Cut cut : {Cut::Automatic, Cut::AcrossX}) {
        SCOPED_TRACE(cut == Cut::Automatic ? "automatic cut" : "slabs across x");
        cutFor(cut);
        Global g{&out};
        mpitest::restoreModel(g, pumping, mpitest::fromRankZero(file));
        pump(g, dtm, calls);
        expectSameFluid(one, fluidStateOf(facade, pumping, g));
        EXPECT_EQ(meanAperturesOfLaidOutJoints(facade, pumping, g), oneMeans);
        facade.deleteMpi();
    }
}

}  // namespace processcounts_mpi_test
