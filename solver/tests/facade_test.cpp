/*
 * Drives the one process-wide facade through its public calls and checks what it answers, which
 * objects it keeps or deletes, and what it reports. Tests that need a model create a FakeDriver,
 * call init() and cast getGlobal() back to FakeModel, whose fields feed values in and record
 * calls. Static members of FakeModel inject failures into models that do not exist yet and count
 * the live ones. The decomposition tests install factory functions in ModelFactory whose fake
 * domains and communicators report to the global mpiLog. Because the facade outlives each test,
 * state that the fixtures do not reset carries over to the next test.
 */
#include "facadetesting.h"

#include "facade/microseismicevent.h"
#include "facade/modelfactory.h"
#include "geometry/dxfdata.h"
#include "modeldata/jointsets.h"
#include "modeldata/domains.h"
#include "modeldata/modeldata.h"
#include "modeldata/seams.h"
#include "mpi/idomainintercomm.h"
#include "mpi/impidomain.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/threadpool.h"
#include "recordingoutput.h"

#include <QFile>
#include <QMetaObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>

namespace facade_test {

using facadetest::FakeDriver;
using facadetest::FakeModel;
using facadetest::facade;
using kavoro::RecordingOutput;
using voduzavavedur::IDomainInterComm;
using voduzavavedur::IMPIDomain;
using voduzavavedur::LatticeInterface;
using voduzavavedur::ModelData;
using voduzavavedur::ModelFactory;

// The text must match exactly. cycle() returns it as a C string, hence EXPECT_STREQ there, while
// resetPressure() returns a string object that compares with ==.
constexpr const char* kNoModel = "Model was not initialized!";

// Each test starts and ends with a facade that holds no model, no decomposition and no
// cancel request, reporting to a fresh recording sink.
class FacadeTest : public ::testing::Test {
protected:
    // The facade is shared by the whole test program, so a model, decomposition or cancel flag
    // left by an earlier test is removed before the new sink is attached.
    void SetUp() override {
        f.reset();
        f.deleteMpi();
        f.setCanceled(false);
        f.setOutput(&out);
        *f.microseismicEventReferenceTime() = QDateTime();
    }
    // The model and the decomposition go first, while out and data still exist; both are fixture
    // members and are destroyed only after this function returns.
    void TearDown() override {
        f.reset();
        f.deleteMpi();
        // The facade holds a plain pointer to out, which dies with the fixture, so the pointer
        // must be withdrawn here.
        f.setOutput(nullptr);
        // One box per axis is the value the facade has at construction, so a test that chose other
        // counts does not influence the next one.
        f.setDomainSimple({1, 1, 1});
        // This slot is static and a test may have put a marker address in it, so it is emptied
        // explicitly.
        FakeModel::current = nullptr;
    }

    LatticeInterface& f = facade();
    RecordingOutput out;
    ModelData data;
};

// Compares a record of the settings at construction rather than the facade itself, because other
// tests change the shared facade and the order of tests must not matter.
TEST_F(FacadeTest, ConstructionGivesTheDocumentedSettingsAndTheProcessPool) {
    const facadetest::Defaults& d = facadetest::defaultsAtConstruction();
    EXPECT_EQ(d.noThreads, 12);
    EXPECT_EQ(d.histSamplingInterval, 2000);
    EXPECT_EQ(d.majorVersion, 4);
    EXPECT_EQ(d.majorRestoredVersion, 3);
    EXPECT_EQ(d.minorVersion, 12);
    EXPECT_EQ(d.minorRestoredVersion, 11);
    EXPECT_EQ(d.epsilon, -1.0);
    EXPECT_EQ(d.domain, kavoro::Vector3<int>(1, 1, 1));
    EXPECT_TRUE(d.eventsEmpty);
    EXPECT_TRUE(d.referenceTimeNull);
    EXPECT_TRUE(d.hasModelDxfData);
    ASSERT_NE(kavoro::ThreadPool::global_, nullptr);
    EXPECT_EQ(kavoro::ThreadPool::global_->parent(), &f);
    EXPECT_EQ(&LatticeInterface::instance(), &f);
}

TEST_F(FacadeTest, SecondFacadeIsRefusedAndTheFirstKeepsItsPoolAndIdentity) {
    // Taken before the attempt, so that a pool replaced or deleted by the refused constructor
    // would show up as a different pointer afterwards.
    kavoro::ThreadPool* pool = kavoro::ThreadPool::global_;
    try {
        LatticeInterface second;
        // FAIL() records a failure and returns from the test, so it is reached only if the
        // constructor did not throw.
        FAIL() << "a second facade was constructed";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), "Trace is a singleton class, cannot be instanciated more than once!");
    }
    EXPECT_EQ(&LatticeInterface::instance(), &f);
    EXPECT_EQ(kavoro::ThreadPool::global_, pool);
    EXPECT_EQ(pool->parent(), &f);
}

TEST_F(FacadeTest, ThreadSettingResizesTheProcessPool) {
    struct Case {
        int requested;
        unsigned poolThreads;
    };
    // 0 and negative counts still leave the caller's own thread.
    for (const Case c : {Case{3, 3}, Case{1, 1}, Case{6, 6}, Case{0, 1}, Case{-2, 1}, Case{2, 2}}) {
        f.setNoThreads(c.requested);
        // The getter gives back the number as requested, not the size of the pool: after
        // setNoThreads(-2) it reads -2 while the pool has 1 thread.
        EXPECT_EQ(f.noThreads(), c.requested);
        EXPECT_EQ(kavoro::ThreadPool::global_->threadCount(), c.poolThreads) << c.requested;
    }
}

TEST_F(FacadeTest, CheckGuiEventsDeliversPendingEventsAndReportsTheCancelFlag) {
    EXPECT_TRUE(f.checkGuiEvents());
    // A cancel request arrives as an event that only event processing delivers.
    QMetaObject::invokeMethod(&f, [this] { f.setCanceled(true); }, Qt::QueuedConnection);
    // The queued call has only been posted at this point. The flag changes inside the next
    // checkGuiEvents(), which delivers the event first and then reads the flag, so that same call
    // already answers false.
    EXPECT_FALSE(f.canceled());
    EXPECT_FALSE(f.checkGuiEvents());
    EXPECT_FALSE(f.checkGuiEvents()) << "the facade never clears the flag itself";
    f.setCanceled(false);
    EXPECT_TRUE(f.checkGuiEvents());
}

