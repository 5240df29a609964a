// The main cycle loop on a running lattice built from a small description: time advance, the
// order of the phases of a step, cancellation, the timing report, and springs that break in a
// block pulled apart.

#include "debugcapture.h"
#include "facadetesting.h"
#include "poolscope.h"
#include "smallblock.h"

#include "driver/global.h"
#include "driver/histcontainer.h"
#include "fluid/fjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"
#include "recordingoutput.h"
#include "sublattice/gridsb.h"
#include "sublattice/nodesb.h"
#include "sublattice/sblattice.h"
#include "sublattice/springsb.h"
#include "sublattice/zonesb.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace maincycle_test {

using kavoro::RecordingOutput;
using voduzavavedur::CyclePhase;
using voduzavavedur::Global;
using voduzavavedur::LatticeInterface;
using voduzavavedur::ModelData;

using kavoro::DebugCapture;

// The seconds a timing-report line gives, -1 when it gives none.
double reportedSeconds(const QString& line) {
    const QRegularExpressionMatch m = QRegularExpression(R"(:\s*([-0-9.eE+]+)\s+seconds)").match(line);
    return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
}

// Records every phase with its step; may run an action after a phase.
class PhaseLog final : public voduzavavedur::ICycleObserver {
public:
    struct Entry {
        CyclePhase phase;
        unsigned int step;
    };
    void phaseDone(CyclePhase phase, unsigned int step) override {
        entries.push_back({phase, step});
        if (after) after(phase, step);
    }
    std::vector<Entry> entries;
    std::function<void(CyclePhase, unsigned int)> after;
};

// Counts the facade's cycle signals while it lives.
class SignalCount {
public:
    explicit SignalCount(LatticeInterface& f) {
        connections_[0] = QObject::connect(&f, &LatticeInterface::cycleStarted, [this](double span) {
            ++started;
            lastSpan = span;
        });
        connections_[1] = QObject::connect(&f, &LatticeInterface::stepCountChanged, [this](int step) {
            steps.push_back(step);
        });
        connections_[2] = QObject::connect(&f, &LatticeInterface::cycleCompleted, [this] { ++completed; });
    }
    ~SignalCount() {
        for (const auto& c : connections_) QObject::disconnect(c);
    }
    int started = 0;
    int completed = 0;
    double lastSpan = 0.0;
    std::vector<int> steps;

private:
    QMetaObject::Connection connections_[3];
};

// A small Voronoi block built through the initialisation sequence.
class MainCycle : public ::testing::Test {
protected:
    void SetUp() override {
        facadetest::facade().setCanceled(false);
        smallblock::describe(model, 4.0, 50.0, true);
        voduzavavedur::History cracks;
        cracks.type = voduzavavedur::History::Cracks;
        model.histories.push_back(cracks);
        ASSERT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
        dt = g.values().mechanicalTimeStep;
        ASSERT_GT(dt, 0.0);
        // Only what the cycle reports is checked.
        out.clear();
    }
    void TearDown() override {
        facadetest::facade().setCanceled(false);
        facadetest::facade().setHistSamplingInterval(2000);
    }

    // A mechanical run of span seconds.
    void run(double span) { g.cycle(span, 1.0, false, true, false, false, false, false, false); }

    // Two sub-lattice nodes 0.1 m apart about the block's centre, joined by a facet of 0.01 m2,
    // in one zone of 1 m switched on with the sub-lattice at a resolution of 10 cm.
    struct SubLatticePair {
        voduzavavedur::GridSB* grid = nullptr;
        int a = -1;
        int b = -1;
    };
    SubLatticePair twoSubLatticeNodes() {
        voduzavavedur::SBLattice* sub = g.subLattice();
        EXPECT_NE(sub, nullptr);
        model.subgridActive = true;
        model.subgridResolution = 10.0;  // cm
        sub->takeSettings(model);
        EXPECT_TRUE(sub->active());
        auto& nodes = g.lattice()->getNodes();
        kavoro::DVect centre;
        for (std::int64_t i = 0; i < nodes.size(); ++i) centre += nodes[i]->position();
        centre /= static_cast<double>(nodes.size());
        voduzavavedur::GridSB& grid = sub->gridSB();
        grid.buildZones(centre - kavoro::DVect(0.5, 0.5, 0.5), 1.0, 1.0, 1.0, 1, 1, 1);
        const auto add = [&grid](const kavoro::DVect& p) {
            auto* node = new voduzavavedur::NodeSB;
            node->writablePosition() = p;
            node->setResolutionFactor(0.2);
            return grid.addNode(node);
        };
        const int a = add(centre + kavoro::DVect(0.05, 0.0, 0.0));
        const int b = add(centre - kavoro::DVect(0.05, 0.0, 0.0));
        grid.connections().resize(2);
        grid.connections()[a].connections.append(voduzavavedur::SBConnection{b, 0.01, centre, false});
        grid.connections()[b].connections.append(voduzavavedur::SBConnection{a, 0.01, centre, false});
        grid.assignNodesToZones();
        return {&grid, a, b};
    }

