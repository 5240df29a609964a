// A thermal run with fluid flow decomposed over the processes against the same run in one
// process: the injected fluid's share moves through a crack that crosses the box face, so the
// pipes across the face take it from a ghost joint whose owner computed it.  Every joint must
// end with the share, the front flag and the spring temperature of one process; with heat
// conduction on, every spring must end with its temperature of one process as well, the
// springs across the box faces included.

#include "crackedblock.h"
#include "driver/global.h"
#include "driver/latticematerialparameters.h"
#include "facade/latticeinterface.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "mpi/decomposemodel.h"
#include "mpi/domaincommghost.h"
#include "mpi/mpidomainsimple.h"
#include "recordingoutput.h"
#include "worldfacade.h"

#include <QtGlobal>

#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace thermalfluid_mpi_test {

using didodave::DomainCommGhost;
using didodave::MPIDomainSimple;
using voduzavavedur::FJoint;
using voduzavavedur::Global;
using voduzavavedur::LatticeInterface;
using voduzavavedur::ModelData;
using voduzavavedur::SpringML;

using crackedblock::kSide;
using crackedblock::midpoint;
constexpr double kRock = 80.0;      // C
constexpr double kInjected = 20.0;  // C

struct JointState {
    double share = 0.0;
    bool front = false;
    double springTemperature = 0.0;
    double pressure = 0.0;
};

// What a run leaves on this process: the state of the joints it owns, by position id, and
// the copies it holds of the injection joint that another process owns.
struct Outcome {
    std::map<std::int64_t, JointState> joints;
    // The temperature of every spring this process computes, by the position ids of its end
    // nodes, the smaller first.
    std::map<std::pair<std::int64_t, std::int64_t>, double> springTemperatures;
    // The pore pressure of the same springs, those without a fluid joint.
    std::map<std::pair<std::int64_t, std::int64_t>, double> springPorePressures;
    int injectorGhosts = 0;
    int injectorGhostsAtFront = 0;  // with the front flag and the injected fluid's temperature
};

// Strong enough that the crack stays as it is made.
void describeModel(ModelData& model) { crackedblock::describe(model, 1e9); }

// Builds the block with a horizontal crack across its middle, from x = -0.9 side to -0.1 side
// (across the face x = -side/2 between the boxes of 2 processes, and the face y = 0 as well
// for 2 x 2 boxes), decomposes it over nx x ny x 1 boxes when there are several, injects fluid
// of 20 C next to the face inside rank 0's box into rock of 80 C and cycles fluid, mechanics
// and the thermal loops.  Without conduct the rock conducts no heat.  With matrix the pores of
// the half x < -side/2 start at 1 MPa, those of the other half empty, and the matrix flow runs
// as well.
struct RunOptions {
    bool conduct = false;
    bool matrix = false;
};
constexpr double kPorePressure = 1e6;  // Pa