TEST_F(FacadeTest, WithoutModelOperationsGiveTheNoModelAnswers) {
    const std::vector<voduzavavedur::ImportedFJoint> none;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The times include zero, a negative one and NaN to show that the model is checked before the
    // time. With a model the same values make cycle() return nullptr instead.
    for (double time : {1.0, 0.0, -1.0, nan})
        EXPECT_STREQ(f.cycle(time, 0.0, &data, false, true, false, false, false, false, false), kNoModel) << time;
    EXPECT_EQ(f.resetPressure(false, true, 0, false, "p", 1.0, 2.0, 3.0), kNoModel);
    // Both imports word the absence of a model differently from cycle() and resetPressure(), and
    // it outranks the empty list that is also passed here.
    EXPECT_EQ(f.importFluidNodeAperture(none, -1, -1.0), "You must initialize your model before running this option");
    EXPECT_EQ(f.importFluidNodePropConc(none, -1, -1.0), "You must initialize your model before running this option");
    EXPECT_FALSE(f.activateSBZones(true, kavoro::Cube<double>()));
    EXPECT_FALSE(f.isValid());
    EXPECT_EQ(f.latticeData(), nullptr);
    EXPECT_EQ(f.simulationTime(), 0.0);
    EXPECT_EQ(f.stepCount(), 0ul);
    EXPECT_EQ(f.getNNodes(), 0);
    EXPECT_EQ(f.getSpringCount(), 0);
    EXPECT_EQ(f.getSBNodeCount(), 0);
    EXPECT_EQ(f.getSBSpringCount(), 0);
    EXPECT_FALSE(f.isSubLatticeActive());
    EXPECT_EQ(f.getFluidTimeStep(), 0.0);
    // Without a model nothing restricts access to the GUI or the storing of forces, so both
    // answers are true, whereas the counts and times read zero.
    EXPECT_TRUE(f.allowGuiAcess());
    EXPECT_TRUE(f.allowStoreForces());
    EXPECT_EQ(f.getSubLatticeGrid(), nullptr);
    // The two flags are fixed bits that need no model: bit 29 is 536870912 and bit 30 is
    // 1073741824.
    EXPECT_EQ(f.seamFlag(), std::uint64_t(1) << 29);
    EXPECT_EQ(f.excavationFlag(), std::uint64_t(1) << 30);
    // No driver is registered: init cannot make a model and says so.
    const char* error = f.init(&data, false, QString(), {}, false);
    // init() returns nullptr for success, so a failure has to be a non-null text, and an empty one
    // would tell the user nothing.
    ASSERT_NE(error, nullptr);
    EXPECT_STRNE(error, "");
    EXPECT_FALSE(f.isValid());
    EXPECT_TRUE(out.texts(RecordingOutput::Kind::Progress).isEmpty()) << "nothing ran, nothing to report";
}

TEST_F(FacadeTest, TraceIsDueAtMultiplesOfTheIntervalFromTheStartTime) {
    struct Case {
        int interval;
        double start;
        int step;
        double time;
        bool due;
    };
    // A step is due when the interval is positive, the step is a multiple of it and the time has
    // reached the start. With interval 5 and start 2.0, step 10 at time 2.0 is due, at 1.9 it is
    // too early, and step 11 leaves remainder 1. Step 0 counts as a multiple. Interval 0 must be
    // refused before the remainder is taken, since an integer division by zero is undefined.
    const Case cases[] = {
        {5, 2.0, 10, 2.0, true}, {5, 2.0, 10, 1.9, false}, {5, 2.0, 11, 3.0, false}, {5, 2.0, 0, 2.5, true},
        {0, 0.0, 10, 5.0, false}, {-5, 0.0, 10, 5.0, false}, {1, 0.0, 7, 0.0, true},
    };
    for (const Case& c : cases) {
        f.setTraceInterval(c.interval);
        f.setTraceAfter(c.start);
        EXPECT_EQ(f.trace(c.step, c.time), c.due) << c.interval << " " << c.start << " " << c.step << " " << c.time;
    }
    // The fixture does not reset the trace settings, so the test switches tracing off itself.
    f.setTraceInterval(0);
    f.setTraceAfter(0.0);
}

TEST_F(FacadeTest, InitBuildsOnceThenContinuesTheRunningModel) {
    FakeDriver driver;
    ASSERT_EQ(f.init(&data, false, QString(), {}, false), nullptr);
    ASSERT_TRUE(f.isValid());
    // getGlobal() returns a const pointer to the interface. The unchecked downcast holds because
    // the registered driver is the fake one and makes FakeModel objects; the const is cast away so
    // that tests can set fields.
    auto* model = const_cast<FakeModel*>(static_cast<const FakeModel*>(f.getGlobal()));
    EXPECT_EQ(FakeModel::current, model);
    EXPECT_EQ(model->output, &out);
    // Building a model does not also count as an update of run parameters, which makes the count
    // of 1 after the second init() meaningful.
    EXPECT_EQ(model->updateRunParametersCalls, 0);

    ASSERT_EQ(f.init(&data, true, QString(), {}, false), nullptr);
    EXPECT_EQ(f.getGlobal(), model) << "a running model is continued, not rebuilt";
    EXPECT_EQ(FakeModel::live, 1);
    EXPECT_EQ(model->updateRunParametersCalls, 1);
    // The true given as second argument of the second init() reaches the running model; the first
    // call passed false.
    EXPECT_TRUE(model->lastKeep);
    // Still 1 after two calls of init(), so continuing a model does not configure it again.
    EXPECT_EQ(model->configureCalls, 1);
}

