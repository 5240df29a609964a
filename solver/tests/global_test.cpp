// The model driver object: its defaults, the one-per-process rule, the teardown reports and
// its creation by the solver facade through the model factory.

#include "debugcapture.h"
#include "facadetesting.h"

#include "driver/global.h"
#include "driver/timingreport.h"
#include "mpi/impidomain.h"
#include "pelmar005_64/timer.h"
#include "facade/modelfactory.h"
#include "geometry/exclusion.h"
#include "lattice/ispringmodel.h"
#include "ostrel005_64/variant.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"
#include "recordingoutput.h"
#include "smallblock.h"
#include "wellbore/simplifiedlogic.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <vector>

namespace global_test {

using kavoro::RecordingOutput;
using voduzavavedur::DriverValues;
using voduzavavedur::Global;
using voduzavavedur::ModelData;
using voduzavavedur::ModelFactory;

TEST(Global, FreshModelHoldsTheDefaults) {
    Global g(nullptr);
    const DriverValues& v = g.values();
    struct Row {
        const char* name;
        double actual;
        double expected;
    };
    const Row rows[] = {
        {"resolution", g.getResolution(), 0.0},
        {"simulation time", g.simulationTime(), 0.0},
        {"step count", static_cast<double>(g.stepCount()), 0.0},
        {"fluid time step factor", v.fluidTimeStepFactor, 1.0},
        {"maximum fluid time step", v.maxFluidTimeStep, 1e50},
        {"pressure drop relaxation factor", v.pressureDropRelaxationFactor, 0.0001},
        {"proppant density", v.proppantDensity, 1500.0},
        {"packed proppant modulus", v.packedProppantModulus, 1e10},
        {"packing fraction", g.getProppantProperties()->packingFraction, 0.7},
        {"screen-out ratio", g.getProppantProperties()->screenOutRatio, 1.0},
        {"time step ratio squared", v.timeStepRatioSquared, 1.0},
        {"stored value 2", v.storedValue2, 0.1},
        {"loose node criterion", double(v.looseNodeCriterion), 4.0},
        {"loose node aperture limit", v.looseNodeApertureLimit, 1.0},
        {"gravity", v.gravity, 9.81},
        {"fluid joint factor", v.fluidJointFactor, 1.0},
        {"cluster average cap factor", v.clusterAverageCapFactor, 2.0},
        {"cluster average update interval", double(v.clusterAverageUpdateInterval), 10.0},
        {"pressure drop update interval", double(v.pressureDropUpdateInterval), 10.0},
        {"fluid time step update interval", double(v.fluidTimeStepUpdateInterval), 1.0},
        {"fluid step growth factor", v.fluidStepGrowthFactor, 10.0},
        {"fluid sub-steps", double(v.fluidSubSteps), 1.0},
        {"substep max", double(v.substepMax), 10.0},
        {"substep factor", v.substepFactor, 1.0},
        {"remove top values", double(v.removeTopValues), 5.0},
        {"latency radius multiplier", v.latencyRadiusMultiplier, 10.0},
        {"latency time step multiplier", v.latencyTimeStepMultiplier, 20.0},
        {"flat joint contact points", double(v.flatJointContactPoints), 3.0},
        {"flat joint radius multiplier", v.flatJointRadiusMultiplier, 0.5},
        {"simplified relaxation factor", g.simplifiedLogic().relaxationFactor, 1.0},
        {"simplified mechanical steps", double(g.simplifiedLogic().maxMechanicalSteps), 5.0},
        // 1500 kg/m3 x 0.062427961 = 93.6419415 lb/ft3.
        {"proppant density in lb/ft3", g.getProppantDensity(true), 93.6419415},
        {"proppant density in kg/m3", g.getProppantDensity(false), 1500.0},
    };
    // The tolerance scales with the expected value, so a row that expects 0.0 is compared exactly,
    // while 1500.0 may be off by 1.5e-6.
    for (const Row& r : rows) EXPECT_NEAR(r.actual, r.expected, 1e-9 * r.expected) << r.name;

    const struct {
        const char* name;
        bool actual, expected;
    } flags[] = {
        {"gui access", g.allowGuiAcess(), true},
        {"use voronoi", v.useVoronoi, true},
        {"has cycled", v.hasCycled, false},
        {"allow aperture change", v.allowApertureChange, false},
        {"substep active", v.substepActive, false},
        {"thermal active", v.thermalActive, false},
        {"results file", v.resultsFile, false},
        {"fluid network", g.hasFluidNetwork(), false},
        {"sub-lattice active", g.subLatticeActive(), false},
    };
    for (const auto& f : flags) EXPECT_EQ(f.actual, f.expected) << f.name;

    // Position matters, since the constants are addressed by index: the spring model test below
    // changes number 9, 0.175 here, and expects 1.42 and 2.82 from numbers 5 and 16.
    const double constants[17] = {0.39, 1.4, 1.2, 1.0, 10.0, 1.42, 0.56, 1.0, 2.84,
                                  0.175, 0.215, 0.0, 0.25, 1.0, 1.2874, 1.0, 2.82};
    for (int i = 0; i < 17; ++i) EXPECT_EQ(g.getLatticeConstants()[i], constants[i]) << "lattice constant " << i;
    EXPECT_EQ(g.L(), nullptr);
    EXPECT_EQ(g.getSubLattice(), nullptr);
    EXPECT_EQ(g.materialCount(), 0);
    EXPECT_EQ(g.excludes().count(), 0);
}

TEST(Global, OnlyOneModelExistsAtATime) {
    {
        Global first(nullptr);
        EXPECT_EQ(Global::instance, &first);
        try {
            // The constructor throws, so no destructor runs for this object. Whatever it changed
            // before throwing it must undo itself, the instance pointer above all.
            Global second(nullptr);
            ADD_FAILURE() << "a second model was made";
        } catch (const kavoro::Exception& e) {
            EXPECT_EQ(e.message(), "Global is a singleton class, cannot be instanciated more than once!");
        }
        EXPECT_EQ(Global::instance, &first) << "the refused model leaves the first current";
    }
    // The first model's destructor has cleared the pointer; without that no further model could be
    // made in this process, and later tests that build one would fail.
    EXPECT_EQ(Global::instance, nullptr);
    Global again(nullptr);
    EXPECT_EQ(Global::instance, &again);
}

TEST(Global, TeardownReportsEachStepThenTheEnd) {
    // Declared outside the block, so that the sink outlives the model whose destructor writes to
    // it.
    RecordingOutput out;
    {
        Global g(&out);
        ModelData model;
        // Inserts the rock on first access. The table then has one material, and its release must
        // add no step of its own to the reports.
        model.rockProperties["Rock"].youngsModulus = 1e9;
        g.buildMaterialTable(&model);
        ASSERT_EQ(g.materialCount(), 1);
        out.clear();
    }
    // No sub-lattice was built, so no "Deleting Sub-lattice" step.
    const std::vector<std::pair<int, QString>> expected = {{-1, "Deleting Lattice"},
                                                           {-1, "Deleting Excludes"},
                                                           {-1, "Deleting Histories"},
                                                           {-1, "Deleting Fluid Joint"},
                                                           {101, ""}};
    ASSERT_EQ(out.entries().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(out.entries()[i].kind, RecordingOutput::Kind::Progress) << i;
        EXPECT_EQ(out.entries()[i].value, expected[i].first) << i;
        EXPECT_EQ(out.entries()[i].text, expected[i].second) << i;
    }
}

TEST(Global, OperationsThatNeedTheLatticeRefuseWithoutIt) {
    Global g(nullptr);
    ModelData model;
    voduzavavedur::ClosestNeighborList list;
    // L() is null here, as the first test shows, so each of these calls has to refuse with an
    // exception before it uses the lattice.
    EXPECT_THROW(g.cycle(1.0, 0.1, false, true, false, false, false, false, false), kavoro::Exception);
    EXPECT_THROW(g.updateTimestep(true), kavoro::Exception);
    EXPECT_THROW(g.excavate(&model), kavoro::Exception);
    EXPECT_THROW(g.createClosetNeighborList(list, nullptr), kavoro::Exception);
    // Without a fluid network or sub-lattice these answer as the facade expects.
    EXPECT_EQ(g.resetPressure(false, true, 0, false, "p", 1.0, 2.0, 3.0), QString());
    EXPECT_FALSE(g.activateSBZones(true, kavoro::Cube<double>(0, 1, 0, 1, 0, 1)));
    EXPECT_TRUE(g.allowGuiAcess());
}

// Installs the driver in the facade's model factory for one test and puts back what was there.
class RegisteredDriver {
public:
    // The initialisers save both hooks before the body registers the driver over them; the other
    // way round, the destructor would put back the driver itself.
    RegisteredDriver() : create_(ModelFactory::createModel), setCurrent_(ModelFactory::setCurrentModel) {
        Global::registerWithFacade();
    }
    ~RegisteredDriver() {
        ModelFactory::createModel = create_;
        ModelFactory::setCurrentModel = setCurrent_;
    }

private:
    ModelFactory::CreateModel create_;
    ModelFactory::SetCurrentModel setCurrent_;
};

TEST(Global, FacadeCreatesTheModelThroughTheFactory) {
    voduzavavedur::LatticeInterface& f = facadetest::facade();
    RecordingOutput out;
    // Leaves the shared facade without a model and without this test's sink, however the test ends.
    struct FacadeCleanup {
        voduzavavedur::LatticeInterface& f;
        // Resets before detaching the sink, so that a model still alive can report its teardown.
        // The sink is declared earlier and therefore destroyed later, so it still exists at this
        // point.
        ~FacadeCleanup() {
            f.reset();
            f.setOutput(nullptr);
        }
    } cleanup{f};
    RegisteredDriver driver;
    // Clears a model left in the shared facade; under the one-per-process rule such a leftover
    // would make the builds below fail.
    f.reset();
    f.setOutput(&out);
    // A build that throws (a description without a resolution) leaves no model behind.
    ModelData empty;
    // The exception comes out of init, so the unfinished model has to be removed on the way. Were
    // the instance pointer left set, the next init would be refused by the one-model rule.
    EXPECT_THROW(f.init(&empty, false, QString(), {}, false), kavoro::Exception);
    EXPECT_FALSE(f.isValid());
    EXPECT_EQ(Global::instance, nullptr);

    ModelData data;
    smallblock::describe(data, 1.0, 25.0, false);
    ASSERT_EQ(f.init(&data, false, QString(), {}, false), nullptr);
    ASSERT_TRUE(f.isValid());
    // The facade hands out its model through an interface; the cast shows that the object behind
    // it is this driver, made through the hooks registered above.
    const auto* model = dynamic_cast<const Global*>(f.getGlobal());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(Global::instance, model);
    EXPECT_EQ(model->output(), &out) << "the facade hands its sink to the model";

    // Handing the model over clears the slot through the factory; taking it back sets it.
    f.resetGlobalInstance();
    EXPECT_EQ(Global::instance, nullptr);
    f.setGlobal(const_cast<Global*>(model), true);
    EXPECT_EQ(Global::instance, model);

    f.reset();
    EXPECT_FALSE(f.isValid());
    EXPECT_EQ(Global::instance, nullptr);
    EXPECT_TRUE(out.texts(RecordingOutput::Kind::Progress).contains("Deleting Lattice")) << "torn down by the facade";
}

}  // namespace global_test

