// A pumping run through the whole model: a small block crossed by three fracture planes, one
// horizontal borehole with a stage of one cluster and a stage of two, and a pumping schedule,
// built by Global::init and cycled with mechanics.  Every step is checked against what the
// schedule and the wellbore's relaxation rule give, worked out here from the cluster
// pressures, and the fluid pumped is found again in the fracture network.

#include "facadetesting.h"
#include "pumpingmodel.h"

#include "driver/driverhistories.h"
#include "driver/global.h"
#include "driver/histories.h"
#include "facade/archive.h"
#include "facade/history.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"
#include "wellbore/clust.h"
#include "wellbore/fluidbhcontainer.h"
#include "wellbore/simplifiedlogic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace pumping_test {

using voduzavavedur::Clust;
using voduzavavedur::CyclePhase;
using voduzavavedur::FJoint;
using voduzavavedur::FluidBHNode;
using voduzavavedur::FluidBorehole;
using voduzavavedur::FluidJoint;
using voduzavavedur::Global;
using voduzavavedur::InjectionRate;
using voduzavavedur::ModelData;

using pumpingmodel::kBoreholeRadius;
using pumpingmodel::kBulkModulus;
using pumpingmodel::kClusterX;
using pumpingmodel::kViscosity;

// The rate the schedule asks for in the sub-step [t, t + dt] at its middle, and the stage of the
// row in force; no stage while the row in force has not started.
struct Scheduled {
    double rate = 0.0;
    QString stage;
};
Scheduled scheduled(const std::vector<InjectionRate>& rows, double t, double dt) {
    std::size_t i = 0;
    while (i < rows.size() && t > rows[i].finishTime) ++i;
    if (i == rows.size() || t <= rows[i].startTime) return {};
    const InjectionRate& r = rows[i];
    const double m = t - r.startTime + 0.5 * dt;
    return {r.initialRate + (r.finalRate - r.initialRate) / (r.finishTime - r.startTime) * m, r.stageName};
}

// Fluid a joint holds beyond a dry joint at zero pressure: its volume filled to its saturation,
// and what its pressure compressed into it at the joint's modulus.  Kept as two parts, since the
// compressed part is some 1e-11 of the filled one and would drown in its rounding.
struct Held {
    double filled = 0.0;
    double compressed = 0.0;
};
Held heldFluid(const FJoint& j) {
    const double bulkFactor = j.spring->bulkFactor();
    const double modulus = bulkFactor != 0.0 ? bulkFactor * j.startAperture : kBulkModulus;
    return {j.volume * j.saturation, j.volume * j.pressure / modulus};
}

// Follows the run step by step: the head's rate against the schedule, each cluster node's
// outflow against the relaxation rule, the rates handed to the joints against the outflows,
// and the fluid those rates put into the network.
class PumpingLedger : public voduzavavedur::ICycleObserver {
public:
    PumpingLedger(Global& g, const FluidBorehole& borehole, const std::vector<InjectionRate>& rows)
        : g_(g), borehole_(borehole), rows_(rows) {}