Outcome runThermalCrack(LatticeInterface& facade, ModelData& model, int nx, int ny, int cycles,
                        RunOptions options = {}) {
    const bool conduct = options.conduct;
    kavoro::RecordingOutput out;
    Outcome outcome;
    Global g{&out};
    const char* error = g.init(&model, false, QString(), {}, false);
    EXPECT_EQ(error, nullptr);
    if (error != nullptr) return outcome;
    voduzavavedur::FluidJoint& net = *g.fluidNetwork();
    const double r = g.getResolution();
    crackedblock::openCrack(g, 0.2);
    // The injection joint: the one nearest the crack's centre line among those in rank 0's
    // box (x below the face) whose spring crosses the face, so that rank 1 keeps a copy of it.
    const double face = -0.5 * kSide;
    const auto& nodes = g.lattice()->getNodes();
    std::int64_t injectorId = -1;
    double nearest = std::numeric_limits<double>::max();
    for (const FJoint* j : net.fjoints()) {
        const double x1 = nodes[j->spring->end1()]->position().x(), x2 = nodes[j->spring->end2()]->position().x();
        if (!(j->position.x() < face) || (x1 - face) * (x2 - face) >= 0.0) continue;
        if (std::fabs(j->position.y()) < nearest) {
            nearest = std::fabs(j->position.y());
            injectorId = facade.generateGlobalIDBasedOnPos(&model, j->position);
        }
    }
    EXPECT_GE(injectorId, 0);

    // Without conduction only the front of injected fluid changes temperatures, so what is
    // compared is the front and the share that carries it.  With it the rock conducts at a
    // rate that lets heat cross a few springs per cycle call; the thermal step comes from the
    // whole model, before the decomposition, so every process takes the same steps.
    using P = voduzavavedur::LatticeMaterialParameters;
    const double dtm = g.values().mechanicalTimeStep;
    std::vector<P::Row> rows;
    for (int i = 0; i < g.lattice()->materialParameters().count(); ++i) {
        P::Row row = g.lattice()->materialParameters().row(i);
        row[P::ThermalConductance] = conduct ? r / (20.0 * dtm) : 0.0;
        row[P::HeatCapacity] = 1.0;
        rows.push_back(row);
    }
    g.lattice()->materialParameters().assign(rows);
    if (conduct) {
        g.lattice()->computeThermalTimestep();
        EXPECT_GT(g.thermalTimestep(), 0.1 * dtm);
    } else {
        g.setThermalTimestep(2.0 * dtm);
    }
    for (SpringML* s : g.lattice()->getSprings()) s->setTemperature(kRock);
    if (options.matrix) {
        for (SpringML* s : g.lattice()->getSprings())
            if (s->fjoint() == nullptr) s->setPorePressure(midpoint(g, *s).x() < -0.5 * kSide ? kPorePressure : 0.0);
        // A permeability at which a matrix sub-step is about one mechanical step long, so that
        // the pressure crosses a few springs per cycle call in a few sub-steps each step.
        const auto setPermeability = [&](double k) {
            std::vector<P::Row> permeable;
            for (int i = 0; i < g.lattice()->materialParameters().count(); ++i) {
                P::Row row = g.lattice()->materialParameters().row(i);
                row[P::Permeability] = k;
                permeable.push_back(row);
            }
            g.lattice()->materialParameters().assign(permeable);
        };
        constexpr double kTrial = 1e-15;
        setPermeability(kTrial);
        const double trialStep = g.lattice()->updateMatrixFlowTimestep(g);
        EXPECT_LT(trialStep, 1e19) << "no spring conducts pore fluid";
        setPermeability(kTrial * trialStep / dtm);
        g.lattice()->updateMatrixFlowTimestep(g);
        g.setMatrixFlowTime(g.values().simulationTime);
    }
    g.setThermalTime(g.values().simulationTime);
    g.values().thermalActive = true;
    g.values().injectedFluidTemperature = kInjected;
    g.values().fluidTimeStepUpdateInterval = 1;
    g.setFluidMaxTimestep(dtm);

    MPIDomainSimple* domain = nullptr;
    if (nx * ny > 1) {
        domain = new MPIDomainSimple(nx, ny, 1, kSide, kSide, kSide);
        EXPECT_TRUE(domain->isValid());
        facade.setMPIDomain(domain);
        facade.setMPIDomainCommunicator(new DomainCommGhost(domain));
        didodave::decomposeBuiltModel(*domain, g, didodave::ShrinkMargins{3.0 * r, false, 0.0});
    }
    const auto positionId = [&](const FJoint& j) { return facade.generateGlobalIDBasedOnPos(&model, j.position); };
    // Only the process that owns the injection joint is told of the pumping: the copy
    // another process keeps learns the rate and the share from the exchanges before it
    // first uses them.
    for (FJoint* j : net.fjoints())
        if (positionId(*j) == injectorId && (domain == nullptr || domain->isIn(j, nullptr, nullptr) == 1)) {
            j->injectionRate = 2e-4;  // m3/s
            j->secondaryValue = 1.0;  // the injection joint holds injected fluid only
        }

    for (int call = 0; call < cycles; ++call)
        g.cycle(4.0 * dtm, 1.0, options.matrix, true, false, true, false, false, true);

    const auto& springs = g.lattice()->getSprings();
    for (qsizetype i = 0; i < springs.size() && !springs.isGhost(i); ++i) {
        const std::int64_t a = facade.generateGlobalIDBasedOnPos(&model, nodes[springs[i]->end1()]->position());
        const std::int64_t b = facade.generateGlobalIDBasedOnPos(&model, nodes[springs[i]->end2()]->position());
        EXPECT_TRUE(outcome.springTemperatures.emplace(std::minmax(a, b), springs[i]->temperature()).second)
            << "two springs join the same pair of node positions";
        // A crack spring's pore pressure is its joint's pressure, compared with the joints.
        if (springs[i]->fjoint() == nullptr) outcome.springPorePressures.emplace(std::minmax(a, b), springs[i]->porePressure());
    }

    for (const FJoint* j : net.fjoints()) {
        if (j->remote) continue;
        if (j->ghost) {
            // The copy of a joint that another process computes; it lags its owner by the
            // last sub-step, except for what has settled, such as the front at the injection.
            if (positionId(*j) == injectorId) {
                ++outcome.injectorGhosts;
                if (j->temperatureFront && j->spring && j->spring->temperature() == kInjected)
                    ++outcome.injectorGhostsAtFront;
            }
            continue;
        }
        outcome.joints[positionId(*j)] =
            JointState{j->secondaryValue, j->temperatureFront, j->spring ? j->spring->temperature() : 0.0, j->pressure};
    }
    return outcome;
}