TEST_F(FacadeTest, FailedInitLeavesNoModelAndNoEventsButKeepsTheReferenceTime) {
    FakeDriver driver;
    const QDateTime reference(QDate(2020, 3, 4), QTime(5, 6, 7));
    *f.microseismicEventReferenceTime() = reference;
    // An event is put in before the failure, otherwise the empty list checked below would prove
    // nothing.
    f.microseismicEvents()->append(voduzavavedur::MicroseismicEvent());
    // The error is set on the class because the model that has to report it is created only inside
    // init().
    FakeModel::nextInitError = "Lattice could not be built";
    EXPECT_STREQ(f.init(&data, false, QString(), {}, false), "Lattice could not be built");
    EXPECT_FALSE(f.isValid());
    // The model was constructed before its initialisation failed, so init() has to delete it as
    // well as forget it.
    EXPECT_EQ(FakeModel::live, 0);
    EXPECT_TRUE(f.microseismicEvents()->isEmpty());
    EXPECT_EQ(*f.microseismicEventReferenceTime(), reference);
}

TEST_F(FacadeTest, ReadOnlyViewOfTheImportedEventsIsTheSameList) {
    f.microseismicEvents()->append(
        voduzavavedur::MicroseismicEvent(kavoro::DVect(1.0, 2.0, 3.0), QDateTime(QDate(2021, 1, 2), QTime(3, 4)), 2.5, 4));
    // The const reference selects the const overload of microseismicEvents(). Equal pointers mean
    // it returns the live list and not a copy, so the later clear() is visible through it.
    const auto& reader = static_cast<const voduzavavedur::LatticeInterface&>(f);
    ASSERT_EQ(reader.microseismicEvents(), f.microseismicEvents());
    ASSERT_EQ(reader.microseismicEvents()->size(), 1);
    EXPECT_EQ(reader.microseismicEvents()->front().stage(), 4);
    f.microseismicEvents()->clear();
    EXPECT_TRUE(reader.microseismicEvents()->isEmpty());
}

TEST_F(FacadeTest, InitThatThrowsLeavesNoHalfBuiltModel) {
    FakeDriver driver;
    FakeModel::nextInitThrows = true;
    // An exception passes through init() to the caller, unlike an error text, which is returned.
    // The clean-up must therefore also happen while the stack unwinds.
    EXPECT_THROW(f.init(&data, false, QString(), {}, false), kavoro::Exception);
    EXPECT_FALSE(f.isValid());
    EXPECT_EQ(FakeModel::live, 0);
}

TEST_F(FacadeTest, CycleRunsPositiveTimesOnlyAndReportsProgress) {
    FakeDriver driver;
    ASSERT_EQ(f.init(&data, false, QString(), {}, false), nullptr);
    const auto* model = static_cast<const FakeModel*>(f.getGlobal());
    // NaN fails every ordered comparison, and 1e-17 is positive but too small to count as time to
    // run. All four are a quiet success, not an error.
    for (double time : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 1e-17})
        EXPECT_EQ(f.cycle(time, 0.0, &data, false, true, false, false, false, false, false), nullptr) << time;
    EXPECT_EQ(model->cycleCalls, 0);
    // The progress text belongs to a real run, so the four calls that did nothing must not have
    // announced one.
    EXPECT_TRUE(out.texts(RecordingOutput::Kind::Progress).isEmpty());

    EXPECT_EQ(f.cycle(2.5, 0.0, &data, false, true, false, false, false, false, false), nullptr);
    EXPECT_EQ(model->cycleCalls, 1);
    EXPECT_EQ(model->lastCycleTime, 2.5);
    EXPECT_EQ(out.texts(RecordingOutput::Kind::Progress), QStringList{"Cycling..."});
    // Time and step count are read from the model after the run: one cycle of 2.5 from time 0
    // gives 2.5 and one step.
    EXPECT_EQ(f.simulationTime(), 2.5);
    EXPECT_EQ(f.stepCount(), 1ul);
}

TEST_F(FacadeTest, EmittersRaiseTheirSignalsWithTheirValues) {
    QList<double> started;
    QList<int> steps;
    int completed = 0;
    int historyPages = 0;
    // The lambdas run directly inside the emitting call, so the lists are complete as soon as the
    // emitters return and no event loop is needed.
    const auto c1 = QObject::connect(&f, &LatticeInterface::cycleStarted, [&](double t) { started << t; });
    const auto c2 = QObject::connect(&f, &LatticeInterface::stepCountChanged, [&](int n) { steps << n; });
    const auto c3 = QObject::connect(&f, &LatticeInterface::cycleCompleted, [&] { ++completed; });
    const auto c4 = QObject::connect(&f, &LatticeInterface::updateHistoryPage, [&] { ++historyPages; });
    f.emitCycleStarted(4.5);
    f.emitStepCountChanged(17);
    f.emitStepCountChanged(18);
    f.emitCycleCompleted();
    f.emitUpdateHistoryPageSignal();
    // The lambdas refer to local variables of this test while the facade lives on, so a connection
    // left in place would write to dead variables at the next signal.
    for (const auto& c : {c1, c2, c3, c4}) QObject::disconnect(c);
    EXPECT_EQ(started, QList<double>{4.5});
    EXPECT_EQ(steps, (QList<int>{17, 18}));
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(historyPages, 1);
}