    void phaseDone(CyclePhase phase, unsigned int) override {
        const FluidJoint& net = *g_.fluidNetwork();
        if (phase == CyclePhase::StepBegin) {
            // The rates the coming pressure pass injects: set by the previous step's wellbore.
            ratesInForce_ = 0.0;
            for (const FJoint* j : net.fjoints()) ratesInForce_ += j->injectionRate;
            jointsAtStart_ = net.getFJointCount();
            timeAtStart_ = g_.values().simulationTime;
            return;
        }
        if (phase != CyclePhase::Fluid) return;
        const double dt = g_.values().timeStep;
        injected += ratesInForce_ * dt;
        pumpedBefore += lastHeadRate_ * dt;
        ++steps;
        EXPECT_EQ(net.getFJointCount(), jointsAtStart_) << "no crack grows at these rates";

        const FluidBHNode* head = borehole_.head();
        const Scheduled s = scheduled(rows_, timeAtStart_, dt);
        ASSERT_NEAR(head->inflow, s.rate, 1e-12 * std::max(std::fabs(s.rate), 1e-15)) << "t = " << timeAtStart_;
        lastHeadRate_ = head->inflow;

        std::vector<const FluidBHNode*> open;
        for (const FluidBHNode* n = head->next; n != nullptr; n = n->next)
            if (!s.stage.isEmpty() && n->name == s.stage) open.push_back(n);
        double out = 0.0;
        for (const FluidBHNode* n = head->next; n != nullptr; n = n->next) {
            // Each cluster's inside joints share its node's outflow.
            double rates = 0.0;
            for (const auto* joint : n->cluster->getFJointsInside())
                rates += static_cast<const FJoint*>(joint)->injectionRate;
            EXPECT_NEAR(rates, n->outflow, 1e-12 * std::max(std::fabs(n->outflow), 1e-15));
            out += n->outflow;
        }
        EXPECT_NEAR(out, head->inflow, 1e-12 * std::max(std::fabs(head->inflow), 1e-15))
            << "the clusters take what is pumped";

        if (open.size() == 2) {
            checkRelaxation(open, s, head->inflow);
            ++relaxedSteps;
        } else if (open.size() == 1) {
            EXPECT_DOUBLE_EQ(open[0]->outflow, head->inflow) << "a stage of one cluster takes it all";
        }
        for (const FluidBHNode* n = head->next; n != nullptr; n = n->next) {
            lastOutflow_[n] = n->outflow;
            EXPECT_EQ(n->cluster->isActive(), std::find(open.begin(), open.end(), n) != open.end());
        }
        lastStage_ = s.stage;
    }

    double injected = 0.0;      // m3 the joints' rates put in
    double pumpedBefore = 0.0;  // m3 the head pumped, handed on one step later
    int steps = 0;
    int relaxedSteps = 0;

private:
    // The first open cluster's outflow moves from its previous value toward its pressure
    // target; the last open one takes the rest.  The targets average the clusters' mean
    // joint pressures and differ by the wellbore friction between the two clusters.
    void checkRelaxation(const std::vector<const FluidBHNode*>& open, const Scheduled& s, double q0) {
        double pressure[2];
        for (int k = 0; k < 2; ++k) {
            double sum = 0.0;
            const auto& joints = open[static_cast<std::size_t>(k)]->cluster->getFJointsInside();
            for (const auto* joint : joints) sum += static_cast<const FJoint*>(joint)->pressure;
            pressure[k] = sum / static_cast<double>(joints.size());
        }
        // Friction 8 mu / (pi a^4) per metre (pi as the friction law has it) over the segments
        // from the closed first cluster to the second open one.
        const double perMetre = 8.0 * kViscosity / 3.14159265 / std::pow(kBoreholeRadius, 4);
        const double drop = perMetre * (kClusterX[0] - kClusterX[2]) * q0;
        const double mean = 0.5 * (pressure[0] + pressure[1]);
        const double target[2] = {mean + 0.5 * drop, mean - 0.5 * drop};
        // A new stage starts from an even split of its first rate.
        const double previous = s.stage != lastStage_ ? rowRate(s.stage) / 2.0 : lastOutflow_.count(open[0]) ? lastOutflow_.at(open[0]) : -1.0;
        const double q = std::fabs(q0 / 2.0);
        const double expected = previous + q * borehole_.relaxationFactor() * (target[0] - pressure[0]) /
                                               std::max(std::fabs(target[0]), 1e5);
        EXPECT_NEAR(open[0]->outflow, expected, 1e-12 * std::fabs(expected));
        EXPECT_NEAR(open[1]->outflow, q0 - expected, 1e-12 * std::fabs(q0));
    }
    double rowRate(const QString& stage) const {
        for (const InjectionRate& r : rows_)
            if (r.stageName == stage) return r.initialRate;
        return 0.0;
    }