class ThermalFluidCycle : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(MPI_Comm_size(MPI_COMM_WORLD, &size), MPI_SUCCESS);
        ASSERT_EQ(MPI_Comm_rank(MPI_COMM_WORLD, &rank), MPI_SUCCESS);
        if (size != 2 && size != 4) GTEST_SKIP() << "the crack crosses the faces between 2 x 1 or 2 x 2 boxes";
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        threads = facade.noThreads();
        facade.setNoThreads(2);
    }
    void TearDown() override {
        if (size != 2 && size != 4) return;
        facade.deleteMpi();
        facade.setNoThreads(threads);
        qInstallMessageHandler(previous);
    }

    int size = 0, rank = 0, threads = 0;
    QtMessageHandler previous = nullptr;
    LatticeInterface& facade = mpitest::worldFacade();
};

TEST_F(ThermalFluidCycle, InjectedShareAndFrontMatchOneProcess) {
    if (size != 2) GTEST_SKIP() << "the injected fluid is followed into rank 1's box of two";
    ModelData alone, split;
    describeModel(alone);
    describeModel(split);
    const int cycles = 2;
    const Outcome one = runThermalCrack(facade, alone, 1, 1, cycles);
    const Outcome many = runThermalCrack(facade, split, 2, 1, cycles);
    facade.deleteMpi();
    ASSERT_GT(one.joints.size(), 20u);

    // The share moves through fixed-point sums along pipes whose flows agree exactly, so it
    // agrees to round-off; the front flag and the temperature it holds agree exactly.
    int missing = 0, differing = 0, reachedHere = 0;
    double worst = 0.0, worstPressure = 0.0;
    for (const auto& [id, state] : many.joints) {
        const auto it = one.joints.find(id);
        if (it == one.joints.end()) {
            ++missing;
            continue;
        }
        const JointState& expected = it->second;
        const double ds = std::fabs(state.share - expected.share) / std::max(expected.share, 1e-9);
        worst = std::max(worst, ds);
        // The pipes across the face see the injection joint widened on both sides from the
        // first flow pass on, so the pressures agree as closely as the shares.
        const double dp = std::fabs(state.pressure - expected.pressure) / std::max(std::fabs(expected.pressure), 1.0);
        worstPressure = std::max(worstPressure, dp);
        if (ds > 1e-6 || dp > 1e-8 || state.front != expected.front ||
            (expected.front && state.springTemperature != expected.springTemperature))
            ++differing;
        if (expected.share > 1e-9) ++reachedHere;
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(differing, 0) << "largest relative difference of the injected share " << worst << ", of the pressure "
                            << worstPressure;
    // The comparison means something only when the injected fluid crossed the face into
    // rank 1's box, where every share was taken from a ghost across a pipe.
    int reachedBeyond = rank == 1 ? reachedHere : 0, reached = 0;
    ASSERT_EQ(MPI_Allreduce(&reachedBeyond, &reached, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD), MPI_SUCCESS);
    EXPECT_GT(reached, 2) << "the injected fluid did not reach rank 1's joints";

    // The injection joint took the front at once; the process that holds a copy of it took
    // the front and holds its spring at the injected fluid's temperature as well.
    int copies[2] = {many.injectorGhosts, many.injectorGhostsAtFront}, total[2] = {0, 0};
    ASSERT_EQ(MPI_Allreduce(copies, total, 2, MPI_INT, MPI_SUM, MPI_COMM_WORLD), MPI_SUCCESS);
    EXPECT_GT(total[0], 0) << "rank 1 must hold a copy of the injection joint";
    EXPECT_EQ(total[1], total[0]);
}

// With conduction the temperature of a spring across a box face moves towards the averages of
// its end nodes, one of which is a ghost here: that node's average must be the one its owner
// gathers from all its springs, not the one this process gathers from the few it holds.
TEST_F(ThermalFluidCycle, ConductedTemperaturesMatchOneProcess) {
    ModelData alone, split;
    describeModel(alone);
    describeModel(split);
    const int cycles = 2;
    const Outcome one = runThermalCrack(facade, alone, 1, 1, cycles, RunOptions{true, false});
    const Outcome many = runThermalCrack(facade, split, 2, size / 2, cycles, RunOptions{true, false});
    facade.deleteMpi();
    ASSERT_GT(one.springTemperatures.size(), 1000u);

    // The node sums of own nodes are gathered in the spring order of one process, so the
    // temperatures agree to round-off; a ghost average from a part of its springs is off by
    // far more than that.
    int missing = 0, differing = 0, conducted = 0;
    double worst = 0.0;
    for (const auto& [id, temperature] : many.springTemperatures) {
        const auto it = one.springTemperatures.find(id);
        if (it == one.springTemperatures.end()) {
            ++missing;
            continue;
        }
        const double d = std::fabs(temperature - it->second);
        worst = std::max(worst, d);
        if (d > 1e-9 * kRock) ++differing;
        // A spring that neither the front nor the crack reached directly, cooled by conduction.
        if (it->second < kRock - 1e-6 && it->second > kInjected) ++conducted;
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(differing, 0) << "largest temperature difference " << worst << " C";
    int counts[2] = {conducted, missing + differing}, total[2] = {0, 0};
    ASSERT_EQ(MPI_Allreduce(counts, total, 2, MPI_INT, MPI_SUM, MPI_COMM_WORLD), MPI_SUCCESS);
    EXPECT_GT(total[0], 20) << "the injected fluid's cold hardly spread by conduction";

    // The joints' pressures follow the temperatures of their springs.
    differing = 0;
    worst = 0.0;
    for (const auto& [id, state] : many.joints) {
        const auto it = one.joints.find(id);
        if (it == one.joints.end()) continue;
        const double dp = std::fabs(state.pressure - it->second.pressure) / std::max(std::fabs(it->second.pressure), 1.0);
        worst = std::max(worst, dp);
        if (dp > 1e-8 || state.front != it->second.front) ++differing;
    }
    EXPECT_EQ(differing, 0) << "largest relative difference of the joint pressure " << worst;
}

// The matrix flow moves every spring's pore pressure towards the averages of its end nodes in
// the same way: the pressure held across a box face must diffuse as in one process.
TEST_F(ThermalFluidCycle, MatrixPorePressuresMatchOneProcess) {
    ModelData alone, split;
    describeModel(alone);
    describeModel(split);
    const int cycles = 2;
    const Outcome one = runThermalCrack(facade, alone, 1, 1, cycles, RunOptions{false, true});
    const Outcome many = runThermalCrack(facade, split, 2, size / 2, cycles, RunOptions{false, true});
    facade.deleteMpi();
    ASSERT_GT(one.springPorePressures.size(), 1000u);

    // The node sums are fixed-point, so the pressures agree to round-off.
    int missing = 0, differing = 0, spread = 0;
    double worst = 0.0;
    for (const auto& [id, pressure] : many.springPorePressures) {
        const auto it = one.springPorePressures.find(id);
        if (it == one.springPorePressures.end()) {
            ++missing;
            continue;
        }
        const double d = std::fabs(pressure - it->second);
        worst = std::max(worst, d);
        if (d > 1e-9 * kPorePressure) ++differing;
        // Pressure that crossed into the half that started empty, or left the other.
        if (it->second > 1e-3 * kPorePressure && it->second < (1.0 - 1e-3) * kPorePressure) ++spread;
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(differing, 0) << "largest pore-pressure difference " << worst << " Pa";
    int total = 0;
    ASSERT_EQ(MPI_Allreduce(&spread, &total, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD), MPI_SUCCESS);
    EXPECT_GT(total, 20) << "the pore pressure hardly diffused";
}

}  // namespace thermalfluid_mpi_test