TEST_F(FacadeTest, ReadOutsComeFromTheRunningModel) {
    FakeDriver driver;
    ASSERT_EQ(f.init(&data, false, QString(), {}, false), nullptr);
    auto* model = const_cast<FakeModel*>(static_cast<const FakeModel*>(f.getGlobal()));
    // The sub-lattice lives on the stack of this test, and the model only borrows its address.
    // Four different counts (11, 23, 40, 90) make a mix-up of lattice and sub-lattice, or of nodes
    // and springs, visible.
    facadetest::FakeSubLattice sub;
    sub.nodes = 40;
    sub.springs = 90;
    model->lattice.nodes = 11;
    model->lattice.springs = 23;
    model->subLattice = &sub;
    model->subActive = true;
    model->fluidStep = 1e-4;
    EXPECT_EQ(f.getNNodes(), 11);
    EXPECT_EQ(f.getSpringCount(), 23);
    EXPECT_EQ(f.getSBNodeCount(), 40);
    EXPECT_EQ(f.getSBSpringCount(), 90);
    EXPECT_TRUE(f.isSubLatticeActive());
    // The model already holds a step of 1e-4 here, but the facade asks first whether a fluid
    // network exists and answers 0 until it does.
    EXPECT_EQ(f.getFluidTimeStep(), 0.0) << "no fluid network, no fluid time step";
    model->fluid = true;
    EXPECT_EQ(f.getFluidTimeStep(), 1e-4);
    model->guiAccess = false;
    // The lattice states the opposite of what the facade reports: noForces true becomes
    // allowStoreForces() false.
    model->lattice.noForces = true;
    EXPECT_FALSE(f.allowGuiAcess());
    EXPECT_FALSE(f.allowStoreForces());
    // The model is deleted later, in TearDown(), when sub no longer exists, so the pointer is
    // taken back first.
    model->subLattice = nullptr;
}

TEST_F(FacadeTest, ImportedFluidElementsAreCheckedInOrderModelNetworkList) {
    FakeDriver driver;
    const std::vector<voduzavavedur::ImportedFJoint> none;
    const std::vector<voduzavavedur::ImportedFJoint> one(1);
    ASSERT_EQ(f.init(&data, false, QString(), {}, false), nullptr);
    auto* model = const_cast<FakeModel*>(static_cast<const FakeModel*>(f.getGlobal()));
    model->lattice.mappingText = "Fluid mapped 1.";
    // Both the inactive network and the empty list would be reasons to refuse; the answer shows
    // that the network is checked first.
    EXPECT_EQ(f.importFluidNodeAperture(none, -1, -1.0), "Fluid mode must be active");
    model->fluid = true;
    EXPECT_EQ(f.importFluidNodeAperture(none, -1, -1.0),
              "No fluid data found to be mapped into Lattice. Please check the extent of your model");
    EXPECT_EQ(f.importFluidNodeAperture(one, -1, -1.0), "Fluid mapped 1.");
    EXPECT_EQ(f.importFluidNodePropConc(one, -1, -1.0), "Fluid mapped 1.");
    // Three aperture imports were asked for but only one was mapped, so the two refused calls
    // never reached the lattice. The separate counters show that apertures and proppant
    // concentrations take different routes despite the same answer text.
    EXPECT_EQ(model->lattice.apertureMappings, 1);
    EXPECT_EQ(model->lattice.proppantMappings, 1);
    EXPECT_EQ(f.resetPressure(false, false, 0, false, "w", 0.0, 1.0, 0.0), "reset w");
}

// Under a decomposition every process builds its own box of a model; a model whose set-up
// still needs the whole lattice is refused with the reason, and builds nothing.
TEST_F(FacadeTest, InitUnderAnInitialisedDecompositionBuildsOnlyWhatEveryProcessCanSetUp) {
    // A minimal decomposition that claims two processes and is already initialised, which is
    // enough for mpiOn() to be true without starting MPI.
    class Domain final : public IMPIDomain {
    public:
        int rank() const override { return 0; }
        int size() const override { return 2; }
        bool isInitialized() const override { return true; }
        QString statusText() const override { return {}; }
    };
    FakeDriver driver;
    // The test does not delete the domain itself; the facade holds it until deleteMpi() in
    // TearDown().
    f.setMPIDomain(new Domain);
    ASSERT_TRUE(f.mpiOn());
    data.useVoronoi = false;
    // A default-constructed region is enough, since the refusal depends on the list not being
    // empty together with useVoronoi being false.
    const voduzavavedur::ResolutionSpecification finer;
    try {
        f.init(&data, false, QString(), {finer}, false);
        FAIL() << "init built finer distance springs under MPI";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), "The model cannot be built by every MPI process for its own box: the springs of its "
                               "seams and finer regions are made for the whole model without Voronoi connectivity.");
    }
    EXPECT_FALSE(f.isValid());
    // A seam of its own does the same.
    {
        voduzavavedur::ModelData seamed;
        seamed.useVoronoi = false;
        seamed.seams.push_back(new voduzavavedur::Seam);
        // The list of finer regions is empty this time, so the seam alone causes the refusal.
        EXPECT_THROW(f.init(&seamed, false, QString(), {}, false), kavoro::Exception);
        EXPECT_FALSE(f.isValid());
    }
    // Without finer domains the model driver builds the process's box.
    ASSERT_EQ(f.init(&data, false, QString(), {}, false), nullptr);
    EXPECT_TRUE(f.isValid());
    // The next step must start without a model, because setGlobal() is about to install a
    // different one.
    f.reset();
    // A model that is already running (restored) is continued as usual.
    f.setGlobal(new FakeModel(&out), true);
    EXPECT_EQ(f.init(&data, false, QString(), {}, false), nullptr);
    // The running model got its parameters updated, which shows that init() took the path that
    // continues a model under MPI too.
    EXPECT_EQ(static_cast<const FakeModel*>(f.getGlobal())->updateRunParametersCalls, 1);
}

TEST_F(FacadeTest, ResetGlobalInstanceHandsTheModelToTheCaller) {
    FakeDriver driver;
    // Only the address of this integer is used, as a recognisable pointer value. It is never
    // dereferenced as a model.
    int sentinel = 0;
    auto* marker = reinterpret_cast<voduzavavedur::IGlobal*>(&sentinel);
    FakeModel::current = marker;
    f.resetGlobalInstance();
    EXPECT_EQ(FakeModel::current, marker) << "without a model the slot is left alone";
    FakeModel::current = nullptr;

    auto* model = new FakeModel(&out);
    f.setGlobal(model, true);
    EXPECT_EQ(f.getGlobal(), model);
    f.resetGlobalInstance();
    EXPECT_FALSE(f.isValid());
    EXPECT_EQ(FakeModel::current, nullptr);
    // The facade and the static slot have both let go, yet the model still exists, so from here on
    // the caller owns it and has to delete it.
    EXPECT_EQ(FakeModel::live, 1) << "the model was handed over, not deleted";
    delete model;
}