    Global& g_;
    const FluidBorehole& borehole_;
    const std::vector<InjectionRate>& rows_;
    double ratesInForce_ = 0.0;
    double timeAtStart_ = 0.0;
    double lastHeadRate_ = 0.0;
    qsizetype jointsAtStart_ = 0;
    QString lastStage_;
    std::map<const FluidBHNode*, double> lastOutflow_;
};

class Pumping : public pumpingmodel::PumpingModel {};

TEST_F(Pumping, ScheduleSplitAndHistoriesThroughARunWithMechanics) {
    FluidBorehole& borehole = scheduleRun();
    ASSERT_FALSE(HasFailure());
    FluidBHNode* head = borehole.head();
    PumpingLedger ledger(g, borehole, rows);
    g.setCycleObserver(&ledger);
    // A first call ends inside the second stage, with a history record at its last step.
    facadetest::facade().setHistSamplingInterval(30);
    cycle(30.0, true);
    facadetest::facade().setHistSamplingInterval(samplingInterval);

    // The cluster histories found the second cluster and its borehole node: the last record
    // holds that cluster's mean joint pressure and the node's outflow.
    const voduzavavedur::HistContainer& histories = g.histories().container();
    ASSERT_EQ(histories.getRecordSize(), 4);
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(histories.histories()[std::size_t(i)]->isActive()) << i;
    std::vector<double> last(4, -1.0);
    histories.getRecord(histories.getRecordCount() - 1, last.data(), 4);
    const FluidBHNode* second = head->next->next;
    double pressure = 0.0;
    for (const auto* joint : second->cluster->getFJointsInside())
        pressure += static_cast<const FJoint*>(joint)->pressure;
    pressure /= static_cast<double>(second->cluster->getFJointsInside().size());
    EXPECT_EQ(last[0], g.values().simulationTime);
    ASSERT_GT(pressure, 0.0);
    EXPECT_NEAR(last[1], pressure, 1e-12 * pressure);
    ASSERT_GT(second->outflow, 0.0);
    EXPECT_EQ(last[2], second->outflow);
    // The cluster's fluid volume: the joints the cluster took over when it was switched on.
    double volume = 0.0;
    for (const FJoint* j : g.fluidNetwork()->fjoints())
        if (j->cluster == second->cluster) volume += j->volume;
    ASSERT_GT(volume, 0.0);
    EXPECT_NEAR(last[3], volume, 1e-12 * volume);

    // The second call runs past the end of the schedule.
    cycle(10.0, true);
    g.setCycleObserver(nullptr);

    ASSERT_GE(ledger.steps, 40);
    EXPECT_GE(ledger.relaxedSteps, 20) << "the two-cluster stage was relaxed step by step";
    ASSERT_GT(ledger.injected, 0.0);
    EXPECT_NEAR(ledger.injected, ledger.pumpedBefore, 1e-12 * ledger.injected)
        << "the wellbore hands the network all it pumps";
    // After the last row every cluster is off and nothing more is pumped.
    EXPECT_EQ(head->inflow, 0.0);
    for (const Clust* c : clusters) EXPECT_FALSE(c->isActive());
}

TEST_F(Pumping, PumpedVolumeIsTheFluidGainedByTheNetwork) {
    // Without the rock's motion, which presses on the joints' fluid through the joint springs,
    // and with fixed apertures, the fluid the joints hold follows from their volumes,
    // saturations and pressures alone.
    FluidBorehole& borehole = scheduleRun();
    ASSERT_FALSE(HasFailure());
    // Apertures that widen with the fluid taken in would hold it twice over in this count.
    g.setAllowApertureChange(false);
    const FluidJoint& net = *g.fluidNetwork();
    PumpingLedger ledger(g, borehole, rows);
    g.setCycleObserver(&ledger);
    // The first step pumps nothing (the schedule starts with it); the joints' volumes are
    // those of the fluid steps from then on.
    cycle(1.0, false);
    ASSERT_EQ(ledger.injected, 0.0);
    std::map<const FJoint*, Held> before;
    for (const FJoint* j : net.fjoints()) before[j] = heldFluid(*j);
    cycle(39.0, false);
    g.setCycleObserver(nullptr);
    ASSERT_GE(ledger.steps, 40);
    ASSERT_GT(ledger.injected, 0.0);
    EXPECT_NEAR(ledger.injected, ledger.pumpedBefore, 1e-12 * ledger.injected);
    ASSERT_EQ(static_cast<std::size_t>(net.getFJointCount()), before.size());
    double held = 0.0;
    for (const FJoint* j : net.fjoints()) {
        const Held now = heldFluid(*j);
        const Held& then = before.at(j);
        held += (now.filled - then.filled) + (now.compressed - then.compressed);
    }
    EXPECT_NEAR(held, ledger.injected, 1e-9 * ledger.injected) << "the pumped fluid is in the network";
}

