// Small models handed out to however many processes run the program, as the console program
// does it: the whole model's state file restored by every process into its box, with the ghost
// margin of the restore (twice the longest spring).  Cut automatically or into slabs across x,
// the boxes along an axis are narrower than that margin on three processes and more, and on
// seven and eight narrower than a spring, so that a process keeps ghosts and the far ends of
// springs in boxes beyond the adjacent ones; their owners must still send them.  A block pulled
// apart must leave every node a process holds, own or ghost, where one process leaves it,
// exactly, with the same springs broken; a pumped model must put the same fluid into the same
// joints.

#include "../mpi/decomposedrun.h"
#include "../mpi/pumpingoutcome.h"
#include "../pumpingmodel.h"
#include "../smallblock.h"

#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "mpi/domaincommghost.h"
#include "mpi/mpidomainsimple.h"
#include "recordingoutput.h"
#include "wellbore/fluidbhcontainer.h"

#include <gtest/gtest.h>
#include <mpi.h>

#include <cstdint>
#include <string>
#include <vector>

namespace processcounts_mpi_test {

using didodave::MPIDomainSimple;
using voduzavavedur::Global;
using voduzavavedur::LatticeInterface;
using voduzavavedur::ModelData;

constexpr double kSide = 2.0;
// At 25 cm the longest Voronoi spring is some 0.45 m, so the restore's ghost margin exceeds a
// third of the block.
constexpr double kResolutionCm = 25.0;

// What a pull leaves on this process: node positions and velocities by global node id, broken
// flags by global spring id (-1 for springs the process does not hold).
struct Outcome {
    std::vector<kavoro::DVect> positions;
    std::vector<kavoro::DVect> velocities;
    std::vector<bool> held;
    std::vector<int> broken;
    int steps = 0;
    double longestSpring = 0.0;
};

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

    // Holds the -x face, pulls the +x face and cycles two calls (the ghost maps are built
    // again at the second); domain null for one process.
    static void pullAndRecord(Global& g, const MPIDomainSimple* domain, std::int64_t nodeCount,
                              std::int64_t springCount, Outcome& outcome) {
        mpitest::pullAlongX(g, kSide);
        const double dt = g.values().mechanicalTimeStep;
        for (int call = 0; call < 2; ++call) {
            g.cycle(40.0 * dt, 1.0, false, true, false, false, false, false, false);
            outcome.steps += static_cast<int>(g.values().stepCount);
        }
        outcome.positions.assign(static_cast<std::size_t>(nodeCount), kavoro::DVect());
        outcome.velocities.assign(static_cast<std::size_t>(nodeCount), kavoro::DVect());
        outcome.held.assign(static_cast<std::size_t>(nodeCount), false);
        outcome.broken.assign(static_cast<std::size_t>(springCount), -1);
        const auto& nodes = g.lattice()->getNodes();
        for (std::int64_t i = 0; i < nodes.size(); ++i) {
            const auto id = static_cast<std::size_t>(domain ? domain->getNodeGlobalID(i) : i);
            ASSERT_LT(id, outcome.positions.size());
            outcome.positions[id] = nodes[i]->position();
            outcome.velocities[id] = nodes[i]->velocity();
            outcome.held[id] = true;
        }
        const auto& springs = g.lattice()->getSprings();
        for (std::int64_t i = 0; i < springs.size(); ++i) {
            const auto id = static_cast<std::size_t>(domain ? domain->getSpringGlobalID(i) : springs[i]->getId());
            ASSERT_LT(id, outcome.broken.size());
            outcome.broken[id] = springs[i]->broken() ? 1 : 0;
        }
    }