TEST_F(FacadeTest, ResetDeletesTheModelAndEmptiesTheEventsOnly) {
    FakeDriver driver;
    ASSERT_EQ(f.init(&data, false, QString(), {}, false), nullptr);
    const QDateTime reference(QDate(2021, 1, 2), QTime(3, 4, 5));
    *f.microseismicEventReferenceTime() = reference;
    f.microseismicEvents()->append(voduzavavedur::MicroseismicEvent());
    // 37 differs from the default of 2000, so a reset() that restored defaults would be noticed.
    // The default is put back at the end because the fixture does not do it.
    f.setHistSamplingInterval(37);
    f.reset();
    EXPECT_FALSE(f.isValid());
    EXPECT_EQ(FakeModel::live, 0);
    EXPECT_TRUE(f.microseismicEvents()->isEmpty());
    EXPECT_EQ(*f.microseismicEventReferenceTime(), reference);
    EXPECT_EQ(f.histSamplingInterval(), 37);
    f.setHistSamplingInterval(2000);
}

// The model transfers delete the replaced model whatever happens, while it is the current
// model and after it has let go of the sub-lattice it handed on; failures become texts.
TEST_F(FacadeTest, ModelTransfersReplaceTheModelAndTurnFailuresIntoTexts) {
    // transfer is run by the fake model during the transfer and may throw; an empty function means
    // success. The two texts are kept apart because the two operations differ for unknown
    // exceptions: only the adaptive one puts its own name in front.
    struct Case {
        const char* name;
        std::function<void()> transfer;
        QString adaptiveText;
        QString initialStateText;
    };
    const QString unknownAdaptive = "LatticeInterface::applyAdaptiveResolution - Unknown fatal error.";
    // For an interrupt the second string, which says where it stopped, is the one returned, not
    // "Cancel by user". A thrown C string is returned as it is, and the thrown int 42 stands for
    // any type without a text of its own.
    const Case cases[] = {
        {"success", nullptr, "", ""},
        {"exception", [] { throw kavoro::Exception("Model is corrupt"); }, "Model is corrupt", "Model is corrupt"},
        {"interrupt", [] { throw kavoro::InterruptException("Cancel by user", "stopped in step 3", true); },
         "stopped in step 3", "stopped in step 3"},
        {"text", [] { throw "buffer overflow"; }, "buffer overflow", "buffer overflow"},
        {"other", [] { throw 42; }, unknownAdaptive, "Unknown fatal error."},
    };
    FakeDriver driver;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Adaptive resolution: the running model is rebuilt.
        ASSERT_EQ(f.init(&data, false, QString(), {}, false), nullptr);
        auto* old = const_cast<FakeModel*>(static_cast<const FakeModel*>(f.getGlobal()));
        facadetest::FakeSubLattice sub;
        old->subLattice = &sub;
        // Set after init(), so that the first model is built normally and only the transfer that
        // follows can fail.
        FakeModel::onTransfer = c.transfer;
        EXPECT_EQ(f.applyAdaptiveResolution(&data, QString(), 1.0, {}), c.adaptiveText);
        // Recorded when the old model was deleted: it must still be in the current slot then, and
        // must have given up the sub-lattice, which it would otherwise share with the new model.
        EXPECT_TRUE(FakeModel::lastDeletedWasCurrent);
        EXPECT_TRUE(FakeModel::lastDeletedHadReleasedSubLattice);
        ASSERT_TRUE(f.isValid()) << "a failed transfer leaves the new model to the caller";
        auto* rebuilt = const_cast<FakeModel*>(static_cast<const FakeModel*>(f.getGlobal()));
        // old has been deleted by now, so its address may be compared but not followed. The new
        // model cannot have reused that address, as the two have to exist side by side for the
        // transfer.
        EXPECT_NE(rebuilt, old);
        EXPECT_EQ(FakeModel::current, rebuilt);
        EXPECT_EQ(FakeModel::live, 1);
        // After a failure it is not defined how far the copy got, so the details are checked only
        // for success.
        if (c.adaptiveText.isEmpty()) {
            EXPECT_EQ(rebuilt->copiedFrom, old);
            EXPECT_TRUE(rebuilt->copyMoved);
            EXPECT_EQ(rebuilt->timestepUpdates, 1);
        }

        // Initial state: a restored model is carried onto the running one.
        f.resetGlobalInstance();
        auto* previous = new FakeModel(&out);
        // Empties the slot of whatever creating previous left there, so the entry for the running
        // model comes from setGlobal() alone.
        FakeModel::current = nullptr;
        f.setGlobal(rebuilt, true);
        // previous is given away by this call: the live count drops from two to one in every case,
        // including the failing ones, so it must not be used or deleted afterwards.
        EXPECT_EQ(f.applyInitialState(&data, previous, 1.0), c.initialStateText);
        EXPECT_TRUE(FakeModel::lastDeletedWasCurrent);
        EXPECT_EQ(FakeModel::live, 1);
        EXPECT_EQ(f.getGlobal(), rebuilt);
        EXPECT_EQ(FakeModel::current, rebuilt);
        // Deletes the model so that init() in the next case builds a new one instead of continuing
        // this one.
        f.reset();
        FakeModel::onTransfer = nullptr;
    }
}

TEST_F(FacadeTest, FailedRebuildLosesTheOldModelToo) {
    FakeDriver driver;
    ASSERT_EQ(f.init(&data, false, QString(), {}, false), nullptr);
    // Set after the first init() succeeded, so it hits the model built by
    // applyAdaptiveResolution(). A failed build leaves nothing, whereas a failed transfer, as
    // tested above, leaves the new model in place.
    FakeModel::nextInitError = "Resolution domain outside the model";
    EXPECT_EQ(f.applyAdaptiveResolution(&data, QString(), 1.0, {}), "Resolution domain outside the model");
    EXPECT_FALSE(f.isValid());
    EXPECT_EQ(FakeModel::live, 0);
    EXPECT_EQ(FakeModel::current, nullptr);
}