namespace global_test {

using kavoro::DebugCapture;

// The number after the label's colon in a report line.
double reportedSeconds(const QString& message) {
    // The pattern wants a colon, optional blanks, a number and the word seconds, so ": 0.031
    // seconds" gives 0.031. Where it does not match the result is -1, a value no measured time
    // has.
    const QRegularExpressionMatch m = QRegularExpression(R"(:\s*([-0-9.eE+]+)\s+seconds)").match(message);
    return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
}

// Spends at least the given time inside the named timer. The clock starts after the timer and is
// last read before the timer stops, so the timed span encloses the waited one, and a test can rely
// on a lower bound such as 0.03 s for 30 ms.
void runPhase(const char* name, int milliseconds) {
    kavoro::Timer::start(name);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
    }
    kavoro::Timer::stop(name);
}

// Stands for one process of a parallel run without needing MPI: the rank is free to choose while
// the size stays 1, so a report can take the branch of rank 1 within a single process.
class FakeDomain final : public voduzavavedur::IMPIDomain {
public:
    explicit FakeDomain(int r) : rank_(r) {}
    int rank() const override { return rank_; }
    int size() const override { return 1; }
    bool isInitialized() const override { return true; }
    QString statusText() const override { return QString(); }

private:
    int rank_;
};

TEST(Global, GhostWidthFollowsTheFacadeTheSpringsAndTheResolution) {
    voduzavavedur::LatticeInterface& f = facadetest::facade();
    struct Case {
        const char* name;
        double epsilon;
        bool domain;
        double maxSpringLength;
        bool voronoi;
        double expected;
    };
    // Each case lets one rule decide. Without a domain the width is 0 whatever the springs are.
    // With one, a positive facade width is taken as it is; 0.0 and -1.0 both leave the choice to
    // the model, which takes 2 x 0.7 = 1.4 from the longest spring or, when that is 0, 3 x 0.5 =
    // 1.5 with Voronoi and 2 x 0.5 = 1.0 without.
    const Case cases[] = {
        {"single process", -1.0, false, 0.7, true, 0.0},
        {"explicit width wins", 2.5, true, 0.7, true, 2.5},
        {"twice the longest spring", 0.0, true, 0.7, true, 1.4},
        {"three resolutions with Voronoi", -1.0, true, 0.0, true, 1.5},
        {"two resolutions without", -1.0, true, 0.0, false, 1.0},
    };
    FakeDomain domain(0);
    for (const Case& c : cases) {
        Global g(nullptr);
        g.setResolution(0.5);
        g.values().maxSpringLength = c.maxSpringLength;
        g.values().useVoronoi = c.voronoi;
        f.setEpsilon(c.epsilon);
        f.setMPIDomain(c.domain ? &domain : nullptr);
        EXPECT_DOUBLE_EQ(g.getGhostWidth(), c.expected) << c.name;
    }
    // The facade does not own the test's domain: take it back before the facade could delete it.
    f.setMPIDomain(nullptr);
    // Back to the value that sets no explicit width, because other tests share this facade.
    f.setEpsilon(-1.0);
}

