// A small block handed out to however many processes run the program, as the console program
// does it: the whole model's state file restored by every process into its box, with the ghost
// margin of the restore (twice the longest spring).  On three, five, six or seven processes the
// boxes along an axis are narrower than that margin, and on seven narrower than a spring, so
// that a process keeps ghosts and the far ends of springs in boxes beyond the adjacent ones;
// their owners must still send them.  The block is then pulled apart, and every node a process
// holds, own or ghost, must end where one process leaves it, exactly, with the same springs
// broken.

#include "../smallblock.h"
#include "../mpi/decomposedrun.h"

#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "mpi/domaincommghost.h"
#include "mpi/mpidomainsimple.h"
#include "recordingoutput.h"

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

    // Process 0's state file restored by every process into its box of the cut, and pulled.
    Outcome decomposed(const std::string& file, Cut cut, MPIDomainSimple*& domain) {
        Outcome outcome;
        domain = cut == Cut::Automatic ? new MPIDomainSimple(kSide, kSide, kSide)
                                       : new MPIDomainSimple(size, 1, 1, kSide, kSide, kSide);
        EXPECT_TRUE(domain->isValid()) << domain->getErrorText().toStdString();
        facade.setMPIDomain(domain);
        facade.setMPIDomainCommunicator(new didodave::DomainCommGhost(domain));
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

}  // namespace processcounts_mpi_test