TEST_F(FacadeTest, SpringModelsAreFoundByTheirExactName) {
    // The integers only supply two distinct addresses; the registry is tested for returning the
    // right pointer and nothing is called through it.
    int a = 0;
    int b = 0;
    auto* first = reinterpret_cast<voduzavavedur::ISpringModel*>(&a);
    auto* second = reinterpret_cast<voduzavavedur::ISpringModel*>(&b);
    f.springModels().insert("Linear", first);
    f.springModels().insert("Bilinear", second);
    EXPECT_EQ(f.springModel("Linear"), first);
    EXPECT_EQ(f.springModel("Bilinear"), second);
    EXPECT_EQ(f.springModel("linear"), nullptr);
    EXPECT_EQ(f.springModel(""), nullptr);
    // The registry belongs to the shared facade and would otherwise keep pointers to local
    // variables that are about to disappear.
    f.springModels().clear();
}

TEST_F(FacadeTest, AreaRatioJointsReplaceTheStatisticalSetsAndAnnounceIt) {
    int announcements = 0;
    const auto connection = QObject::connect(&f, &LatticeInterface::updateJointPage, [&] { ++announcements; });
    std::vector<voduzavavedur::JointSetStat> sets(2);
    // data starts with no joint sets, so the two found afterwards come from this call, and the
    // signal is raised once for the whole list rather than once per set.
    f.generateAreaRatioJoints(&data, sets);
    QObject::disconnect(connection);
    EXPECT_EQ(announcements, 1);
    EXPECT_EQ(data.jointSets.size(), 2u);
}

TEST_F(FacadeTest, DxfFilesAreReadIntoTheFacadesDataObjects) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Writes the smallest useful DXF text: pairs of a group code and a value, where code 8 names
    // the layer and codes 10 to 31 give a line from (0,0,0) to (1,1,1). The file is flushed and
    // closed when the QFile is destroyed on return, so the reader sees all of it.
    auto writeDxf = [&](const QString& name, const QString& layer) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
        file.write(QStringLiteral("0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n%1\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n1\n"
                                  "0\nENDSEC\n0\nEOF\n")
                       .arg(layer)
                       .toLatin1());
        return file.fileName();
    };
    auto layerNames = [](const voduzavavedur::DXFData* dxf) {
        QStringList names;
        for (const voduzavavedur::DXFLayer* layer : dxf->layers) names << layer->name;
        return names;
    };
    const QString first = writeDxf("first.dxf", "FAULT");
    const QString second = writeDxf("second.dxf", "WELL");

    voduzavavedur::DXFData* loose = f.readDxfFile(first);
    ASSERT_NE(loose, nullptr);
    EXPECT_TRUE(layerNames(loose).contains("FAULT"));
    // The pointer returned by the first read stays valid but shows the second file from now on, so
    // a caller that needs both files must copy the first result.
    EXPECT_EQ(f.readDxfFile(second), loose) << "one loose object serves every call";
    EXPECT_TRUE(layerNames(loose).contains("WELL"));
    EXPECT_FALSE(layerNames(loose).contains("FAULT")) << "the second read starts empty";

    f.readDxfFile(&data, dir.filePath("missing.dxf"));
    EXPECT_EQ(data.dxfData, f.modelDxfData()) << "pointed at the model data even when the file is missing";
    f.readDxfFile(&data, first);
    EXPECT_EQ(data.dxfData, f.modelDxfData());
    EXPECT_TRUE(layerNames(f.modelDxfData()).contains("FAULT"));
    // The loose object and the model's object are separate, so reading a file for inspection does
    // not disturb the drawing that belongs to the model.
    EXPECT_NE(static_cast<const voduzavavedur::DXFData*>(loose), f.modelDxfData());
    // The object is held by the facade, so data lets go of it before the fixture is destroyed.
    data.dxfData = nullptr;
}

// ---- MPI decomposition ----

// What the fake decomposition classes saw, shared with the factory functions.
struct MpiLog {
    // Domains enter on construction and leave on destruction, so a test can ask whether a pointer
    // is still alive without dereferencing it.
    std::set<const IMPIDomain*> liveDomains;
    int automatic = 0;
    int explicitCounts = 0;
    kavoro::DVect box;
    kavoro::Vector3<int> counts;
    bool nextInitialised = true;
    int nextRank = 0;
    // Counts the communicators alive now, up on construction and down on destruction, unlike
    // automatic and explicitCounts, which count factory calls.
    int communicators = 0;
};
MpiLog mpiLog;

// Copies its state from mpiLog when constructed, so a change to the log affects the next domain
// and not an existing one. An uninitialised domain answers -1 for rank and size.
class FakeDomain final : public IMPIDomain {
public:
    FakeDomain() : initialised_(mpiLog.nextInitialised), rank_(mpiLog.nextRank) { mpiLog.liveDomains.insert(this); }
    ~FakeDomain() override { mpiLog.liveDomains.erase(this); }
    int rank() const override { return initialised_ ? rank_ : -1; }
    int size() const override { return initialised_ ? 2 : -1; }
    bool isInitialized() const override { return initialised_; }
    QString statusText() const override { return initialised_ ? QString() : "too few processes"; }

private:
    bool initialised_;
    int rank_;
};

class FakeCommunicator final : public IDomainInterComm {
public:
    explicit FakeCommunicator(IMPIDomain* domain) : domain(domain) { ++mpiLog.communicators; }
    ~FakeCommunicator() override { --mpiLog.communicators; }
    void communicateNodeForces() override { run(nodeForces); }
    void communicateFJ() override { run(fluidJoints); }
    void communicateFJPressure() override { run(pressures); }
    void communicateSB() override { run(subLattice); }
    // The interface declares this call const, so the counter can be raised only by casting the
    // const away.
    void dumpFJMaps() const override { ++const_cast<FakeCommunicator*>(this)->dumps; }

    IMPIDomain* domain;
    int nodeForces = 0, fluidJoints = 0, pressures = 0, subLattice = 0, dumps = 0;
    int failWith = 0;  // an MPI error code the next exchange throws

private:
    // Counts before it throws, so a failing exchange is still recorded. The plain int thrown
    // stands for an MPI error code.
    void run(int& counter) {
        ++counter;
        if (failWith != 0) throw failWith;
    }
};