TEST(Global, InterfaceValuesWithoutSubLatticeOrWellboreFlow) {
    Global g(nullptr);
    g.setResolution(0.4);
    g.values().maxSpringLength = 0.9;
    EXPECT_EQ(g.getSubLatticeResolution(), 0.4) << "the lattice's while no sub-lattice exists";
    EXPECT_EQ(g.getPackedProppantModulus(), 1e10);
    EXPECT_NEAR(g.getProppantDensity(true), 93.6419415, 1e-7) << "1500 kg/m3 in lb/ft3";
    // Without a wellbore flow container the model runs full flow, and the switch changes
    // nothing; with one it flips the container's switch (RunningModel tests).
    EXPECT_TRUE(g.isFullFlowLogicActive());
    g.toggleFullFlowLogic();
    EXPECT_TRUE(g.isFullFlowLogicActive()) << "no container: the toggle changes nothing";
    // The longest spring was set to 0.9 above, so this 0 does not come from a missing spring
    // length.
    EXPECT_EQ(g.getSubLatticeGhostWidth(), 0.0) << "no lattice, no description asking for a sub-lattice";
    EXPECT_EQ(g.getFJointContainer(), nullptr);
    EXPECT_TRUE(g.getClusterBoundaryPipes().isEmpty());
    EXPECT_EQ(g.resetPressure(false, false, 3, false, QStringLiteral("all"), 0.0, 1e6, 0.0), QString());
    EXPECT_THROW(g.getSubLatticeExportGrid(), kavoro::Exception);
    EXPECT_THROW(g.switchFluidType("Gel", nullptr), kavoro::Exception);
    g.resetConductivityCurves("sand");  // no container: nothing to reload
    // Without a fluid network the target and the fraction start anew, the references stay.
    g.values().injectionReference = {9.0, 9.0, 9.0, 9.0};
    g.setInjectionReference(2.0);
    const std::array<double, 4> kept{2.0, 0.0, 9.0, 9.0};
    EXPECT_EQ(g.values().injectionReference, kept);
}