TEST_F(Pumping, ProppantPlacementTakesTheRunningModelsProppantRecord) {
    // Joints at least twice the particle diameter wide take the volume fraction.
    voduzavavedur::FluidBHContainer& wellbore = *g.getFBoreholeContainer();
    wellbore.proppant.particleDiameter = 2e-5;
    wellbore.proppant.screenOutRatio = 2.0;
    const FluidJoint& net = *g.fluidNetwork();
    QString message;
    ASSERT_TRUE(g.lattice()->applyProppantVolumeFraction(nullptr, true, QString(), 0.3, message))
        << message.toStdString();
    int open = 0;
    int taking = 0;
    for (const FJoint* j : net.fjoints()) {
        if (!(j->aperture > 0.0)) continue;
        ++open;
        if (j->aperture >= 4e-5) {
            ++taking;
            EXPECT_EQ(j->proppantConcentration, 0.3);
        }
    }
    ASSERT_GT(taking, 0);
    EXPECT_TRUE(message.startsWith(QStringLiteral("%1 fluid nodes were selected\n").arg(open)))
        << message.toStdString();

    // A lattice that is not the running model's has no proppant record to go by.
    Global* running = Global::instance;
    Global::instance = nullptr;
    message.clear();
    const bool applied = g.lattice()->applyProppantArealConcentration(nullptr, true, QString(), 3.0, false, message);
    Global::instance = running;
    EXPECT_FALSE(applied);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Make sure that borehole logic is active"))) << message.toStdString();
}

// A borehole pumped at pressure (Pa): a segment down 1 m from the head, without a cluster,
// then an open hole of 0.2 m radius along -x, the stage "Stage 1".
voduzavavedur::ZvBorehole openHoleBelowTheHead(double pressure) {
    voduzavavedur::ZvBorehole hole;
    hole.radius = kBoreholeRadius;
    hole.pressure = pressure;
    voduzavavedur::Segment lead;
    lead.setEnds(kavoro::DVect(-0.6, 0.0, 0.0), kavoro::DVect(-0.6, 0.0, -1.0));
    hole.segments.push_back(lead);
    voduzavavedur::Segment open;
    open.type = voduzavavedur::Segment::OpenHole;
    open.setEnds(kavoro::DVect(-0.6, 0.0, -1.0), kavoro::DVect(-1.4, 0.0, -1.0));
    open.openHoleTopRadius = open.openHoleBottomRadius = 0.2 / 0.0254;  // 0.2 m, given in inches
    open.stageName = QStringLiteral("Stage 1");
    hole.segments.push_back(open);
    return hole;
}