class FacadeMpiTest : public FacadeTest {
protected:
    void SetUp() override {
        FacadeTest::SetUp();
        // Cleared after the base set-up, because deleteMpi() there may destroy a left-over domain,
        // whose destructor still writes to the log.
        mpiLog = MpiLog{};
        ModelFactory::createAutoDomain = [](double l, double w, double h) -> IMPIDomain* {
            ++mpiLog.automatic;
            mpiLog.box = {l, w, h};
            return new FakeDomain;
        };
        ModelFactory::createDomain = [](int nx, int ny, int nz, double l, double w, double h) -> IMPIDomain* {
            ++mpiLog.explicitCounts;
            mpiLog.counts = {nx, ny, nz};
            mpiLog.box = {l, w, h};
            return new FakeDomain;
        };
        ModelFactory::createGhostCommunicator = [](IMPIDomain* domain) -> IDomainInterComm* {
            return new FakeCommunicator(domain);
        };
        // Three different sides make swapped axes visible in the recorded box.
        data.length = 100.0;
        data.width = 60.0;
        data.height = 40.0;
        // These two names select the decomposition and the communicator; tests replace them by
        // unknown names to reach the branches that create nothing.
        data.mpiDomain = "SimpleRectangularDomain";
        data.mpiDomainCommunicator = "DomainInterCommunicatorGhostNodes";
    }
    void TearDown() override {
        // The base class must release the decomposition first, otherwise the checks below would
        // count objects that the facade still rightly holds.
        FacadeTest::TearDown();
        ModelFactory::createAutoDomain = nullptr;
        ModelFactory::createDomain = nullptr;
        ModelFactory::createGhostCommunicator = nullptr;
        EXPECT_TRUE(mpiLog.liveDomains.empty()) << "a domain outlived the facade's hold on it";
        EXPECT_EQ(mpiLog.communicators, 0) << "a communicator outlived the facade's hold on it";
    }
    // The downcast holds because the communicators in these tests come from the fake factory. Null
    // stays null, so callers can test the result.
    FakeCommunicator* communicator() const { return static_cast<FakeCommunicator*>(f.MPIDomainCommunicator()); }
};

TEST_F(FacadeMpiTest, DecompositionCountsChooseTheDomainConstructor) {
    struct Case {
        kavoro::Vector3<int> counts;
        bool automatic;
    };
    // One count below 1 is enough for the automatic choice, as {2, -1, 1} shows, while {1, 1, 1}
    // is a valid explicit request for a single box.
    for (const Case c : {Case{{0, 2, 2}, true}, Case{{2, 2, 2}, false}, Case{{2, -1, 1}, true}, Case{{1, 1, 1}, false}}) {
        mpiLog.automatic = mpiLog.explicitCounts = 0;
        f.setDomainSimple(c.counts);
        f.createMPIDomainAndCommunicator(&data);
        ASSERT_NE(f.MPIDomain(), nullptr);
        EXPECT_EQ(mpiLog.automatic, c.automatic ? 1 : 0);
        EXPECT_EQ(mpiLog.explicitCounts, c.automatic ? 0 : 1);
        // The automatic factory receives no counts, so mpiLog.counts is meaningful only for the
        // explicit one.
        if (!c.automatic) {
            EXPECT_EQ(mpiLog.counts, c.counts);
        }
        EXPECT_EQ(mpiLog.box, kavoro::DVect(100.0, 60.0, 40.0));
        ASSERT_NE(communicator(), nullptr);
        EXPECT_EQ(communicator()->domain, f.MPIDomain());
        EXPECT_TRUE(f.mpiOn());
    }
    // Four domains were created in the loop, so one left alive means that three were deleted when
    // they were replaced.
    EXPECT_EQ(mpiLog.liveDomains.size(), 1u) << "each new domain replaced the one before";
    EXPECT_EQ(mpiLog.communicators, 1);
}

TEST_F(FacadeMpiTest, FieldUnitBoxIsConvertedToMetres) {
    // The lengths are then in feet, and the factory must receive metres: 100 ft * 0.3048 = 30.48
    // m, 60 ft gives 18.288 m and 40 ft gives 12.192 m.
    data.useFieldUnits = true;
    f.createMPIDomainAndCommunicator(&data);
    EXPECT_DOUBLE_EQ(mpiLog.box.x(), 30.48);
    EXPECT_DOUBLE_EQ(mpiLog.box.y(), 18.288);
    EXPECT_DOUBLE_EQ(mpiLog.box.z(), 12.192);
}

// Replacing the domain while keeping the communicator type unset must not leave the old
// communicator behind, pointing at the deleted domain.
TEST_F(FacadeMpiTest, ReplacingTheDomainNeverLeavesTheCommunicatorOnADeletedDomain) {
    f.createMPIDomainAndCommunicator(&data);
    ASSERT_NE(communicator(), nullptr);
    // An unknown name means no communicator is made for the new domain, which is the case where
    // the old one could be forgotten.
    data.mpiDomainCommunicator = "SomethingElse";
    f.setDomainSimple({2, 1, 1});
    f.createMPIDomainAndCommunicator(&data);
    ASSERT_NE(f.MPIDomain(), nullptr);
    if (communicator()) {
        // Looks the address up in the set of live domains instead of following it, since it might
        // point to a deleted one.
        EXPECT_TRUE(mpiLog.liveDomains.count(communicator()->domain)) << "communicator on a deleted domain";
    }
    EXPECT_EQ(communicator(), nullptr) << "the communicator went with its domain";
    // Exchanges then have nothing to run and return quietly.
    f.mpiCommunicateNodeForces(2000);
    f.mpiCommunicateFJ(1000);
    f.dumpFJCommMaps();
}

