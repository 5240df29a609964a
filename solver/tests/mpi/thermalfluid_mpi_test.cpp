// A thermal run with fluid flow decomposed over the processes against the same run in one
// process: the injected fluid's share moves through a crack that crosses the box face, so the
// pipes across the face take it from a ghost joint whose owner computed it.  Every joint must
// end with the share, the front flag and the spring temperature of one process.

#include "../smallblock.h"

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
#include <vector>

using didodave::DomainCommGhost;
using didodave::MPIDomainSimple;
using voduzavavedur::FJoint;
using voduzavavedur::Global;
using voduzavavedur::LatticeInterface;
using voduzavavedur::ModelData;
using voduzavavedur::SpringML;

namespace {

constexpr double kSide = 2.0;
constexpr double kResolutionCm = 20.0;
constexpr double kRock = 80.0;      // C
constexpr double kInjected = 20.0;  // C

struct JointState {
    double share = 0.0;
    bool front = false;
    double springTemperature = 0.0;
};

// What a run leaves on this process: the state of the joints it owns, by position id, and
// the copies it holds of the injection joint that another process owns.
struct Outcome {
    std::map<std::int64_t, JointState> joints;
    int injectorGhosts = 0;
    int injectorGhostsAtFront = 0;  // with the front flag and the injected fluid's temperature
};

void describeModel(ModelData& model) {
    smallblock::describe(model, kSide, kResolutionCm, false);
    model.fluidFlowOption = true;
    model.rockProperties["Granite"].tensileStrength = 1e9;  // the crack stays as it is made
    voduzavavedur::FluidProperty& water = model.fluidProperties["Water"];
    water.name = "Water";
    water.density = 1000.0;
    water.bulkModulus = 2e9;
    water.viscosity = 1e-3;
    model.flowCalibrationFactors = {{model.fluidSettings.fluidResolution, 1.0}};
}

kavoro::DVect midpoint(const Global& g, const SpringML& s) {
    const auto& nodes = g.lattice()->getNodes();
    return (nodes[s.end1()]->position() + nodes[s.end2()]->position()) * 0.5;
}

// Builds the block with a horizontal crack across its middle, from x = -0.9 side to -0.1 side
// (across the face x = -side/2 between the boxes of 2 processes), decomposes it over nx x 1 x
// 1 boxes when nx > 1, injects fluid of 20 C next to the face inside rank 0's box into rock
// of 80 C and cycles fluid, mechanics and the thermal loops.
Outcome runThermalCrack(LatticeInterface& facade, ModelData& model, int nx, int cycles) {
    kavoro::RecordingOutput out;
    Outcome outcome;
    Global g{&out};
    const char* error = g.init(&model, false, QString(), {}, false);
    EXPECT_EQ(error, nullptr);
    if (error != nullptr) return outcome;
    voduzavavedur::FluidJoint& net = *g.fluidNetwork();
    const double r = g.getResolution();
    const double zc = -0.5 * kSide;
    const double start = 1e-4;
    std::vector<SpringML*> crack;
    for (SpringML* s : g.lattice()->getSprings()) {
        const kavoro::DVect m = midpoint(g, *s);
        if (std::fabs(m.z() - zc) < r / 3.0 && m.x() > -0.9 * kSide && m.x() < -0.1 * kSide &&
            std::fabs(m.y()) < 0.2 * kSide)
            crack.push_back(s);
    }
    for (SpringML* s : crack) {
        s->setBroken(true);
        net.createFJointAtSpring(s, g.lattice(), false, true, &start);
    }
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

    // The rock conducts no heat: only the front of injected fluid changes temperatures here,
    // so what is compared is the front and the share that carries it.  (Conduction at the
    // box faces is a matter of the node exchange, not of the fluid joints'.)
    using P = voduzavavedur::LatticeMaterialParameters;
    const double dtm = g.values().mechanicalTimeStep;
    std::vector<P::Row> rows;
    for (int i = 0; i < g.lattice()->materialParameters().count(); ++i) {
        P::Row row = g.lattice()->materialParameters().row(i);
        row[P::ThermalConductance] = 0.0;
        row[P::HeatCapacity] = 1.0;
        rows.push_back(row);
    }
    g.lattice()->materialParameters().assign(rows);
    g.setThermalTimestep(2.0 * dtm);
    for (SpringML* s : g.lattice()->getSprings()) s->setTemperature(kRock);
    g.setThermalTime(g.values().simulationTime);
    g.values().thermalActive = true;
    g.values().injectedFluidTemperature = kInjected;
    g.values().fluidTimeStepUpdateInterval = 1;
    g.setFluidMaxTimestep(dtm);

    MPIDomainSimple* domain = nullptr;
    if (nx > 1) {
        domain = new MPIDomainSimple(nx, 1, 1, kSide, kSide, kSide);
        EXPECT_TRUE(domain->isValid());
        facade.setMPIDomain(domain);
        facade.setMPIDomainCommunicator(new DomainCommGhost(domain));
        didodave::decomposeBuiltModel(*domain, g, didodave::ShrinkMargins{3.0 * r, false, 0.0});
    }
    const auto positionId = [&](const FJoint& j) { return facade.generateGlobalIDBasedOnPos(&model, j.position); };
    // Every copy of the injection joint starts with its rate and share, as the exchanges
    // would have left them had the pumping started in an earlier step.
    for (FJoint* j : net.fjoints())
        if (positionId(*j) == injectorId) {
            j->injectionRate = 2e-4;  // m3/s
            j->secondaryValue = 1.0;  // the injection joint holds injected fluid only
        }

    for (int call = 0; call < cycles; ++call) g.cycle(4.0 * dtm, 1.0, false, true, false, true, false, false, true);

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
            JointState{j->secondaryValue, j->temperatureFront, j->spring ? j->spring->temperature() : 0.0};
    }
    return outcome;
}

