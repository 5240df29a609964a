// A model with a fluid network run decomposed over the processes against the same model in one
// process: a pressurised crack that crosses the box faces must leave every fluid joint with the
// pressure and aperture one process computes, break the same springs and count every break
// once.  Joints made at springs that break during the run take part in the exchanges as the
// joints of the decomposed start do.  Joints at springs across a box face register on the side
// that owns them for sending and on the other for receiving.

#include "crackedblock.h"
#include "decomposedrun.h"
#include "driver/global.h"
#include "driver/histcontainer.h"
#include "facade/latticeinterface.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "mpi/decomposemodel.h"
#include "mpi/fjointcommghost.h"
#include "mpi/mpidomainsimple.h"
#include "recordingoutput.h"

#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace fluidcycle_mpi_test {

using didodave::MPIDomainSimple;
using voduzavavedur::FJoint;
using voduzavavedur::FluidJoint;
using voduzavavedur::Global;
using voduzavavedur::LatticeInterface;
using voduzavavedur::ModelData;
using voduzavavedur::SpringML;

using crackedblock::kSide;
using crackedblock::midpoint;

struct JointState {
    double pressure = 0.0;
    double aperture = 0.0;
    double flowRate = 0.0;
};

// What a run leaves: the state of every fluid joint the process computes, by position id;
// broken flags by global spring id; the process's broken-spring count.
struct Outcome {
    std::map<std::int64_t, JointState> joints;
    std::vector<int> broken;
    int brokenCount = 0;
    int jointsAtStart = 0;
    int ghostsReceived = 0;  // joints of other processes kept up to date here
    bool injectorHeldElsewhere = false;  // a process computes a copy of the injector it does not own
    std::vector<double> lastSample;  // the last history record (gathered on rank 0)
};

// Builds the block with a horizontal crack across its middle that crosses the box faces of 2
// and of 2 x 2 processes, decomposes it over nx x ny x 1 boxes when asked, injects at the
// crack's corner inside rank 0's box and cycles with fluid and mechanics.
Outcome runCrackedBlock(LatticeInterface& facade, ModelData& model, int nx, int ny, int cycles,
                        const std::function<void(FluidJoint&)>& prepare = {}) {
    kavoro::RecordingOutput out;
    Outcome outcome;
    Global g{&out};
    const char* error = g.init(&model, false, QString(), {}, false);
    EXPECT_EQ(error, nullptr);
    if (error != nullptr) return outcome;
    EXPECT_TRUE(g.hasFluidNetwork());
    g.values().allowApertureChange = true;
    FluidJoint& net = *g.fluidNetwork();
    const double r = g.getResolution();

    std::int64_t springCount = 0;
    for (const SpringML* s : g.lattice()->getSprings())
        springCount = std::max<std::int64_t>(springCount, static_cast<std::int64_t>(s->getId()) + 1);
    // The crack, inside the central square.
    crackedblock::openCrack(g, 0.4);
    if (prepare) prepare(net);
    const double zc = -0.5 * kSide;
    outcome.jointsAtStart = net.getFJointCount();
    // The injector: the crack joint nearest the corner (-0.85 side, -0.35 side), deep in rank
    // 0's box for 2 and 4 processes.
    const kavoro::DVect corner(-0.85 * kSide, -0.35 * kSide, zc);
    std::int64_t injectorId = -1;
    double nearest = std::numeric_limits<double>::max();
    for (const FJoint* j : net.fjoints()) {
        const double d = (j->position - corner).mag();
        if (d < nearest) {
            nearest = d;
            injectorId = facade.generateGlobalIDBasedOnPos(&model, j->position);
        }
    }

    const double dtm = g.values().mechanicalTimeStep;
    g.setFluidMaxTimestep(dtm);
    MPIDomainSimple* domain = nullptr;
    if (nx * ny > 1) {
        // Wide enough for the springs of the joints a pipe away from the box.
        domain = mpitest::decomposeCube(facade, g, nx, ny, kSide, didodave::ShrinkMargins{3.0 * r, false, 0.0});
    }
    const auto positionId = [&](const FJoint& j) { return facade.generateGlobalIDBasedOnPos(&model, j.position); };
    for (FJoint* j : net.fjoints())
        if (positionId(*j) == injectorId && (domain == nullptr || domain->isIn(j, nullptr, nullptr) == 1))
            j->injectionRate = 2e-4;  // m3/s

    for (int call = 0; call < cycles; ++call) g.cycle(4.0 * dtm, 1.0, false, true, false, true, false, false, false);

    for (const FJoint* j : net.fjoints()) {
        if (j->remote) continue;
        if (j->ghost && positionId(*j) == injectorId) outcome.injectorHeldElsewhere = true;
        if (j->ghost) ++outcome.ghostsReceived;
        outcome.joints[positionId(*j)] = JointState{j->pressure, j->aperture, j->flowRate.toDouble()};
    }
    outcome.broken.assign(static_cast<std::size_t>(springCount), -1);
    const auto& springs = g.lattice()->getSprings();
    for (std::int64_t i = 0; i < springs.size(); ++i) {
        const qint64 id = domain ? domain->getSpringGlobalID(i) : static_cast<qint64>(springs[i]->getId());
        outcome.broken[static_cast<std::size_t>(id)] = springs[i]->broken() ? 1 : 0;
    }
    outcome.brokenCount = g.lattice()->getCounter();
    const voduzavavedur::IHistoryContainer& histories = g.getHistoryContainer();
    if (histories.getRecordCount() > 0) {
        outcome.lastSample.assign(static_cast<std::size_t>(histories.getRecordSize()), 0.0);
        histories.getRecord(histories.getRecordCount() - 1, outcome.lastSample.data(), histories.getRecordSize());
    }
    return outcome;
}

