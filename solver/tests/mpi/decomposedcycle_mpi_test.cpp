// One model run decomposed over the processes against the same model in one process: a small
// block pulled apart must break the same springs and leave every node where one process leaves
// it, exactly, since every node sums its springs' forces in the order of their global ids and
// ghosts take their owners' sums.

#include "../smallblock.h"

#include "decomposedrun.h"
#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "lattice/springforcegather.h"
#include "modeldata/modeldata.h"
#include "mpi/mpidomainsimple.h"
#include "recordingoutput.h"

#include <gtest/gtest.h>
#include <mpi.h>

#include <cstdint>
#include <string>
#include <vector>

namespace decomposedcycle_mpi_test {

using didodave::MPIDomainSimple;
using voduzavavedur::Global;
using voduzavavedur::LatticeInterface;
using voduzavavedur::ModelData;

constexpr double kSide = 4.0;

// What a run leaves: node positions and velocities by global node id and broken flags and
// the stiffness and strength multipliers by global spring id.
struct Outcome {
    std::vector<kavoro::DVect> positions;
    std::vector<kavoro::DVect> velocities;
    std::vector<int> broken;
    std::vector<double> stiffnessFactors;
    std::vector<double> strengthFactors;
    std::vector<bool> held;  // decomposed: which nodes this rank holds
    int steps = 0;
};

// Builds the block, decomposes it over nx x ny x 1 boxes when asked, holds its -x face and
// pulls its +x face apart over two cycles (the ghost maps are rebuilt at the second).  With a
// boxLength, the block is decomposed automatically inside a model box that long along x (and
// as wide and high as the block), whose faces then follow the springs.
// With variability, the rock's stiffness and strength vary from spring to spring.
Outcome pullBlock(LatticeInterface& facade, double latencyRadius, int nx, int ny, double boxLength = 0.0,
                  bool variability = false) {
    ModelData model;
    smallblock::describe(model, kSide, 50.0, true);
    model.springFailureLatencyRadiusMultiplier = latencyRadius;
    if (variability) {
        voduzavavedur::RockProperty& rock = model.rockProperties[model.material];
        rock.youngsModulusSpatialStdDev = 0.2 * rock.youngsModulus;
        rock.tensileStrengthSpatialStdDev = 0.2 * rock.tensileStrength;
    }
    kavoro::RecordingOutput out;
    Outcome outcome;
    {
        Global g{&out};
        const char* error = g.init(&model, false, QString(), {}, false);
        EXPECT_EQ(error, nullptr);
        if (error != nullptr) return outcome;
        const double dt = g.values().mechanicalTimeStep;
        const std::int64_t nodeCount = g.lattice()->getNodes().size();
        std::int64_t springCount = 0;
        for (const voduzavavedur::SpringML* s : g.lattice()->getSprings())
            springCount = std::max<std::int64_t>(springCount, static_cast<std::int64_t>(s->getId()) + 1);

        MPIDomainSimple* domain = nullptr;
        if (boxLength > 0.0) {
            domain = new MPIDomainSimple(boxLength, kSide, kSide);
            EXPECT_TRUE(domain->isAutomatic());
            facade.setMPIDomain(domain);
            facade.setMPIDomainCommunicator(new didodave::DomainCommGhost(domain));
            didodave::decomposeBuiltModel(*domain, g, didodave::ShrinkMargins{0.0, false, 0.0});
        } else if (nx * ny > 1) {
            domain = mpitest::decomposeCube(facade, g, nx, ny, kSide, didodave::ShrinkMargins{0.0, false, 0.0});
        }

        mpitest::pullAlongX(g, kSide);
        for (int call = 0; call < 2; ++call) {
            g.cycle(55.0 * dt, 1.0, false, true, false, false, false, false, false);
            outcome.steps += static_cast<int>(g.values().stepCount);
        }

        outcome.positions.assign(static_cast<std::size_t>(nodeCount), kavoro::DVect());
        outcome.velocities.assign(static_cast<std::size_t>(nodeCount), kavoro::DVect());
        outcome.held.assign(static_cast<std::size_t>(nodeCount), false);
        outcome.broken.assign(static_cast<std::size_t>(springCount), -1);
        outcome.stiffnessFactors.assign(static_cast<std::size_t>(springCount), -1.0);
        outcome.strengthFactors.assign(static_cast<std::size_t>(springCount), -1.0);
        const auto& nodes = g.lattice()->getNodes();
        for (std::int64_t i = 0; i < nodes.size(); ++i) {
            const qint64 id = domain ? domain->getNodeGlobalID(i) : i;
            outcome.positions[static_cast<std::size_t>(id)] = nodes[i]->position();
            outcome.velocities[static_cast<std::size_t>(id)] = nodes[i]->velocity();
            outcome.held[static_cast<std::size_t>(id)] = true;
        }
        const auto& springs = g.lattice()->getSprings();
        for (std::int64_t i = 0; i < springs.size(); ++i) {
            const qint64 id = domain ? domain->getSpringGlobalID(i) : static_cast<qint64>(springs[i]->getId());
            outcome.broken[static_cast<std::size_t>(id)] = springs[i]->broken() ? 1 : 0;
            outcome.stiffnessFactors[static_cast<std::size_t>(id)] = springs[i]->youngsModulusFactor();
            outcome.strengthFactors[static_cast<std::size_t>(id)] = springs[i]->tensileStrengthFactor();
        }
    }
    facade.deleteMpi();
    return outcome;
}

// The pull broke springs, and every node and spring a rank holds, own or ghost, is where, as
// fast and as one process has it.
void expectAsOneProcess(const Outcome& alone, const Outcome& split) {
    ASSERT_EQ(split.steps, alone.steps);
    ASSERT_EQ(split.positions.size(), alone.positions.size());
    ASSERT_EQ(split.broken.size(), alone.broken.size());
    int brokenAlone = 0;
    for (int b : alone.broken) brokenAlone += b == 1 ? 1 : 0;
    EXPECT_GE(brokenAlone, 5) << "the pull must break springs for the comparison to mean anything";
    int mismatched = 0, moving = 0;
    for (std::size_t i = 0; i < alone.positions.size(); ++i) {
        if (!split.held[i]) continue;
        if (!(split.positions[i] == alone.positions[i])) ++mismatched;
        // The velocities follow every node's force sums of every step.
        if (!(split.velocities[i] == alone.velocities[i])) ++mismatched;
        if (alone.velocities[i].mag() > 0.0) ++moving;
    }
    EXPECT_EQ(mismatched, 0);
    EXPECT_GT(moving, 0);
    int wrong = 0, factors = 0;
    for (std::size_t i = 0; i < alone.broken.size(); ++i) {
        if (split.broken[i] < 0) continue;
        if (split.broken[i] != alone.broken[i]) ++wrong;
        if (split.stiffnessFactors[i] != alone.stiffnessFactors[i] || split.strengthFactors[i] != alone.strengthFactors[i])
            ++factors;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(factors, 0) << "springs whose multipliers differ from one process's";
}

class DecomposedCycle : public mpitest::DecomposedRun {};

TEST_F(DecomposedCycle, PulledBlockMatchesOneProcess) {
    // Without and with the latency rule: the decomposed rule must measure what one process
    // measures, the distance to the recently broken springs' midpoints as they are now.  The
    // last case cuts the block by faces placed by the springs, inside a model box three
    // times its length, so that the boxes are of unequal size.
    struct Case {
        double latency;
        double boxLength;
    };
    for (const Case c : {Case{0.0, 0.0}, Case{5.0, 0.0}, Case{5.0, 3.0 * kSide}}) {
        const double latency = c.latency;
        SCOPED_TRACE("latency radius multiplier " + std::to_string(latency) + ", model box length " +
                     std::to_string(c.boxLength));
        const Outcome alone = pullBlock(facade, latency, 1, 1);
        const Outcome split = pullBlock(facade, latency, nx, ny, c.boxLength);
        expectAsOneProcess(alone, split);
        if (testing::Test::HasFatalFailure()) return;

        // Every spring is held by some rank.
        std::vector<int> heldSomewhere(split.broken.size()), mine(split.broken.size());
        for (std::size_t i = 0; i < mine.size(); ++i) mine[i] = split.broken[i] >= 0 ? 1 : 0;
        ASSERT_EQ(MPI_Allreduce(mine.data(), heldSomewhere.data(), int(mine.size()), MPI_INT, MPI_MAX, MPI_COMM_WORLD),
                  MPI_SUCCESS);
        int orphans = 0;
        for (std::size_t i = 0; i < mine.size(); ++i)
            if (alone.broken[i] >= 0 && heldSomewhere[i] == 0) ++orphans;
        EXPECT_EQ(orphans, 0);
    }
}

// Multipliers drawn spring by spring: each spring draws from its global id, so the decomposed
// run gives every spring the multipliers one process gives it.
TEST_F(DecomposedCycle, VaryingRockMatchesOneProcess) {
    const Outcome alone = pullBlock(facade, 0.0, 1, 1, 0.0, true);
    const Outcome split = pullBlock(facade, 0.0, nx, ny, 0.0, true);
    int varied = 0;
    for (double f : alone.stiffnessFactors) varied += f > 0.0 && f != 1.0 ? 1 : 0;
    EXPECT_GT(varied, 100) << "the multipliers must vary for the comparison to mean anything";
    expectAsOneProcess(alone, split);
}

// Processes of one thread each on one host share its memory, so a decomposed step writes its
// force slots past the cache where one process alone on one thread keeps them in it (every
// slot array streams here, however small): the pulled block must still end bit for bit where
// one process leaves it.
TEST_F(DecomposedCycle, OneThreadPerProcessWithSlotsPastTheCacheMatchesOneProcess) {
    using voduzavavedur::SpringForceGather;
    struct StreamingScope {
        StreamingScope() { SpringForceGather::setStreamingBytes(0); }
        ~StreamingScope() { SpringForceGather::setStreamingBytes(SpringForceGather::kDefaultStreamingBytes); }
    } streaming;
    facade.setNoThreads(1);
    const Outcome alone = pullBlock(facade, 5.0, 1, 1);
    const Outcome split = pullBlock(facade, 5.0, nx, ny);
    expectAsOneProcess(alone, split);
}

// The break-order ids the force gather sorts each node's springs by are the springs' global
// ids, the same on every process, also for a spring whose id lies past the spring list.
TEST_F(DecomposedCycle, BreakOrderIdsAreTheSpringsGlobalIds) {
    ModelData model;
    smallblock::describe(model, kSide, 50.0, true);
    kavoro::RecordingOutput out;
    Global g{&out};
    ASSERT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
    MPIDomainSimple* domain =
        mpitest::decomposeCube(facade, g, nx, ny, kSide, didodave::ShrinkMargins{0.0, false, 0.0});
    auto& springs = g.lattice()->getSprings();
    ASSERT_GT(springs.size(), 100);
    // The last spring takes an id far past the list, under a global id of its own.
    voduzavavedur::SpringML& last = *springs[springs.size() - 1];
    const qint64 farId = 10 * springs.size();
    last.setId64(farId);
    domain->setSpringGlobalID(farId, 987654321);
    const std::vector<std::int64_t> ids = g.lattice()->breakOrderIds();
    ASSERT_EQ(ids.size(), static_cast<std::size_t>(springs.size()));
    int wrong = 0;
    for (qsizetype i = 0; i + 1 < springs.size(); ++i)
        if (ids[static_cast<std::size_t>(i)] != domain->getSpringGlobalID(i)) ++wrong;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(ids.back(), 987654321);
}

}  // namespace decomposedcycle_mpi_test