// A borehole pumped at a pressure from a head 1 m above its open hole, in a model whose gravity
// is 5 m/s2: the hole's node starts from the pumped pressure and the fluid column above it
// under the model's gravity, and the joints that the removal of its core opens take that
// pressure.
TEST(WellboreHydrostatics, NodesBelowTheHeadStartAtTheColumnUnderTheModelsGravity) {
    facadetest::facade().setCanceled(false);
    ModelData model;
    smallblock::describe(model, 2.0, 16.0, false);
    smallblock::addWater(model);
    model.fluidSettings.fluidCavitationPressure = 0.0;
    model.gravity = 5.0;
    constexpr double kPumped = 1e5;  // Pa
    model.boreholes.push_back(openHoleBelowTheHead(kPumped));
    kavoro::RecordingOutput out;
    Global g(&out);
    ASSERT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
    voduzavavedur::FluidBHContainer* wellbore = g.getFBoreholeContainer();
    ASSERT_NE(wellbore, nullptr);
    const FluidBHNode* head = wellbore->boreholes()[0]->head();
    ASSERT_EQ(head->position.z(), 0.0);
    const FluidBHNode* node = head->next;
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->cluster, nullptr);
    ASSERT_EQ(node->position.z(), -1.0);
    const double density = g.fluidNetwork()->fluids().modelFluid().density;
    const double expected = kPumped + 1.0 * density * 5.0;
    EXPECT_DOUBLE_EQ(node->initialPressure, expected);

    g.lattice()->removeCore(wellbore, true, false);
    const auto& joints = node->cluster->getFJointsInside();
    ASSERT_FALSE(joints.empty());
    for (const auto* joint : joints) EXPECT_DOUBLE_EQ(static_cast<const FJoint*>(joint)->pressure, expected);
}

// The wellbore's friction law takes the model fluid's flow behaviour index, as the fracture
// network's flow coefficient does: the Newtonian law for an index of exactly 1, the power law
// otherwise, whatever the fluid's Newtonian flag says.
TEST(WellboreFriction, FollowsTheFlowBehaviourIndexNotTheNewtonianFlag) {
    struct Case {
        bool newtonian;
        double index;
    };
    const Case cases[] = {{true, 1.0}, {true, 0.5}, {false, 0.5}, {false, 1.0}};
    for (const Case& k : cases) {
        facadetest::facade().setCanceled(false);
        ModelData model;
        smallblock::describe(model, 2.0, 16.0, false);
        voduzavavedur::FluidProperty& water = smallblock::addWater(model);
        water.newtonian = k.newtonian;
        water.flowBehaviorIndex = k.index;
        water.flowConsistencyIndex = 0.02;
        model.fluidSettings.fluidCavitationPressure = 0.0;
        model.boreholes.push_back(openHoleBelowTheHead(1e5));
        kavoro::RecordingOutput out;
        Global g(&out);
        ASSERT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
        ASSERT_NE(g.getFBoreholeContainer(), nullptr);
        const FluidBorehole& borehole = *g.getFBoreholeContainer()->boreholes()[0];
        const auto& fluid = g.fluidNetwork()->fluids().modelFluid();
        const double a = borehole.radius();
        const double n = k.index;
        const double expected =
            n == 1.0 ? 8.0 * fluid.viscosity / 3.14159265 / std::pow(a, 4)
                     : 2.0 * fluid.consistencyIndex / a * std::pow((1.0 + 3.0 * n) / (3.14159265 * n * a * a * a), n);
        EXPECT_DOUBLE_EQ(borehole.frictionCoefficient(), expected) << k.newtonian << " n=" << n;
    }
}

}  // namespace pumping_test

namespace pumping_test {

using voduzavavedur::SimplifiedStage;

TEST_F(Pumping, SimplifiedLogicTakesTheScheduleIntoTheRunningStage) {
    scheduleRun();
    ASSERT_FALSE(HasFailure());
    // Inside the first row: its stage runs, the others wait.
    g.cycle(6.0 * dtm, 1.0, false, true, false, true, true, false, false);
    const double t = g.values().simulationTime;
    ASSERT_GT(t, 0.0);
    ASSERT_LT(t, rows[0].finishTime);

    const SimplifiedStage* first = nullptr;
    const SimplifiedStage* second = nullptr;
    for (const SimplifiedStage& stage : g.simplifiedLogic().stages) {
        if (stage.name == QStringLiteral("1-Stage 1")) first = &stage;
        if (stage.name == QStringLiteral("1-Stage 2")) second = &stage;
    }
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->clusters.size(), 1);
    EXPECT_EQ(second->clusters.size(), 2);
    EXPECT_TRUE(first->active);
    EXPECT_FALSE(second->active);
    EXPECT_TRUE(clusters[0]->isActive());
    EXPECT_FALSE(clusters[1]->isActive());
    EXPECT_FALSE(clusters[2]->isActive());