class FluidCycle : public mpitest::DecomposedRun {};

TEST_F(FluidCycle, PressurisedCrackMatchesOneProcess) {
    ModelData alone, split;
    // Weak enough that the injection breaks springs at the crack's edge within the run.
    crackedblock::describe(alone, 2e5);
    crackedblock::describe(split, 2e5);
    // Two calls, so that the ghost maps are rebuilt once with the joints made in the first.
    const int cycles = 2;
    const Outcome one = runCrackedBlock(facade, alone, 1, 1, cycles);
    const Outcome many = runCrackedBlock(facade, split, nx, ny, cycles);
    facade.deleteMpi();
    ASSERT_GT(one.jointsAtStart, 20);
    EXPECT_FALSE(many.injectorHeldElsewhere) << "the injector is computed on rank 0 only";

    // Every joint this process computes, own or received from its owner, holds the pressure,
    // aperture and net inflow one process computes for the joint at that position (the sums
    // are fixed-point, so they agree to round-off or better).
    int missing = 0, differing = 0;
    double worst = 0.0;
    for (const auto& [id, state] : many.joints) {
        const auto it = one.joints.find(id);
        if (it == one.joints.end()) {
            ++missing;
            continue;
        }
        const double dp = std::fabs(state.pressure - it->second.pressure);
        const double da = std::fabs(state.aperture - it->second.aperture);
        worst = std::max(worst, dp / std::max(1.0, std::fabs(it->second.pressure)));
        const double dq = std::fabs(state.flowRate - it->second.flowRate);
        if (dp > 1e-9 * std::max(1.0, std::fabs(it->second.pressure)) || da > 1e-9 * it->second.aperture ||
            dq > 1e-9 * std::fabs(it->second.flowRate) + 1e-18)
            ++differing;
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(differing, 0) << "largest relative pressure difference " << worst;

    // The injection reached the joints of every process, and every process keeps ghosts of
    // its neighbours' joints up to date.
    double highest = 0.0;
    for (const auto& [id, state] : many.joints) highest = std::max(highest, state.pressure);
    EXPECT_GT(highest, 0.0);
    EXPECT_GT(many.ghostsReceived, 0);

    // Every joint of the one-process run is computed by some process.
    std::vector<long long> mine;
    for (const auto& [id, state] : many.joints) mine.push_back(id);
    int count = static_cast<int>(mine.size());
    std::vector<int> counts(static_cast<std::size_t>(size));
    ASSERT_EQ(MPI_Allgather(&count, 1, MPI_INT, counts.data(), 1, MPI_INT, MPI_COMM_WORLD), MPI_SUCCESS);
    std::vector<int> offsets(static_cast<std::size_t>(size), 0);
    for (int k = 1; k < size; ++k) offsets[k] = offsets[k - 1] + counts[k - 1];
    std::vector<long long> all(static_cast<std::size_t>(offsets.back() + counts.back()));
    ASSERT_EQ(MPI_Allgatherv(mine.data(), count, MPI_LONG_LONG, all.data(), counts.data(), offsets.data(),
                             MPI_LONG_LONG, MPI_COMM_WORLD),
              MPI_SUCCESS);
    std::sort(all.begin(), all.end());
    int uncomputed = 0;
    for (const auto& [id, state] : one.joints)
        if (!std::binary_search(all.begin(), all.end(), static_cast<long long>(id))) ++uncomputed;
    EXPECT_EQ(uncomputed, 0);

    // The same springs break, and the processes' counts add up to one process's count: a
    // spring across a box face breaks on both sides but counts once.
    int brokenAlone = 0;
    for (int b : one.broken) brokenAlone += b == 1 ? 1 : 0;
    EXPECT_GT(brokenAlone, one.jointsAtStart) << "the injection must break springs for the comparison to mean "
                                                 "anything";
    int wrong = 0;
    ASSERT_EQ(many.broken.size(), one.broken.size());
    for (std::size_t i = 0; i < one.broken.size(); ++i)
        if (many.broken[i] >= 0 && many.broken[i] != one.broken[i]) ++wrong;
    EXPECT_EQ(wrong, 0);
    int total = 0;
    ASSERT_EQ(MPI_Allreduce(&many.brokenCount, &total, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD), MPI_SUCCESS);
    EXPECT_EQ(total, one.brokenCount);
    EXPECT_EQ(one.brokenCount, brokenAlone - one.jointsAtStart) << "the pre-broken crack is not counted";
}

// Water in the network and a gel ten times as viscous in the crack's half in rank 0's box:
// the average viscosity history of the decomposed run is the mean of every open pipe of the
// network, each pipe across a box face counted once, as one process averages them (it once
// was the mean of process 0's own pipes).
TEST_F(FluidCycle, TheAverageViscosityOfTwoFluidsIsThatOfTheWholeNetwork) {
    ModelData alone, split;
    for (ModelData* model : {&alone, &split}) {
        crackedblock::describe(*model, 1e9);
        voduzavavedur::FluidProperty& gel = model->fluidProperties["Gel"];
        gel = model->fluidProperties["Water"];
        gel.name = "Gel";
        gel.viscosity = 1e-2;
        model->fluidSettings.baseFluidType = "Water";
        model->fluidSettings.highViscosityFluidType = "Gel";
        voduzavavedur::History viscosity;
        viscosity.type = voduzavavedur::History::AverageViscosity;
        viscosity.name = "viscosity";
        model->histories.push_back(viscosity);
    }
    const auto gelInFirstHalf = [](FluidJoint& net) {
        for (FJoint* j : net.fjoints()) j->fluidFraction = j->position.x() < -0.5 * kSide ? 1.0 : 0.0;
    };
    const Outcome one = runCrackedBlock(facade, alone, 1, 1, 1, gelInFirstHalf);
    const Outcome many = runCrackedBlock(facade, split, nx, ny, 1, gelInFirstHalf);
    facade.deleteMpi();
    int rank = 0;
    ASSERT_EQ(MPI_Comm_rank(MPI_COMM_WORLD, &rank), MPI_SUCCESS);
    if (rank != 0) return;  // rank 0 holds the gathered records
    ASSERT_EQ(one.lastSample.size(), 2u);
    ASSERT_EQ(many.lastSample.size(), 2u);
    // Both fluids flow: the mean lies between them.
    EXPECT_GT(one.lastSample[1], 1.1e-3);
    EXPECT_LT(one.lastSample[1], 0.9e-2);
    EXPECT_EQ(many.lastSample[1], one.lastSample[1]);
}

TEST_F(FluidCycle, JointsAtSpringsAcrossTheFaceTravelFromTheirOwner) {
    if (size != 2) GTEST_SKIP() << "the table is written for two boxes along x";
    ModelData model;
    smallblock::describe(model, 4.0, 50.0, true);
    kavoro::RecordingOutput out;
    Global g{&out};
    ASSERT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
    auto* domain = new MPIDomainSimple(2, 1, 1, 4.0, 4.0, 4.0);
    ASSERT_TRUE(domain->isValid());
    facade.setMPIDomain(domain);
    didodave::decomposeBuiltModel(*domain, g, didodave::ShrinkMargins{0.0, false, 0.0});
    const int rank = domain->getRank();

    // On both ranks: the spring across the face with the smallest global id whose midpoint lies
    // in rank 0's box, and the one whose midpoint lies in rank 1's.
    SpringML* across[2] = {nullptr, nullptr};
    qint64 acrossId[2] = {-1, -1};
    const auto& springs = g.lattice()->getSprings();
    for (std::int64_t i = 0; i < springs.size(); ++i) {
        SpringML* s = springs[i];
        if (domain->isIn(static_cast<const voduzavavedur::Spring*>(s), nullptr, nullptr) != 2) continue;
        const int side = domain->getRankOfPoint(midpoint(g, *s));
        const qint64 id = domain->getSpringGlobalID(i);
        if (side < 0 || side > 1 || (acrossId[side] >= 0 && acrossId[side] < id)) continue;
        across[side] = s;
        acrossId[side] = id;
    }
    ASSERT_NE(across[0], nullptr);
    ASSERT_NE(across[1], nullptr);

    // Joint 0 at the first spring, joint 1 at the second, joint 2 without a spring in rank 1's
    // box; global ids 10, 11, 12.
    voduzavavedur::FJointList joints;
    const kavoro::DVect positions[3] = {midpoint(g, *across[0]), midpoint(g, *across[1]),
                                        domain->getRankBox(1).centre()};
    for (int k = 0; k < 3; ++k) {
        auto* j = new FJoint(k);
        j->position = positions[k];
        j->spring = k < 2 ? across[k] : nullptr;
        domain->setFJointGlobalID(k, 10 + k);
        joints.add(j);
    }
    didodave::FJointCommGhost comm(domain);
    for (FJoint* j : joints) comm.checkBoundaryFJoint(j);
    comm.checkBoundaryFJoint(nullptr);
    comm.updateMultiMaps(joints);
    EXPECT_TRUE(comm.lastError().isEmpty()) << comm.lastError().toStdString();

    // Each rank sends the joint in its box and receives the other; both are computed on both.
    const int mine = rank, theirs = 1 - rank;
    ASSERT_EQ(comm.sendList().size(), 1u);
    ASSERT_EQ(comm.receiveList().size(), 1u);
    EXPECT_EQ(comm.sendList()[0].pointer, joints[mine]);
    EXPECT_EQ(comm.sendList()[0].rank, theirs);
    EXPECT_EQ(comm.receiveList()[0].pointer, joints[theirs]);
    EXPECT_FALSE(joints[mine]->ghost);
    EXPECT_TRUE(joints[theirs]->ghost);
    EXPECT_FALSE(joints[0]->remote);
    EXPECT_FALSE(joints[1]->remote);
    // Without a spring a joint is only flagged: a ghost on rank 0 that nobody sends.
    EXPECT_EQ(joints[2]->ghost, rank == 0);
    EXPECT_EQ(joints[2]->remote, rank == 0);

    // The owner's spring still holds the pore pressure it last took from the joint, which
    // lags behind the joint's new pressure: the copy of the spring on the other side takes
    // that, as both step the spring alike.
    joints[mine]->pressure = 1e6 * (mine + 1);
    across[mine]->setPorePressure(0.5e6 * (mine + 1));
    comm.communicatePressure(joints, {});
    EXPECT_EQ(joints[theirs]->pressure, 1e6 * (theirs + 1));
    EXPECT_EQ(across[theirs]->porePressure(), 0.5e6 * (theirs + 1))
        << "the ghost's spring carries the pore pressure of its owner's copy";
    for (FJoint* j : joints) delete j;
}

}  // namespace fluidcycle_mpi_test