    // The block built and pulled in this process alone; file receives its state as built.
    Outcome alone(std::string& file) {
        Outcome outcome;
        Global g{&out};
        EXPECT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
        if (g.lattice() == nullptr) return outcome;
        file = mpitest::saveModel(g, model, true);
        nodeCount = g.lattice()->getNodes().size();
        springCount = 0;
        for (const voduzavavedur::SpringML* s : g.lattice()->getSprings()) {
            springCount = std::max<std::int64_t>(springCount, static_cast<std::int64_t>(s->getId()) + 1);
            const kavoro::DVect d = g.lattice()->getNodes()[s->end1()]->position() -
                                    g.lattice()->getNodes()[s->end2()]->position();
            outcome.longestSpring = std::max(outcome.longestSpring, d.mag());
        }
        pullAndRecord(g, nullptr, nodeCount, springCount, outcome);
        return outcome;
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
    Outcome decomposed(const std::string& file, Cut cut, MPIDomainSimple*& domain) {
        Outcome outcome;
        domain = cutFor(cut);
        Global g{&out};
        mpitest::restoreModel(g, model, mpitest::fromRankZero(file));
        if (g.lattice() == nullptr) return outcome;
        pullAndRecord(g, domain, nodeCount, springCount, outcome);
        return outcome;
    }

    int size = 0, threads = 0;
    std::int64_t nodeCount = 0, springCount = 0;
    QtMessageHandler previous = nullptr;
    ModelData model;
    kavoro::RecordingOutput out;
    LatticeInterface& facade = mpitest::worldFacade();
};

TEST_F(ProcessCounts, PulledBlockOnAnyProcessCountMatchesOneProcess) {
    std::string file;
    const Outcome one = alone(file);
    ASSERT_FALSE(HasFatalFailure());
    int brokenAlone = 0;
    for (int b : one.broken) brokenAlone += b == 1 ? 1 : 0;
    ASSERT_GE(brokenAlone, 5) << "the pull must break springs for the comparison to mean anything";

    for (const Cut cut : {Cut::Automatic, Cut::AcrossX}) {
        SCOPED_TRACE(cut == Cut::Automatic ? "automatic cut" : "slabs across x");
        MPIDomainSimple* domain = nullptr;
        const Outcome many = decomposed(file, cut, domain);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(many.steps, one.steps);
        ASSERT_EQ(many.positions.size(), one.positions.size());

        // The narrowest box against the reach of the restored model, for the record.
        const double margin = 2.0 * one.longestSpring;
        if (domain->getRank() == 0)
            std::printf("%d processes, %s: boxes %d x %d x %d, narrowest %.3f m, ghost margin %.3f m, longest spring "
                        "%.3f m\n",
                        size, cut == Cut::Automatic ? "automatic" : "across x", domain->boxCounts().x(),
                        domain->boxCounts().y(), domain->boxCounts().z(), domain->getMinBoxEdge(), margin,
                        one.longestSpring);

        int mismatched = 0, held = 0;
        for (std::size_t i = 0; i < one.positions.size(); ++i) {
            if (!many.held[i]) continue;
            ++held;
            if (!(many.positions[i] == one.positions[i]) || !(many.velocities[i] == one.velocities[i])) ++mismatched;
        }
        EXPECT_EQ(mismatched, 0) << "of " << held << " nodes held here";
        int wrong = 0;
        for (std::size_t i = 0; i < one.broken.size(); ++i)
            if (many.broken[i] >= 0 && many.broken[i] != one.broken[i]) ++wrong;
        EXPECT_EQ(wrong, 0) << "springs broken otherwise than in one process";

        // Every spring of the block is held by some process.
        std::vector<int> mine(one.broken.size()), somewhere(one.broken.size());
        for (std::size_t i = 0; i < mine.size(); ++i) mine[i] = many.broken[i] >= 0 ? 1 : 0;
        ASSERT_EQ(MPI_Allreduce(mine.data(), somewhere.data(), int(mine.size()), MPI_INT, MPI_MAX, MPI_COMM_WORLD),
                  MPI_SUCCESS);
        int orphans = 0;
        for (std::size_t i = 0; i < one.broken.size(); ++i)
            if (one.broken[i] >= 0 && somewhere[i] == 0) ++orphans;
        EXPECT_EQ(orphans, 0) << "springs no process holds";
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
        voduzavavedur::FluidBHContainer* container = g.getFBoreholeContainer();
        ASSERT_TRUE(container != nullptr && container->getBoreholeCount() == 1);
        const double dtm = g.values().mechanicalTimeStep;
        g.setFluidMaxTimestep(dtm);
        pumping.boreholes[0].injectionRates = {pumpingmodel::row(0.0, 10.0 * dtm, 1e-12, 2e-12, "Stage 1"),
                                               pumpingmodel::row(10.0 * dtm, 35.0 * dtm, 3e-12, 1e-12, "Stage 2")};
        voduzavavedur::FluidBHNode* head = container->boreholes()[0]->head();
        head->schedule->clear();
        for (const auto& r : pumping.boreholes[0].injectionRates) head->schedule->append(r);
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

}  // namespace processcounts_mpi_test