    // Each step credits the rate at its middle over its length: for a rate rising linearly the
    // sum is the schedule's integral up to the time reached.
    const InjectionRate& r = rows[0];
    const double slope = (r.finalRate - r.initialRate) / (r.finishTime - r.startTime);
    const double pumped = r.initialRate * t + 0.5 * slope * t * t;
    EXPECT_NEAR(first->totInjVol, pumped, 1e-9 * pumped);
    EXPECT_EQ(second->totInjVol, 0.0);

    // The logic relaxes against the rock's Young's modulus (the model's only rock, 10 GPa):
    // the pumped fluid builds up a stage pressure, which reaches its cluster and the
    // cluster's inner joints.
    EXPECT_EQ(g.simplifiedLogic().youngsModulus, 10e9);
    ASSERT_GT(first->pres, 0.0) << "the pumped stage gained no pressure";
    EXPECT_EQ(second->pres, 0.0);
    Clust& c = const_cast<Clust&>(*clusters[0]);
    EXPECT_EQ(c.pressure, first->pres);
    ASSERT_FALSE(c.pathOneFJoints().isEmpty()) << "switching the cluster on gave it its joints";
    for (const auto* joint : c.pathOneFJoints()) EXPECT_EQ(joint->getPressure(false), c.pressure);
}

}  // namespace pumping_test

namespace pumping_test {

// The first cluster shrunk to a ball that few springs of its plane cross.
class PumpingSmallCluster : public Pumping {
protected:
    void adjust(ModelData& m) override { m.boreholes[0].segments[0].clusters[0].radius = 0.09; }
};

TEST_F(PumpingSmallCluster, ClusterShortOfFluidJointsIsReportedOnceAndTheBuildFinishes) {
    const QStringList warnings = out.texts(kavoro::RecordingOutput::Kind::Warning);
    ASSERT_EQ(warnings.size(), 1);
    const Clust* small = g.getFBoreholeContainer()->boreholes()[0]->head()->next->cluster;
    const auto count = static_cast<int>(small->getFJointsInside().size());
    ASSERT_LT(count, 3);
    const QString& text = warnings.front();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Invalid number of fluid nodes inside clusters\nThe following "
                                               "cluster(s) have less than 3 internal fluid nodes:\nCluster ")));
    EXPECT_TRUE(text.contains(QStringLiteral(" located at (-0.4,0,-1) has %1 internal fluid node(s).\n").arg(count)))
        << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("Cluster ")), 1) << "the other two clusters hold enough";
    EXPECT_TRUE(text.endsWith(QStringLiteral("around the borehole and clusters.\n")));
    EXPECT_EQ(g.buildState(), Global::BuildState::Built);
}

}  // namespace pumping_test