// A spring model that records the parameters handed to it.
class RecordingSpringModel final : public voduzavavedur::ISpringModel {
public:
    std::vector<std::pair<int, double>> parameters;
    const wchar_t* getName() const override { return L"recording"; }
    void* createSpringData() override { return nullptr; }
    void releaseSpringData(void*) override {}
    int getDataSize() const override { return 0; }
    int evaluateSpring(voduzavavedur::SpringMechRecord&, Global&) override { return 0; }
    const char* getVariableNames() const override { return ""; }
    double getVariableValue(const void*, int) const override { return 0.0; }
    void setParameter(int index, const kavoro::Variant& value) override {
        parameters.emplace_back(index, value.toDouble());
    }
    void archive(std::iostream&, bool) override {}
};

TEST(Global, SpringModelReceivesFourLatticeConstantsAndTheResolution) {
    voduzavavedur::LatticeInterface& f = facadetest::facade();
    RecordingSpringModel springModel;
    // The facade now holds a pointer to a local object, so the entry has to be removed again
    // before the test ends.
    f.springModels().insert(QStringLiteral("recording"), &springModel);
    Global g(nullptr);
    g.setResolution(0.3);
    // Changed from the default 0.175, so the record shows that the model's current values are
    // passed and not fixed defaults.
    g.values().latticeConstants[9] = 0.18;
    ModelData model;
    model.springModel = QStringLiteral("recording");
    g.configureSpringModel(&model);
    // Parameters 1 to 4 are lattice constants and 5 is the resolution. By the default table above,
    // 1.42 is the constant at index 5, 2.82 the one at index 16, and 0.18 the changed index 9. The
    // value 1.0 occurs at several indices, so it does not tell which of them is sent.
    const std::vector<std::pair<int, double>> expected = {{1, 1.42}, {2, 1.0}, {3, 2.82}, {4, 0.18}, {5, 0.3}};
    EXPECT_EQ(springModel.parameters, expected);
    // A model that is not loaded gets nothing and refuses nothing.
    model.springModel = QStringLiteral("absent");
    springModel.parameters.clear();
    EXPECT_NO_THROW(g.configureSpringModel(&model));
    EXPECT_TRUE(springModel.parameters.empty());
    f.springModels().remove(QStringLiteral("recording"));
}