class ThermalFluidCycle : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(MPI_Comm_size(MPI_COMM_WORLD, &size), MPI_SUCCESS);
        ASSERT_EQ(MPI_Comm_rank(MPI_COMM_WORLD, &rank), MPI_SUCCESS);
        if (size != 2) GTEST_SKIP() << "the crack crosses the face between two boxes along x";
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        threads = facade.noThreads();
        facade.setNoThreads(2);
    }
    void TearDown() override {
        if (size != 2) return;
        facade.deleteMpi();
        facade.setNoThreads(threads);
        qInstallMessageHandler(previous);
    }

    int size = 0, rank = 0, threads = 0;
    QtMessageHandler previous = nullptr;
    LatticeInterface& facade = mpitest::worldFacade();
};

TEST_F(ThermalFluidCycle, InjectedShareAndFrontMatchOneProcess) {
    ModelData alone, split;
    describeModel(alone);
    describeModel(split);
    const int cycles = 2;
    const Outcome one = runThermalCrack(facade, alone, 1, cycles);
    const Outcome many = runThermalCrack(facade, split, 2, cycles);
    facade.deleteMpi();
    ASSERT_GT(one.joints.size(), 20u);

    // The share moves through fixed-point sums along pipes whose flows agree exactly, so it
    // agrees to round-off; the front flag and the temperature it holds agree exactly.
    int missing = 0, differing = 0, reachedHere = 0;
    double worst = 0.0;
    for (const auto& [id, state] : many.joints) {
        const auto it = one.joints.find(id);
        if (it == one.joints.end()) {
            ++missing;
            continue;
        }
        const JointState& expected = it->second;
        const double ds = std::fabs(state.share - expected.share) / std::max(expected.share, 1e-9);
        worst = std::max(worst, ds);
        if (ds > 1e-6 || state.front != expected.front ||
            (expected.front && state.springTemperature != expected.springTemperature))
            ++differing;
        if (expected.share > 1e-9) ++reachedHere;
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(differing, 0) << "largest relative difference of the injected share " << worst;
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

} // namespace