namespace pumping_test {

// Without a flow calibration table the pipes follow the plain cubic law: the fluid pumped into
// the clusters' joints flows on into joints that no cluster feeds, and the network holds what
// was pumped.
class PumpingWithoutCalibration : public Pumping {
protected:
    void adjust(ModelData& m) override { m.flowCalibrationFactors.clear(); }
};

// The fluid network's block of the model state starts with the fluid time step, the time the
// run advanced the network to, the safety factor and the largest conductance-to-volume ratio
// of the last time-step computation.
TEST_F(PumpingWithoutCalibration, TheNetworksBlockKeepsItsTimeAndLargestConductanceRatio) {
    scheduleRun();
    ASSERT_FALSE(HasFailure());
    cycle(1e-6, false);
    FluidJoint& net = *g.fluidNetwork();
    ASSERT_GT(g.values().simulationTime, 0.0);
    EXPECT_EQ(net.time(), g.values().simulationTime);
    ASSERT_GT(net.largestConductanceRatio(), 0.0);

    std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
    {
        voduzavavedur::Archive out(stream, true);
        QHash<std::int64_t, FJoint*> byId;
        net.archive(out, byId);
    }
    const std::string bytes = stream.str();
    ASSERT_GE(bytes.size(), 4 * sizeof(double));
    double head[4];
    std::memcpy(head, bytes.data(), sizeof(head));
    EXPECT_EQ(head[0], net.fTimeStep());
    EXPECT_EQ(head[1], g.values().simulationTime);
    EXPECT_EQ(head[2], net.timeStepSafetyFactor());
    EXPECT_EQ(head[3], net.largestConductanceRatio());
}

TEST_F(PumpingWithoutCalibration, FluidLeavesThePumpedJoints) {
    FluidBorehole& borehole = scheduleRun();
    ASSERT_FALSE(HasFailure());
    g.setAllowApertureChange(false);
    const FluidJoint& net = *g.fluidNetwork();
    // Conducting pipes make the fluid step far shorter than the mechanical one: a few dozen
    // fluid steps, after the first one (which pumps nothing).
    cycle(1e-6, false);
    const double step = g.values().timeStep;
    ASSERT_GT(step, 0.0);
    ASSERT_LT(step, 1e-2 * dtm) << "the pipes conduct";
    std::map<const FJoint*, Held> before;
    for (const FJoint* j : net.fjoints()) before[j] = heldFluid(*j);
    PumpingLedger ledger(g, borehole, rows);
    g.setCycleObserver(&ledger);
    g.cycle(40.0 * step, 1.0, false, false, false, true, false, false, false);
    g.setCycleObserver(nullptr);
    ASSERT_GT(ledger.injected, 0.0);

    std::set<const FJoint*> pumped;
    for (const Clust* c : clusters)
        for (const auto* joint : c->getFJointsInside()) pumped.insert(static_cast<const FJoint*>(joint));
    double reached = 0.0;  // m3 gained by joints that no cluster pumps into
    double held = 0.0;     // m3 gained by all joints
    for (const FJoint* j : net.fjoints()) {
        const Held now = heldFluid(*j);
        const Held& then = before.at(j);
        const double gained = (now.filled - then.filled) + (now.compressed - then.compressed);
        held += gained;
        if (!pumped.count(j)) reached += gained;
    }
    EXPECT_GT(reached, 0.0) << "the pipes carried fluid away from the pumped joints";
    EXPECT_NEAR(held, ledger.injected, 1e-9 * ledger.injected) << "the pumped fluid is in the network";
}

}  // namespace pumping_test

namespace pumping_test {

// A block without joints and a borehole whose only completion is an open hole from x = -0.6 to
// -1.4: the open hole is one wellbore volume, whose pressure the fluid joints on its surface carry
// once its core is removed.
class OpenHolePumping : public ::testing::Test {
protected:
    static constexpr double kRate = 1e-7;  // m3/s
    static constexpr double kLength = 0.8;  // m along the borehole

    void SetUp() override {
        facadetest::facade().setCanceled(false);
        smallblock::describe(model, 2.0, 16.0, false);
        smallblock::addWater(model);
        model.proppantSettings.particleDensity = 2650.0;
        model.fluidSettings.fluidCavitationPressure = 0.0;
        voduzavavedur::ZvBorehole hole;
        hole.radius = kBoreholeRadius;
        voduzavavedur::Segment open;
        open.type = voduzavavedur::Segment::OpenHole;
        open.setEnds(kavoro::DVect(-0.6, 0.0, -1.0), kavoro::DVect(-0.6 - kLength, 0.0, -1.0));
        open.openHoleTopRadius = open.openHoleBottomRadius = 0.2 / 0.0254;  // 0.2 m, given in inches
        open.stageName = QStringLiteral("Stage 1");
        hole.segments.push_back(open);
        // In force from before the run starts, so that every step pumps.
        hole.injectionRates = {pumpingmodel::row(-1.0, 1e3, kRate, kRate, "Stage 1")};
        model.boreholes.push_back(hole);
        ASSERT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
        wellbore = g.getFBoreholeContainer();
        ASSERT_NE(wellbore, nullptr);
        ASSERT_EQ(wellbore->getBoreholeCount(), 1);
        const voduzavavedur::FluidBHNode* node = wellbore->boreholes()[0]->head()->next;
        ASSERT_NE(node, nullptr);
        hole_ = node->cluster;
        ASSERT_NE(hole_, nullptr);
        ASSERT_EQ(hole_->kind(), Clust::OpenHole);
        g.setFluidMaxTimestep(1e-3);
    }
    void TearDown() override { facadetest::facade().setCanceled(false); }