TEST(PhaseTimer, SingleProcessReportShowsThisCallsTotalsAndResetsThem) {
    // The timer keeps its total by name until a report reads and resets it, so the phase may run
    // before the capture exists.
    runPhase("FD time", 30);
    {
        DebugCapture capture;
        voduzavavedur::printTimingReport(nullptr, 7, 9);
        // The report prints this label with two spaces, unlike the timer's name with one; the
        // search text has to follow the label.
        const double fd = reportedSeconds(DebugCapture::find("FD  time"));
        EXPECT_GE(fd, 0.03);
        EXPECT_LT(fd, 5.0);
        EXPECT_LT(reportedSeconds(DebugCapture::find("MOT time")), 1e-3) << "a phase that never ran";
        // Rules out the -1 of an unmatched line, which would pass the upper bound above.
        EXPECT_GE(reportedSeconds(DebugCapture::find("MOT time")), 0.0);
        for (const char* absent : {"Maximum", "On master:", "Inter domain", "MPI only", "including comm. time"})
            EXPECT_TRUE(DebugCapture::find(absent).isEmpty()) << absent;
        EXPECT_FALSE(DebugCapture::find("SB FD time =").isEmpty());
        EXPECT_TRUE(DebugCapture::lines().last().contains(
            QRegularExpression(R"(spring candidates =\s+7\s*,\s+max size of latency list =\s+9)")))
            << DebugCapture::lines().last().toStdString();
    }
    DebugCapture capture;
    voduzavavedur::printTimingReport(nullptr, 0, 0);
    EXPECT_LT(reportedSeconds(DebugCapture::find("FD  time")), 1e-3) << "the previous call's time was reset";
}

TEST(PhaseTimer, DomainReportAddsMaximaAndOnlyRankZeroItsTotals) {
    struct Case {
        int rank;
        bool totals;
    };
    for (const Case c : {Case{0, true}, Case{1, false}}) {
        SCOPED_TRACE(c.rank);
        runPhase("MOT time", 20);
        DebugCapture capture;
        FakeDomain domain(c.rank);
        voduzavavedur::printTimingReport(&domain, 0, 0);
        // The maxima come from world rank 0, the only process of this test.
        const QString maximum = DebugCapture::find("Maximum MOT time");
        ASSERT_FALSE(maximum.isEmpty());
        EXPECT_TRUE(maximum.contains(QRegularExpression(R"(on rank =\s+0)"))) << maximum.toStdString();
        EXPECT_FALSE(DebugCapture::find("Maximum SB comm time").isEmpty());
        // Each comparison works both ways: the line must be there for rank 0 and must be missing
        // for rank 1.
        EXPECT_EQ(!DebugCapture::find("On master:").isEmpty(), c.totals);
        EXPECT_EQ(!DebugCapture::find("Inter domain comm. time").isEmpty(), c.totals);
        EXPECT_EQ(!DebugCapture::find("including comm. time for broken springs").isEmpty(), c.totals);
        if (!c.totals) {
            // The phase was read and reset all the same.
            DebugCapture again;
            // Reports without a domain to read the phase's own time. Under 1 ms, where the phase
            // ran for 20 ms, means that rank 1's report reset the timer although it printed no
            // totals.
            voduzavavedur::printTimingReport(nullptr, 0, 0);
            EXPECT_LT(reportedSeconds(DebugCapture::find("MOT time")), 1e-3);
        }
    }
}

}  // namespace global_test
