// One model run decomposed over the processes against the same model in one process: a small
// block pulled apart must break the same springs and leave every node where one process leaves
// it, exactly, since every node sums its springs' forces in the order of their global ids and
// ghosts take their owners' sums.

#include "../smallblock.h"

#include "decomposedrun.h"
#include "pulledblock.h"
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
using mpitest::expectAsOneProcess;
using mpitest::PullOutcome;
using voduzavavedur::Global;
using voduzavavedur::LatticeInterface;
using voduzavavedur::ModelData;

constexpr double kSide = 4.0;

// Builds the block, decomposes it over nx x ny x 1 boxes when asked, holds its -x face and
// pulls its +x face apart over two cycles (the ghost maps are rebuilt at the second).  With a
// boxLength, the block is decomposed automatically inside a model box that long along x (and
// as wide and high as the block), whose faces then follow the springs.
// With variability, the rock's stiffness and strength vary from spring to spring.
PullOutcome pullBlock(LatticeInterface& facade, double latencyRadius, int nx, int ny, double boxLength = 0.0,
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
    PullOutcome outcome;
    {
        Global g{&out};
        const char* error = g.init(&model, false, QString(), {}, false);
        EXPECT_EQ(error, nullptr);
        if (error != nullptr) return outcome;
        const std::int64_t nodeCount = mpitest::wholeNodeCount(g);
        const std::int64_t springCount = mpitest::wholeSpringCount(g);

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
        outcome = mpitest::pullAndRecord(g, kSide, domain, nodeCount, springCount, 55.0);
    }
    facade.deleteMpi();
    return outcome;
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
        const PullOutcome alone = pullBlock(facade, latency, 1, 1);
        const PullOutcome split = pullBlock(facade, latency, nx, ny, c.boxLength);
        expectAsOneProcess(alone, split);
        if (testing::Test::HasFatalFailure()) return;

        mpitest::expectEverySpringHeld(alone, split);
    }
}

// Multipliers drawn spring by spring: each spring draws from its global id, so the decomposed
// run gives every spring the multipliers one process gives it.
TEST_F(DecomposedCycle, VaryingRockMatchesOneProcess) {
    const PullOutcome alone = pullBlock(facade, 0.0, 1, 1, 0.0, true);
    const PullOutcome split = pullBlock(facade, 0.0, nx, ny, 0.0, true);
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
    const PullOutcome alone = pullBlock(facade, 5.0, 1, 1);
    const PullOutcome split = pullBlock(facade, 5.0, nx, ny);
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