    // Holds the block's -x face and pulls its +x face along x at speed (m/s): the nodes within
    // one resolution of either face get a fixed x velocity.
    void pullBlock(double speed) {
        const double r = g.getResolution();
        namespace nf = voduzavavedur::nodeflags;
        for (voduzavavedur::Node* node : g.lattice()->getNodes()) {
            const double x = node->position().x();
            if (x > -r) {
                node->addFlags(nf::kFixedVelocityX);
                node->velocity() = kavoro::DVect(speed, 0.0, 0.0);
            } else if (x < -4.0 + r) {
                node->addFlags(nf::kFixedVelocityX);
                node->velocity() = kavoro::DVect(0.0, 0.0, 0.0);
            }
        }
    }

    int brokenSprings() const {
        int n = 0;
        for (const voduzavavedur::SpringML* s : g.lattice()->getSprings())
            if (s->broken()) ++n;
        return n;
    }

    ModelData model;
    RecordingOutput out;
    Global g{&out};
    double dt = 0.0;
};

TEST_F(MainCycle, AdvancesTheTimeByWholeStepsAndRunsThePhasesInOrder) {
    PhaseLog log;
    g.setCycleObserver(&log);
    SignalCount emitted(facadetest::facade());
    const double span = 4.5 * dt;
    run(span);

    // Steps are taken while the end time lies ahead: 5 steps of dt.
    double expectedTime = 0.0;
    unsigned int expectedSteps = 0;
    while (expectedTime < span) {
        expectedTime += dt;
        ++expectedSteps;
    }
    ASSERT_EQ(expectedSteps, 5u);
    EXPECT_EQ(g.values().simulationTime, expectedTime);
    EXPECT_EQ(g.stepCount(), expectedSteps);
    EXPECT_TRUE(g.values().hasCycled);

    const std::vector<CyclePhase> perStep = {CyclePhase::StepBegin, CyclePhase::ForceDisplacement,
                                             CyclePhase::NodeForceExchange, CyclePhase::Motion,
                                             CyclePhase::TimeAdvance, CyclePhase::HistorySample,
                                             CyclePhase::StepEnd};
    ASSERT_EQ(log.entries.size(), perStep.size() * expectedSteps);
    for (std::size_t i = 0; i < log.entries.size(); ++i) {
        EXPECT_EQ(log.entries[i].phase, perStep[i % perStep.size()]) << "entry " << i;
        EXPECT_EQ(log.entries[i].step, i / perStep.size() + 1) << "entry " << i;
    }
    EXPECT_EQ(emitted.started, 1);
    EXPECT_EQ(emitted.lastSpan, span);
    EXPECT_EQ(emitted.steps, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(emitted.completed, 1);
    // The "Cycling..." report began and ended.
    EXPECT_TRUE(out.texts(RecordingOutput::Kind::Progress).contains("Cycling..."));
    EXPECT_TRUE(out.progressBalanced());

    // A second call counts its own steps from 0; the clock goes on.
    log.entries.clear();
    run(1.5 * dt);
    EXPECT_EQ(g.stepCount(), 2u);
    EXPECT_EQ(g.values().simulationTime, expectedTime + dt + dt);
}

TEST_F(MainCycle, WithoutMechanicsOrWithZeroSpanNothingMoves) {
    PhaseLog log;
    g.setCycleObserver(&log);
    SignalCount emitted(facadetest::facade());
    g.setAllowGuiAcess(false);
    run(0.0);
    EXPECT_TRUE(g.allowGuiAcess()) << "a zero span still gives access back";
    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(emitted.started, 0);
    EXPECT_EQ(g.values().simulationTime, 0.0);

    // Neither mechanics nor fluid: the clock advances by the mechanical step, no spring is visited.
    g.cycle(2.5 * dt, 1.0, false, false, false, false, false, false, false);
    EXPECT_EQ(g.stepCount(), 3u);
    for (const auto& e : log.entries) EXPECT_NE(e.phase, CyclePhase::ForceDisplacement);
    EXPECT_NEAR(g.values().simulationTime, 3.0 * dt, 1e-9 * dt);
}

TEST_F(MainCycle, CancelEndsTheRunAfterTheCurrentStep) {
    PhaseLog log;
    log.after = [](CyclePhase phase, unsigned int step) {
        if (phase == CyclePhase::StepEnd && step == 3) facadetest::facade().setCanceled(true);
    };
    g.setCycleObserver(&log);
    SignalCount emitted(facadetest::facade());
    run(100.0 * dt);
    EXPECT_EQ(g.stepCount(), 3u);
    EXPECT_NEAR(g.values().simulationTime, 3.0 * dt, 1e-9 * dt);
    EXPECT_EQ(emitted.completed, 1) << "a cancelled run still completes its call";
    EXPECT_TRUE(out.progressBalanced());
}

TEST_F(MainCycle, FluidWithoutANetworkRunsMechanicalStepsAndBadStatesAreRefused) {
    // Fluid asked for on a model without a fluid network: mechanical steps only, also with the
    // simplified cluster logic.
    g.cycle(2.5 * dt, 1.0, false, true, false, true, false, false, false);
    EXPECT_EQ(g.stepCount(), 3u);
    g.cycle(2.5 * dt, 1.0, false, true, false, true, true, false, false);
    EXPECT_EQ(g.stepCount(), 3u);

    // A results file is not cycled; a model without time step would never end.
    g.values().resultsFile = true;
    run(dt);
    EXPECT_EQ(out.texts(RecordingOutput::Kind::Warning), QStringList{"Cannot cycle a results file"});
    g.values().resultsFile = false;
    g.values().mechanicalTimeStep = 0.0;
    EXPECT_THROW(run(dt), kavoro::Exception);
}

TEST_F(MainCycle, EndsWithTheTimingReportAndTheClosingLine) {
    DebugCapture capture;
    run(20.5 * dt);
    const QString fd = capture.find(" FD  time                :");
    const QString mot = capture.find(" MOT time                :");
    const QString fluid = capture.find(" total fluid time (including pack/unpack and all-reduce fluid T-step) =");
    ASSERT_FALSE(fd.isEmpty());
    ASSERT_FALSE(mot.isEmpty());
    ASSERT_FALSE(fluid.isEmpty());
    EXPECT_GT(reportedSeconds(fd), 0.0) << fd.toStdString();
    EXPECT_GT(reportedSeconds(mot), 0.0) << mot.toStdString();
    // The fluid part never ran: its timer holds only the report's own start and stop, far
    // below the time of the force-displacement passes.
    const QRegularExpressionMatch m = QRegularExpression(R"(=\s*([-0-9.eE+]+)\s+seconds)").match(fluid);
    ASSERT_TRUE(m.hasMatch()) << fluid.toStdString();
    EXPECT_LT(m.captured(1).toDouble(), 1e-3 * reportedSeconds(fd));
    EXPECT_TRUE(capture.find("On master:").isEmpty()) << "one process writes no MPI lines";
    const QString done = capture.find("DONE. Cycling time = ");
    EXPECT_EQ(done, QStringLiteral("DONE. Cycling time = %1  Step Count = 21\n").arg(21.0 * dt, 0, 'g', 6));
}

TEST_F(MainCycle, TimingReportGivesTheTimeOfTheBreakageDecision) {
    // The pulled block of the test below breaks springs within 300 steps.  The breakage
    // decision is a part of the force-displacement pass: its time is positive, far above what
    // the report's own start and stop of an idle timer add (the fluid timer, which never ran),
    // and within the pass's time.
    pullBlock(4.0 * 5e6 / 10e9 / (100.0 * dt));
    // A first call's report takes every timer back to 0, whatever ran before in this process.
    run(dt);
    DebugCapture capture;
    run(300.0 * dt);
    ASSERT_GT(brokenSprings(), 0);
    const auto seconds = [](const QString& line) {
        const QRegularExpressionMatch m = QRegularExpression(R"(=\s*([-0-9.eE+]+)\s+seconds)").match(line);
        return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
    };
    const QString breakage = capture.find(" Spring breakage total t= ");
    const QString fluid = capture.find(" total fluid time (including pack/unpack and all-reduce fluid T-step) =");
    const QString fd = capture.find(" FD  time                :");
    ASSERT_FALSE(breakage.isEmpty());
    const double idle = seconds(fluid);
    ASSERT_GE(idle, 0.0) << fluid.toStdString();
    EXPECT_GT(seconds(breakage), 10.0 * idle) << breakage.toStdString() << fluid.toStdString();
    EXPECT_LT(seconds(breakage), reportedSeconds(fd)) << breakage.toStdString() << fd.toStdString();
}

TEST_F(MainCycle, PulledBlockBreaksSpringsAndAnUnloadedOneDoesNot) {
    // Hold the -x face and pull the +x face apart: the 4 m block reaches its tensile strength
    // (5 MPa / 10 GPa over 4 m: 2 mm) after about 100 steps at this speed.
    const double strengthStretch = 4.0 * 5e6 / 10e9;
    const double speed = strengthStretch / (100.0 * dt);

    run(50.0 * dt);
    EXPECT_EQ(brokenSprings(), 0) << "nothing loads the block yet";

    pullBlock(speed);
    // Records at step 1 and every 10th step.  Breaking facets shorten the step, so a call
    // need not end on a 10th step: a last call of one step (span below the step) ends on a
    // recorded one.
    facadetest::facade().setHistSamplingInterval(10);
    for (int call = 0; call < 3; ++call) run(100.0 * dt);
    EXPECT_LE(g.values().mechanicalTimeStep, dt);
    run(0.5 * g.values().mechanicalTimeStep);
    EXPECT_EQ(g.stepCount(), 1u);
    EXPECT_GT(brokenSprings(), 0);
    EXPECT_EQ(g.lattice()->getCounter(), brokenSprings());

    // The last record, taken at the last step, holds the time and the crack count.
    const auto& records = g.getHistoryContainer();
    ASSERT_EQ(records.getRecordSize(), 2);
    ASSERT_GT(records.getRecordCount(), 0);
    double last[2] = {0.0, 0.0};
    records.getRecord(records.getRecordCount() - 1, last, 2);
    EXPECT_EQ(last[0], g.values().simulationTime);
    EXPECT_EQ(last[1], static_cast<double>(brokenSprings()));
}

TEST_F(MainCycle, ElasticMechanicalRunCapsSpringsInsteadOfBreakingThem) {
    // The block of the test above, pulled well past its strength (2 mm of stretch after 100
    // steps), in an elastic run: the springs are held below their strengths and none breaks.
    const double speed = 4.0 * 5e6 / 10e9 / (100.0 * dt);
    pullBlock(speed);
    const auto elastic = [&](double span, bool fluid) {
        g.cycle(span, 1.0, false, true, true, fluid, false, false, false);
    };
    elastic(300.0 * dt, false);
    EXPECT_TRUE(g.values().elasticOnly);
    EXPECT_EQ(brokenSprings(), 0);
    EXPECT_TRUE(g.lattice()->jointKernelSettings().strengthCapping);

    // Elastic mode asked for together with fluid steps is no elastic run: the stretched block
    // breaks within a few steps.
    elastic(20.0 * dt, true);
    EXPECT_FALSE(g.values().elasticOnly);
    EXPECT_GT(brokenSprings(), 0);
}

TEST_F(MainCycle, RequestedSubLatticeZoneSwitchesOnAndStepsWithTheLattice) {
    // One zone of 1 m around the block's centre with two sub-lattice nodes 0.1 m apart joined
    // by a facet; the zone carries a request, and the first node moves along +x.
    const SubLatticePair pair = twoSubLatticeNodes();
    voduzavavedur::GridSB& grid = *pair.grid;
    const int a = pair.a;
    const int b = pair.b;
    voduzavavedur::ZoneSB& zone = *grid.zones()[0];
    zone.setStrainedSpringCount(1);
    voduzavavedur::Node& first = *grid.nodes()[a];
    voduzavavedur::Node& second = *grid.nodes()[b];

    // The first step switches the zone on; its nodes take the motion of the lattice around
    // them, which is at rest.
    run(0.5 * dt);
    ASSERT_TRUE(zone.isActive());
    ASSERT_EQ(zone.getSprings().size(), 1u);
    EXPECT_EQ(first.velocity(), kavoro::DVect(0.0, 0.0, 0.0));
    first.velocity() = kavoro::DVect(1e-3, 0.0, 0.0);

    PhaseLog log;
    g.setCycleObserver(&log);
    run(0.5 * dt);
    g.setCycleObserver(nullptr);
    // The sub-lattice passes ran after the motion of the main lattice.
    std::vector<CyclePhase> phases;
    for (const PhaseLog::Entry& e : log.entries) phases.push_back(e.phase);
    const auto motion = std::find(phases.begin(), phases.end(), CyclePhase::Motion);
    ASSERT_NE(motion, phases.end());
    EXPECT_EQ(*(motion + 1), CyclePhase::SubLattice);
    // The stretched facet pulls the nodes together: tension on the spring, the first node
    // slowed, the second set moving along +x.
    const auto* spring = static_cast<const voduzavavedur::SpringSB*>(zone.getSprings()[0]);
    EXPECT_GT(spring->force().x(), 0.0);
    EXPECT_LT(first.velocity().x(), 1e-3);
    EXPECT_GT(second.velocity().x(), 0.0);
    // The switch-on brought the steps together: either the sub-lattice's step became the
    // model's (mass scale 1) or the sub-lattice nodes were made lighter for the model's step.
    EXPECT_LE(g.values().mechanicalTimeStep, dt);
    EXPECT_GT(voduzavavedur::sbMassScale, 0.0);
    EXPECT_LE(voduzavavedur::sbMassScale, 1.0);
    voduzavavedur::sbMassScale = 1.0;
}

TEST_F(MainCycle, BreakingSubLatticeFacetChangesTheStiffnessOfItsOwnNodes) {
    // Two sub-lattice nodes 0.1 m apart joined by a facet of 0.01 m2, switched on with their
    // zone; the facet then breaks.  Its ends are nodes 0 and 1 of the sub-lattice, not of the
    // lattice.
    const SubLatticePair pair = twoSubLatticeNodes();
    voduzavavedur::GridSB& grid = *pair.grid;
    const int a = pair.a;
    const int b = pair.b;
    voduzavavedur::ZoneSB& zone = *grid.zones()[0];
    zone.setStrainedSpringCount(1);
    run(0.5 * dt);
    ASSERT_TRUE(zone.isActive());
    ASSERT_EQ(zone.getSprings().size(), 1u);
    const auto& facet = *static_cast<const voduzavavedur::SpringSB*>(zone.getSprings()[0]);
    ASSERT_TRUE(facet.isSubLatticeSpring());
    ASSERT_GT(facet.faceArea(), 0.0);

    voduzavavedur::Node& first = *grid.nodes()[a];
    voduzavavedur::Node& second = *grid.nodes()[b];
    for (voduzavavedur::Node* n : {&first, &second}) n->setStiffnessSum(1e12);
    auto& lattice = g.lattice()->getNodes();
    const double latticeSums[2] = {lattice[a]->stiffnessSum(), lattice[b]->stiffnessSum()};
    g.values().mechanicalTimeStep = 1.0;
    g.lattice()->updateIntrinsicTimestep(g, facet);

    EXPECT_EQ(lattice[a]->stiffnessSum(), latticeSums[0]);
    EXPECT_EQ(lattice[b]->stiffnessSum(), latticeSums[1]);
    EXPECT_NE(first.stiffnessSum(), 1e12);
    EXPECT_EQ(first.stiffnessSum(), second.stiffnessSum()) << "both ends change by the same stiffness";
    // The step follows the sub-lattice nodes: mass of their material row at resolution factor
    // 0.2 over their new stiffness sum.
    const double mass = g.lattice()->materialParameters().row(first.materialIndex())
                            [voduzavavedur::LatticeMaterialParameters::NodeMass] * 0.2;
    EXPECT_NEAR(g.values().mechanicalTimeStep, std::sqrt(mass / first.stiffnessSum()), 1e-15);
    g.values().mechanicalTimeStep = dt;
}

TEST_F(MainCycle, SubLatticeFacetBreaksAtItsToughnessOnceTheSubLatticeHasSettled) {
    // Two sub-lattice nodes joined by a facet, switched on with their zone, then held and
    // pulled apart at a speed that loads the facet past its toughness (some 1e7 N with the
    // block's rock) in every step.
    const SubLatticePair pair = twoSubLatticeNodes();
    voduzavavedur::SBLattice& sub = *g.subLattice();
    voduzavavedur::ZoneSB& zone = *pair.grid->zones()[0];
    zone.setStrainedSpringCount(1);
    const auto step = [&] { run(0.5 * g.values().mechanicalTimeStep); };
    step();
    ASSERT_TRUE(zone.isActive());
    ASSERT_EQ(zone.getSprings().size(), 1u);
    EXPECT_EQ(sub.levelNumber(), 1);
    auto& facet = *static_cast<voduzavavedur::SpringSB*>(zone.getSprings()[0]);
    ASSERT_GT(facet.faceArea(), 0.0);
    ASSERT_FALSE(facet.isUnbreakable());
    voduzavavedur::Node& first = *pair.grid->nodes()[pair.a];
    voduzavavedur::Node& second = *pair.grid->nodes()[pair.b];
    for (voduzavavedur::Node* n : {&first, &second}) n->addFlags(voduzavavedur::nodeflags::kBoreholeCore);
    first.velocity() = kavoro::DVect(1000.0, 0.0, 0.0);
    second.velocity() = kavoro::DVect(0.0, 0.0, 0.0);

    // While the sub-lattice settles the facet is held at one force below its toughness.
    step();
    const double held = facet.force().x();
    EXPECT_GT(held, 0.0);
    while (sub.levelNumber() <= 50) {
        step();
        ASSERT_FALSE(facet.broken()) << "level " << sub.levelNumber();
        EXPECT_DOUBLE_EQ(facet.force().x(), held);
    }
    // The first step of the settled sub-lattice breaks it: the crack opens, the force is gone
    // and the nearby intact lattice springs count it.
    int nearBefore = 0;
    for (const voduzavavedur::MappedSpring& m : facet.mappedSprings()) nearBefore += m.spring->nearBrokenCount();
    const double time = g.getSimulationTime();
    step();
    ASSERT_TRUE(facet.broken());
    EXPECT_EQ(facet.getBreakTime(), time);
    EXPECT_GT(facet.aperture(), 0.0);
    EXPECT_EQ(facet.force(), kavoro::DVect(0.0, 0.0, 0.0));
    int nearAfter = 0;
    int reached = 0;
    for (const voduzavavedur::MappedSpring& m : facet.mappedSprings()) {
        nearAfter += m.spring->nearBrokenCount();
        if (!m.spring->broken() && m.value < 2.0 * sub.resolution()) ++reached;
    }
    ASSERT_GT(reached, 0);
    EXPECT_EQ(nearAfter - nearBefore, reached);
    // Clearing the zones starts the settling again.
    sub.clearZones();
    EXPECT_EQ(sub.levelNumber(), 0);
}

TEST_F(MainCycle, SubLatticeSpringTakesTheFluidOfTheLatticeSpringsItStandsIn) {
    // The facet of a switched-on zone and the lattice springs mapped to it; one of them gets a
    // fluid joint of 0.2 mm aperture.  The facet's aperture is that joint's, weighted by the
    // inverse distance between the midpoints over every mapped spring's weight.
    const SubLatticePair pair = twoSubLatticeNodes();
    voduzavavedur::ZoneSB& zone = *pair.grid->zones()[0];
    zone.setStrainedSpringCount(1);
    run(0.5 * dt);
    ASSERT_EQ(zone.getSprings().size(), 1u);
    const auto& facet = *static_cast<const voduzavavedur::SpringSB*>(zone.getSprings()[0]);
    ASSERT_GE(facet.mappedSprings().size(), 2);
    Global* const previous = Global::instance;
    Global::instance = &g;
    const double zero = 0.0;
    EXPECT_FALSE(facet.isFluidNode());
    EXPECT_EQ(facet.getFluidQuantity(false, &zero, 0), 0.0);

    const auto& latticeNodes = g.lattice()->getNodes();
    const kavoro::DVect middle =
        (pair.grid->nodes()[pair.a]->position() + pair.grid->nodes()[pair.b]->position()) / 2.0;
    const auto weight = [&](const voduzavavedur::SpringML& s) {
        const double d =
            (middle - (latticeNodes[s.end1()]->position() + latticeNodes[s.end2()]->position()) / 2.0).mag();
        return d == 0.0 ? 10000.0 : 1.0 / d;
    };
    double weights = 0.0;
    for (const voduzavavedur::MappedSpring& m : facet.mappedSprings()) weights += weight(*m.spring);
    voduzavavedur::SpringML& wet = *facet.mappedSprings()[1].spring;
    voduzavavedur::FJoint fluid(1);
    fluid.aperture = 2e-4;
    wet.setFluidJoint(&fluid);
    EXPECT_TRUE(facet.isFluidNode());
    EXPECT_NEAR(facet.getFluidQuantity(false, &zero, 0), 2e-4 * weight(wet) / weights, 1e-15);
    // The share of joints of a cluster: none here.
    EXPECT_EQ(facet.getFluidQuantity(false, &zero, 7), 0.0);
    EXPECT_EQ(facet.getFluidQuantity(false, &zero, 8), 0.0);
    wet.setFluidJoint(nullptr);
    Global::instance = previous;
}

TEST_F(MainCycle, UnloadedVoronoiBlockDampsASpinningNode) {
    // A node of the unloaded block spun about z drags its facets' shear springs; at the
    // block's own critical step local damping must bring every node's spin down, not up.
    auto& nodes = g.lattice()->getNodes();
    voduzavavedur::Node* centre = nullptr;
    double best = 1e300;
    for (std::int64_t i = 0; i < nodes.size(); ++i) {
        const double d = nodes[i]->position().mag();
        if (d < best) {
            best = d;
            centre = nodes[i];
        }
    }
    ASSERT_NE(centre, nullptr);
    centre->angularVelocity() = kavoro::DVect(0.0, 0.0, 1.0);
    const auto largestSpin = [&nodes] {
        double w = 0.0;
        for (std::int64_t i = 0; i < nodes.size(); ++i) w = std::max(w, nodes[i]->angularVelocity().mag());
        return w;
    };
    run(200.0 * dt);
    const double after200 = largestSpin();
    ASSERT_TRUE(std::isfinite(after200));
    EXPECT_LT(after200, 1.0);
    run(400.0 * dt);
    EXPECT_LT(largestSpin(), after200) << "the spin keeps decaying";
}

TEST_F(MainCycle, ThermalStepsConductHeatAndKeepItInTheClosedBlock) {
    // Heat one spring through the cycle: the block conducts it to the others and, closed on
    // every side, keeps the sum of the temperatures weighted by spring length (the heat the
    // springs hold with one material and resolution).
    auto& springs = g.lattice()->getSprings();
    auto& nodes = g.lattice()->getNodes();
    const auto length = [&nodes](const voduzavavedur::SpringML* s) {
        return (nodes[s->end1()]->position() - nodes[s->end2()]->position()).mag();
    };
    voduzavavedur::SpringML* hot = springs[springs.size() / 2];
    hot->setTemperature(100.0);
    double heat = 0.0;
    for (const voduzavavedur::SpringML* s : springs) heat += length(s) * s->temperature();
    g.cycle(30.0 * dt, 1.0, false, false, false, false, false, false, true);
    // The block's thermal step (hours) dwarfs the run: one sub-step ran, at the second step.
    ASSERT_GT(g.thermalTimestep(), 30.0 * dt);
    EXPECT_EQ(g.thermalTime(), g.thermalTimestep());
    EXPECT_LT(hot->temperature(), 100.0);
    double after = 0.0;
    int warmed = 0;
    for (const voduzavavedur::SpringML* s : springs) {
        after += length(s) * s->temperature();
        if (s != hot && s->temperature() > 0.0) ++warmed;
    }
    EXPECT_GT(warmed, 0);
    EXPECT_NEAR(after, heat, 1e-9 * heat);
}

// A calibration run of a 4 m block: the platen (the top layer of nodes) moves down at the
// calibration velocity from the first step on, the four lateral faces carry the confining
// pressure as equal node forces whose sum is the pressure times the face, and the
// calibration-force history records the press's reaction, which grows as the platen
// compresses the block.  The phase of the platen step follows the time advance.
TEST(CalibrationCycle, PlatenMovesAtTheCalibrationVelocityAndTheFacesCarryTheConfinement) {
    facadetest::facade().setCanceled(false);
    ModelData model;
    smallblock::describe(model, 4.0, 50.0, true);
    model.calibrationMode = true;
    model.calibrationVelocity = -0.02;           // m/s
    model.calibrationConfinementPressure = 2.0;  // MPa
    model.calibrationSymmetry = false;
    voduzavavedur::History force;
    force.type = voduzavavedur::History::CalibrationForce;
    model.histories.push_back(force);
    RecordingOutput out;
    Global g{&out};
    ASSERT_EQ(g.init(&model, true, QString(), {}, false), nullptr);
    const voduzavavedur::SourcePlane* platen = g.lattice()->sourcePlaneIfAny();
    ASSERT_NE(platen, nullptr);
    ASSERT_GT(platen->nodeCount, 10);

    PhaseLog log;
    g.setCycleObserver(&log);
    const double dt = g.values().mechanicalTimeStep;
    facadetest::facade().setHistSamplingInterval(1);
    g.cycle(20.5 * dt, 1.0, false, true, false, false, false, false, false);
    g.setCycleObserver(nullptr);
    facadetest::facade().setHistSamplingInterval(2000);

    const voduzavavedur::NodeArray& nodes = g.lattice()->getNodes();
    for (const std::int32_t i : platen->nodeIndices) {
        EXPECT_EQ(nodes[i]->velocity().z(), -0.02) << "platen node " << i;
        EXPECT_TRUE(nodes[i]->hasFlag(voduzavavedur::nodeflags::kFixedVelocityZ)) << i;
    }
    const auto advance = std::find_if(log.entries.begin(), log.entries.end(),
                                      [](const PhaseLog::Entry& e) { return e.phase == CyclePhase::TimeAdvance; });
    ASSERT_NE(advance, log.entries.end());
    ASSERT_NE(advance + 1, log.entries.end());
    EXPECT_EQ((advance + 1)->phase, CyclePhase::PlatenVelocities);

    // The accumulators leave each step holding the next one's applied loads: per face, the
    // face's share of -/+ p Ly Lz along x and of -/+ p Lx Lz along y (no gravity here).
    namespace nf = voduzavavedur::nodeflags;
    const std::uint64_t marks[4] = {nf::kPlatenLoad0, nf::kPlatenLoad1, nf::kPlatenLoad2, nf::kPlatenLoad3};
    const double faceForce = 2e6 * 4.0 * 4.0;
    const double expected[4] = {-faceForce, faceForce, -faceForce, faceForce};
    for (int face = 0; face < 4; ++face) {
        double sum = 0.0;
        int count = 0;
        for (voduzavavedur::NodeArray::Position i = 0; i < nodes.size(); ++i) {
            if (nodes[i] == nullptr || !nodes[i]->hasFlag(marks[face])) continue;
            const kavoro::DVect f = nodes[i]->forceValue();
            sum += face < 2 ? f.x() : f.y();
            ++count;
        }
        ASSERT_GT(count, 0) << "face " << face;
        EXPECT_NEAR(sum, expected[face], 1e-9 * faceForce) << "face " << face;
    }

    // The force history grows with the compression and ends at the record's force.
    const auto& records = g.getHistoryContainer();
    ASSERT_EQ(records.getRecordSize(), 2);
    ASSERT_GE(records.getRecordCount(), 20);
    std::vector<double> forces;
    for (qint32 r = 0; r < records.getRecordCount(); ++r) {
        double values[2] = {0.0, 0.0};
        records.getRecord(r, values, 2);
        forces.push_back(values[1]);
    }
    EXPECT_GT(forces.back(), forces[forces.size() / 2]);
    EXPECT_GT(forces[forces.size() / 2], 0.0);
    EXPECT_EQ(forces.back(), platen->load);
}

// A confined calibration block pulled apart until springs break gives the same press force,
// crack count and node motion, bit for bit, on one thread and on four.
TEST(CalibrationCycle, PulledConfinedBlockGivesTheSameBitsOnAnyThreadCount) {
    struct Outcome {
        std::vector<double> records;  // time, force, cracks of each record
        std::vector<double> nodes;    // x and z velocity and y displacement of each node
        std::int64_t movedInLoop = 0;  // nodes the spring loops moved
    };
    const auto runWith = [](unsigned threads) {
        solvertest::PoolScope pool(threads);
        facadetest::facade().setCanceled(false);
        ModelData model;
        smallblock::describe(model, 4.0, 50.0, true);
        model.calibrationMode = true;
        model.calibrationVelocity = 1.0;             // m/s, pulling
        model.calibrationConfinementPressure = 0.5;  // MPa
        for (const auto type : {voduzavavedur::History::CalibrationForce, voduzavavedur::History::Cracks}) {
            voduzavavedur::History h;
            h.type = type;
            model.histories.push_back(h);
        }
        RecordingOutput out;
        Global g{&out};
        Outcome o;
        EXPECT_EQ(g.init(&model, true, QString(), {}, false), nullptr);
        if (g.lattice() == nullptr) return o;
        facadetest::facade().setHistSamplingInterval(5);
        g.cycle(300.0 * g.values().mechanicalTimeStep, 1.0, false, true, false, false, false, false, false);
        facadetest::facade().setHistSamplingInterval(2000);
        const auto& records = g.getHistoryContainer();
        double record[3] = {0.0, 0.0, 0.0};
        for (qint32 r = 0; r < records.getRecordCount(); ++r) {
            records.getRecord(r, record, 3);
            o.records.insert(o.records.end(), record, record + 3);
        }
        for (const voduzavavedur::Node* n : g.lattice()->getNodes()) {
            if (n == nullptr) continue;
            o.nodes.push_back(n->velocity().x());
            o.nodes.push_back(n->velocity().z());
            o.nodes.push_back(n->getDisplacement(false).y());
        }
        o.movedInLoop = g.lattice()->nodesMovedInSpringLoop();
        return o;
    };
    // On one thread the dry cycle's spring loops move the nodes as they go, on four the motion
    // does.
    const Outcome serial = runWith(0);
    ASSERT_GE(serial.records.size(), 3u);
    EXPECT_GT(serial.records.back(), 0.0) << "no spring broke";
    EXPECT_GT(serial.movedInLoop, 0);
    const Outcome parallel = runWith(4);
    EXPECT_EQ(parallel.movedInLoop, 0);
    EXPECT_EQ(parallel.records, serial.records);
    EXPECT_EQ(parallel.nodes, serial.nodes);
}

}  // namespace maincycle_test