TEST_F(FacadeMpiTest, OtherDecompositionTypesKeepTheExistingDomain) {
    f.createMPIDomainAndCommunicator(&data);
    IMPIDomain* domain = f.MPIDomain();
    IDomainInterComm* comm = f.MPIDomainCommunicator();
    data.mpiDomain = "SomeOtherDomain";
    data.mpiDomainCommunicator = "SomeOtherCommunicator";
    f.createMPIDomainAndCommunicator(&data);
    // Unknown names change nothing: the same domain and the same communicator remain, not equal
    // replacements.
    EXPECT_EQ(f.MPIDomain(), domain);
    EXPECT_EQ(f.MPIDomainCommunicator(), comm);
    // A ghost communicator for the kept domain replaces the old one rather than adding one.
    data.mpiDomainCommunicator = "DomainInterCommunicatorGhostNodes";
    f.createMPIDomainAndCommunicator(&data);
    EXPECT_EQ(communicator()->domain, domain);
    EXPECT_EQ(mpiLog.communicators, 1);
}

TEST_F(FacadeMpiTest, UninitialisedDomainIsDroppedAndOtherRanksFallSilent) {
    mpiLog.nextInitialised = false;
    f.createMPIDomainAndCommunicator(&data);
    // The factory did return a domain, but one that reports itself uninitialised. The facade
    // deletes it and creates no communicator, and the fixture's final check confirms that nothing
    // is left over.
    EXPECT_EQ(f.MPIDomain(), nullptr);
    EXPECT_EQ(f.MPIDomainCommunicator(), nullptr);
    EXPECT_FALSE(f.mpiOn());
    EXPECT_TRUE(out.isOutputActive());

    mpiLog.nextInitialised = true;
    mpiLog.nextRank = 1;
    f.createMPIDomainAndCommunicator(&data);
    ASSERT_NE(f.MPIDomain(), nullptr);
    // The sink is switched off as a side effect of creating the domain, because rank 1 would
    // otherwise repeat the output of rank 0.
    EXPECT_FALSE(out.isOutputActive()) << "only rank 0 reports";
}

TEST_F(FacadeMpiTest, EachExchangeRunsItsOwnCommunication) {
    f.createMPIDomainAndCommunicator(&data);
    FakeCommunicator* comm = communicator();
    ASSERT_NE(comm, nullptr);
    f.mpiCommunicateNodeForces(2000);
    f.mpiCommunicateFJ(1000);
    // A second call with another number runs the same communication again, so fluidJoints reaches
    // 2; the number does not choose the exchange.
    f.mpiCommunicateFJ(1001);
    f.mpiCommunicateFJPressure(1007);
    f.mpiCommunicateSB(4000);
    f.dumpFJCommMaps();
    EXPECT_EQ(comm->nodeForces, 1);
    EXPECT_EQ(comm->fluidJoints, 2);
    EXPECT_EQ(comm->pressures, 1);
    EXPECT_EQ(comm->subLattice, 1);
    EXPECT_EQ(comm->dumps, 1);
}

TEST_F(FacadeMpiTest, FailedReceiveAbortsTheJobWithADiagnosticLine) {
    // The pool's threads make a plain fork unreliable. In this style the child process starts the
    // test program anew and runs this test up to the statement below, so the exit ends only the
    // child and the domain is created only there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Any error code serves: the job ends with it as its exit code.
    EXPECT_EXIT(
        {
            f.createMPIDomainAndCommunicator(&data);
            communicator()->failWith = 3;
            f.mpiCommunicateFJ(1004);
        },
        ::testing::ExitedWithCode(3),
        "DomainCommGhost::communicateFJ\\(\\) MPI_Recv: tag=3435 tag=1004 rank=0 time=0 errorClass='[0-9]+' "
        "errorString='[^']*'");
}

// Uses no fixture because the calculation needs only the dimensions in data and neither a model
// nor a decomposition.
TEST(FacadeGlobalId, PositionsMapToCellsOfTheModelBox) {
    ModelData data;
    // With these dimensions the table spans x from -100 to 0, y from -50 to 50 and z from -100 to
    // 0: the origin lies on the upper x and z faces and in the middle of y.
    data.length = data.width = data.height = 100.0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        kavoro::DVect position;
        // 64 bits are needed: the largest identifier is 2,000,000 cubed minus 1, or
        // 7,999,999,999,999,999,999, which still fits below the signed limit of about 9.22e18. -1
        // marks a position outside the box or one that is not a number.
        std::int64_t id;
    };
    // Cells are 100 m / 2,000,000 = 5e-5 m wide; the identifier is ix + 2e6 iy + 4e12 iz.  A
    // point on an upper face falls in the last cell, not in cell 0 of the next row or layer.
    const Case cases[] = {
        {{-100, -50, -100}, 0},
        {{-50, 0, -50}, 1000000 + 2000000LL * 1000000 + 4000000000000LL * 1000000},
        {{0, -50, -100}, 1999999},
        {{-100, -50, 0}, 4000000000000LL * 1999999},
        {{-100, 50, -100}, 2000000LL * 1999999},
        {{0, 50, 0}, 1999999 + 2000000LL * 1999999 + 4000000000000LL * 1999999},
        {{1, 0, -1}, -1},
        {{-50, 50.001, -50}, -1},
        {{-50, 0, -100.001}, -1},
        {{nan, 0, -50}, -1},
    };
    // For the centre each offset is 50 m, so each index is 50 / 5e-5 = 1,000,000. At x = 0 the
    // offset of 100 m would give 2,000,000, one past the end, and is brought back to 1,999,999.
    for (const Case& c : cases)
        EXPECT_EQ(facade().generateGlobalIDBasedOnPos(&data, c.position), c.id)
            << c.position.x() << " " << c.position.y() << " " << c.position.z();
    // In field units the box is 100 ft = 30.48 m; positions stay in metres.
    data.useFieldUnits = true;
    // x = -50 lay inside the metric box but is beyond the lower face at -30.48 now. The next
    // position is the lower corner of the converted box, so it maps to cell 0.
    EXPECT_EQ(facade().generateGlobalIDBasedOnPos(&data, {-50, 0, -50}), -1);
    EXPECT_EQ(facade().generateGlobalIDBasedOnPos(&data, {-30.48, -15.24, -30.48}), 0);
}

}  // namespace facade_test
