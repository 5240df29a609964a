#pragma once
// What the tests share that pull a cube model apart decomposed over the processes and in one
// process: what a pull leaves on a process and its comparison with one process.  Every node
// sums its springs' forces in the order of their global ids and ghosts take their owners'
// sums, so a decomposed pull must leave every node it holds exactly where one process does.

#include "decomposedrun.h"

#include "driver/global.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "mpi/mpidomainsimple.h"

#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

namespace mpitest {

// What a pull leaves on a process: node positions and velocities by global node id, broken
// flags and the stiffness and strength multipliers by global spring id (-1 for the springs
// the process does not hold).
struct PullOutcome {
    std::vector<kavoro::DVect> positions;
    std::vector<kavoro::DVect> velocities;
    std::vector<int> broken;
    std::vector<double> stiffnessFactors;
    std::vector<double> strengthFactors;
    std::vector<bool> held;  // decomposed: which nodes this process holds
    int steps = 0;
    // Decomposed: the ghost springs without a joint or flat joint that were ghosts before and
    // after the pull, and how many of them the pull changed the force of.
    int ghostSprings = 0;
    int ghostSpringsComputed = 0;
};

// The forces of the ghost springs without a joint or flat joint that the process holds, by
// global spring id.
inline std::map<qint64, kavoro::DVect> plainGhostSpringForces(voduzavavedur::Global& g,
                                                             const didodave::MPIDomainSimple& domain) {
    std::map<qint64, kavoro::DVect> forces;
    const auto& springs = g.lattice()->getSprings();
    for (std::int64_t i = 0; i < springs.size(); ++i) {
        const voduzavavedur::SpringML* s = springs[i];
        if (!springs.isGhost(i) || s->joint() != nullptr || s->flatJoint() != nullptr) continue;
        forces.emplace(domain.getSpringGlobalID(i), s->force());
    }
    return forces;
}

// The node count and the largest spring id plus one of g's whole model, as one process holds it.
inline std::int64_t wholeNodeCount(voduzavavedur::Global& g) { return g.lattice()->getNodes().size(); }
inline std::int64_t wholeSpringCount(voduzavavedur::Global& g) {
    std::int64_t count = 0;
    for (const voduzavavedur::SpringML* s : g.lattice()->getSprings())
        count = std::max<std::int64_t>(count, static_cast<std::int64_t>(s->getId()) + 1);
    return count;
}

// Holds the -x face of g's cube of side metres and pulls its +x face (pullAlongX) over two
// cycle calls of stepsPerCall mechanical steps (the ghost maps are built again at the
// second), and records what the pull leaves; domain is null in one process, and the counts
// are those of the whole model.
inline PullOutcome pullAndRecord(voduzavavedur::Global& g, double side, const didodave::MPIDomainSimple* domain,
                                 std::int64_t nodeCount, std::int64_t springCount, double stepsPerCall) {
    PullOutcome outcome;
    pullAlongX(g, side);
    std::map<qint64, kavoro::DVect> ghostForces;
    if (domain != nullptr) ghostForces = plainGhostSpringForces(g, *domain);
    const double dt = g.values().mechanicalTimeStep;
    for (int call = 0; call < 2; ++call) {
        g.cycle(stepsPerCall * dt, 1.0, false, true, false, false, false, false, false);
        outcome.steps += static_cast<int>(g.values().stepCount);
    }
    if (domain != nullptr) {
        for (const auto& [id, force] : plainGhostSpringForces(g, *domain)) {
            const auto before = ghostForces.find(id);
            if (before == ghostForces.end()) continue;
            ++outcome.ghostSprings;
            if (!(before->second == force)) ++outcome.ghostSpringsComputed;
        }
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
        EXPECT_TRUE(id >= 0 && id < nodeCount) << "node " << i << " has the global id " << id;
        if (id < 0 || id >= nodeCount) continue;
        outcome.positions[static_cast<std::size_t>(id)] = nodes[i]->position();
        outcome.velocities[static_cast<std::size_t>(id)] = nodes[i]->velocity();
        outcome.held[static_cast<std::size_t>(id)] = true;
    }
    const auto& springs = g.lattice()->getSprings();
    for (std::int64_t i = 0; i < springs.size(); ++i) {
        const qint64 id = domain ? domain->getSpringGlobalID(i) : static_cast<qint64>(springs[i]->getId());
        EXPECT_TRUE(id >= 0 && id < springCount) << "spring " << i << " has the global id " << id;
        if (id < 0 || id >= springCount) continue;
        outcome.broken[static_cast<std::size_t>(id)] = springs[i]->broken() ? 1 : 0;
        outcome.stiffnessFactors[static_cast<std::size_t>(id)] = springs[i]->youngsModulusFactor();
        outcome.strengthFactors[static_cast<std::size_t>(id)] = springs[i]->tensileStrengthFactor();
    }
    return outcome;
}

// The pull broke springs, and every node and spring a process holds, own or ghost, is where,
// as fast and as one process has it.
inline void expectAsOneProcess(const PullOutcome& alone, const PullOutcome& split) {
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

// Every spring of the one-process model is held by some process.  Collective.
inline void expectEverySpringHeld(const PullOutcome& alone, const PullOutcome& split) {
    std::vector<int> mine(split.broken.size()), somewhere(split.broken.size());
    for (std::size_t i = 0; i < mine.size(); ++i) mine[i] = split.broken[i] >= 0 ? 1 : 0;
    ASSERT_EQ(MPI_Allreduce(mine.data(), somewhere.data(), int(mine.size()), MPI_INT, MPI_MAX, MPI_COMM_WORLD),
              MPI_SUCCESS);
    int orphans = 0;
    for (std::size_t i = 0; i < mine.size() && i < alone.broken.size(); ++i)
        if (alone.broken[i] >= 0 && somewhere[i] == 0) ++orphans;
    EXPECT_EQ(orphans, 0) << "springs no process holds";
}

} // namespace mpitest