    void pump(double span) { g.cycle(span, 1.0, false, false, false, true, false, false, false); }

    ModelData model;
    kavoro::RecordingOutput out;
    Global g{&out};
    voduzavavedur::FluidBHContainer* wellbore = nullptr;
    Clust* hole_ = nullptr;
};

TEST_F(OpenHolePumping, WithoutItsCoreRemovedTheHoleIsNotPumped) {
    ASSERT_EQ(hole_->globalFJointCount(), 0) << "no joint crosses the intact open hole";
    try {
        pump(0.01);
        FAIL() << "the cycle pumped into an open hole without fluid joints";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message().toStdString(),
                  "Cluster 1-1-1 is an open-hole completion without fluid nodes inside: the fluid pumped into it "
                  "would be lost. Remove the core from the open hole completion before pumping.");
    }
    EXPECT_EQ(g.values().simulationTime, 0.0) << "refused before anything moved";
    // A run without fluid does not pump and goes on.
    const double step = g.values().mechanicalTimeStep;
    ASSERT_NO_THROW(g.cycle(3.0 * step, 1.0, false, true, false, false, false, false, false));
    EXPECT_GT(g.values().simulationTime, 0.0);
}

TEST_F(OpenHolePumping, WithItsCoreRemovedThePumpedFluidIsHeldInTheHole) {
    g.lattice()->removeCore(wellbore, true, false);
    ASSERT_GT(hole_->globalFJointCount(), 0) << "the hole's surface became open cracks";
    const FJoint* surface = static_cast<const FJoint*>(hole_->getFJointsInside().front());
    const double p0 = surface->pressure;
    std::map<const FJoint*, double> before;
    for (const FJoint* j : g.fluidNetwork()->fjoints()) before[j] = j->volume * j->saturation;
    pump(0.05);
    const double t = g.values().simulationTime;
    ASSERT_GT(t, 0.0);
    // The schedule's constant rate over the time run, by hand.
    const double injected = kRate * t;
    // The hole holds its fluid compressed in the borehole's cylinder over the hole's length:
    // dV = pi r^2 L dp / K.
    const double capacity = 3.141592653589793 * kBoreholeRadius * kBoreholeRadius * kLength;
    const double inHole = capacity * (surface->pressure - p0) / kBulkModulus;
    double inNetwork = 0.0;
    double leaked = 0.0;
    std::set<const FJoint*> inside;
    for (const auto* joint : hole_->getFJointsInside()) inside.insert(static_cast<const FJoint*>(joint));
    for (const FJoint* j : g.fluidNetwork()->fjoints()) {
        leaked += j->leakoffVolume;
        if (inside.count(j)) {
            EXPECT_EQ(j->pressure, surface->pressure) << "the hole's joints share its pressure";
            continue;
        }
        inNetwork += j->volume * j->saturation - (before.count(j) ? before.at(j) : 0.0);
    }
    ASSERT_GT(inHole, 0.0);
    EXPECT_NEAR(inHole + inNetwork + leaked, injected, 1e-9 * injected)
        << "hole " << inHole << " network " << inNetwork << " leaked " << leaked;
}

}  // namespace pumping_test
