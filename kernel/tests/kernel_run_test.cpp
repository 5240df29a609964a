// The kernel's main road: messages go where the logging switch says, plots refresh by steps
// or by a timer, a description is verified before a run, and run turns every outcome of the
// solver into one text while keeping or dropping the model as the outcome demands.

#include "datafiletesting.h"
#include "kerneltesting.h"

#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "facade/microseismicevent.h"
#include "lattice/lattice.h"
#include "lattice/spring.h"
#include "modeldata/boreholes.h"
#include "modeldata/jointsets.h"
#include "modeldata/modeldata.h"
#include "modeldata/seams.h"
#include "ostrel005_64/exception.h"
#include "recordingoutput.h"
#include "studies/batchsimulation.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <limits>

#include <functional>
#include <vector>

namespace kernel_run_test {

using kavoro::RecordingOutput;
using kerneltest::ScriptedDriver;
using kerneltest::ScriptedModel;
using voduzavavedur::BatchSimulation;
using voduzavavedur::Kernel;
using voduzavavedur::ModelData;

// Fixture around one kernel shared by all the tests, so whatever a test changes in it lasts into
// the next one unless it is put back. SetUp and TearDown bring the log, the cancel flags and the
// message output to a known state; a test body handles its own signal connections and locals.
class KernelTest : public ::testing::Test {
protected:
    void SetUp() override {
        k.setOutput(&out);
        k.logActive(false);
        k.resetLog();
        k.setCanceled(false);
    }
    // The kernel outlives the fixture and keeps pointers into it: out as its message sink and
    // model as the description of the last run. Both must be let go here, before the members are
    // destroyed. The model is reset while the sink is still set, so messages of that reset still
    // have somewhere to go.
    void TearDown() override {
        k.resetModel();
        k.logActive(false);
        k.resetLog();
        k.setCanceled(false);
        k.setOutput(nullptr);
        // Only the kind of interval goes back to timed. Its length stays as the last test left it,
        // so a test that depends on the length sets one itself.
        k.setUpdatePlotIntervalType(Kernel::TimeInterval);
    }

    // Runs the mechanical process only, for time seconds.
    QString runMechanics(ModelData* m, double time) {
        // The second argument is the calibration mode, kept off here, and the true after the time
        // switches the mechanical process on. The remaining processes stay off and the closing
        // list is empty.
        return k.run(m, false, time, true, false, false, false, false, false, {});
    }

    Kernel& k = kerneltest::kernel();
    RecordingOutput out;
    // A member rather than a local of each test, because the kernel still points to it after the
    // run and lets go only when TearDown resets the model.
    ModelData model;
};

// ---- Messages ----

TEST_F(KernelTest, MessagesFollowTheLoggingSwitch) {
    using Kind = RecordingOutput::Kind;
    // One row is one message sent under one logging state. The field logged says whether the text
    // must be in the kernel's own log, sinkEntries how many entries must reach the attached
    // output.
    struct Case {
        const char* name;
        bool logging;
        std::function<void(Kernel&)> send;
        bool logged;
        int sinkEntries;
    };
    // With logging on, information and warnings move from the output into the log, while errors
    // and progress go to both. With logging off nothing is logged, so a plain log call is lost
    // altogether.
    const std::vector<Case> cases{
        {"log, off", false, [](Kernel& kk) { kk.log("m"); }, false, 0},
        {"log, on", true, [](Kernel& kk) { kk.log("m"); }, true, 0},
        {"information, off", false, [](Kernel& kk) { kk.information("m"); }, false, 1},
        {"information, on", true, [](Kernel& kk) { kk.information("m"); }, true, 0},
        {"warning, off", false, [](Kernel& kk) { kk.warning("m"); }, false, 1},
        {"warning, on", true, [](Kernel& kk) { kk.warning("m"); }, true, 0},
        {"error, off", false, [](Kernel& kk) { kk.error("m"); }, false, 1},
        {"error, on", true, [](Kernel& kk) { kk.error("m"); }, true, 1},
        {"progress, off", false, [](Kernel& kk) { kk.progress(5, "m"); }, false, 1},
        {"progress, on", true, [](Kernel& kk) { kk.progress(5, "m"); }, true, 1},
    };
    for (const Case& c : cases) {
        // Log and output are emptied before each row, so the counts below belong to one message
        // only. The logging switch is set before sending, since it decides the route at that
        // moment.
        k.resetLog();
        out.clear();
        k.logActive(c.logging);
        c.send(k);
        EXPECT_EQ(k.log(), c.logged ? QStringList{"m"} : QStringList{}) << c.name;
        // An assertion rather than an expectation, because the next check takes the front entry,
        // which an empty list does not have.
        ASSERT_EQ(static_cast<int>(out.entries().size()), c.sinkEntries) << c.name;
        if (c.sinkEntries == 1) {
            EXPECT_EQ(out.entries().front().text, "m") << c.name;
        }
    }
    // Logging goes off first, otherwise the warning would land in the log and not in the output.
    // The extra numbers and the detail must not show up in the text that is delivered.
    k.logActive(false);
    out.clear();
    k.warning("w", 3, 4, "detail");
    EXPECT_EQ(out.texts(Kind::Warning), QStringList{"w"});
}

// ---- Plot refresh and cancel ----

TEST_F(KernelTest, StepRefreshFiresOnWholeMultiplesOfTheInterval) {
    std::vector<int> refreshed;
    // The lambda holds a reference to a local vector while the kernel lives on, so the connection
    // has to be cut before the test returns. A later refresh would otherwise write into a dead
    // object.
    auto connection = QObject::connect(&k, &Kernel::updatePlot, [&](int step) { refreshed.push_back(step); });
    k.setUpdatePlotIntervalType(Kernel::StepInterval);
    k.setUpdatePlotInterval(500);
    // Step 0 is a multiple of 500 too, yet it must not refresh. 750 leaves a remainder of 250 and
    // 1499 one of 499, so only 500, 1000 and 1500 get through.
    for (int step : {0, 500, 750, 1000, 1499, 1500}) k.facade().emitStepCountChanged(step);
    QObject::disconnect(connection);
    EXPECT_EQ(refreshed, (std::vector<int>{500, 1000, 1500}));
}

// The refresh timer is a child object of the kernel, so counting the QTimer children shows whether
// a run has one, and reading the child's interval shows which setting it took.
TEST_F(KernelTest, TimeRefreshKeepsOneTimerPerRunAndDropsItWhenTheCycleCompletes) {
    std::vector<double> started;
    int completed = 0;
    auto c1 = QObject::connect(&k, &Kernel::cycleStarted, [&](double t) { started.push_back(t); });
    auto c2 = QObject::connect(&k, &Kernel::cycleCompleted, [&] { ++completed; });
    k.setUpdatePlotIntervalType(Kernel::TimeInterval);
    k.setUpdatePlotInterval(2000);
    k.facade().emitCycleStarted(1.5);
    ASSERT_EQ(k.findChildren<QTimer*>().size(), 1);
    EXPECT_EQ(k.findChildren<QTimer*>().front()->interval(), 2000);
    // The length changes while the first timer exists. After the next cycle start there must still
    // be a single timer, now at 300 ms, so a start has to replace or adjust the old one and not
    // add to it.
    k.setUpdatePlotInterval(300);
    k.facade().emitCycleStarted(2.5);
    ASSERT_EQ(k.findChildren<QTimer*>().size(), 1) << "a second cycle start makes no second timer";
    EXPECT_EQ(k.findChildren<QTimer*>().front()->interval(), 300);
    // No event loop runs between this call and the check. A timer merely marked with deleteLater
    // and still parented to the kernel would therefore be found and fail the test.
    k.facade().emitCycleCompleted();
    EXPECT_TRUE(k.findChildren<QTimer*>().isEmpty());
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    EXPECT_EQ(started, (std::vector<double>{1.5, 2.5}));
    EXPECT_EQ(completed, 1);
}

TEST_F(KernelTest, CancelSetsAndClearsTheKernelAndFacadeFlagsTogether) {
    // The kernel and its facade each have a cancel flag, and both must change in one call. If they
    // drifted apart, code asking one would go on while code asking the other stopped.
    k.onCanceled();
    EXPECT_TRUE(k.canceled());
    EXPECT_TRUE(k.facade().canceled());
    k.setCanceled(false);
    EXPECT_FALSE(k.canceled());
    EXPECT_FALSE(k.facade().canceled());
}

TEST_F(KernelTest, CheckFileNamesWhatIsWrongWithTheFile) {
    QTemporaryDir dir;
    const QString shortName = dir.filePath("short.txt");
    const QString goodName = dir.filePath("good.txt");
    // The two files sit on either side of the limit: three bytes are too few to be accepted and
    // four are enough. Each QFile closes at the end of its pass, which flushes the bytes to disk
    // before checkFile looks at them.
    for (const auto& [name, bytes] : {std::pair{shortName, QByteArray("abc")}, std::pair{goodName, QByteArray("abcd")}}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const QString missing = dir.filePath("missing.txt");
    QString error;
    QFile file;
    EXPECT_FALSE(k.checkFile(missing, error, &file));
    EXPECT_EQ(error, QString("\tUnable to read file '%1'. File does not exist.").arg(missing));
    QFile shortFile;
    EXPECT_FALSE(k.checkFile(shortName, error, &shortFile));
    EXPECT_EQ(error, QString("\tUnable to read from file '%1'.").arg(shortName));
    // The text of the failed check is still in the string. Clearing it lets the last expectation
    // show that a successful check writes no message.
    error.clear();
    QFile goodFile;
    EXPECT_TRUE(k.checkFile(goodName, error, &goodFile));
    // On success the file is handed back open, so a caller can read from it without opening it
    // again.
    EXPECT_TRUE(goodFile.isOpen());
    EXPECT_TRUE(error.isEmpty());
}

// ---- Verification ----

// A description that passes every check: orthogonal stresses, grid edge 2 m over a 35 cm
// resolution (ratio 5.7).
void validDescription(ModelData& m) {
    // The sides and the grid edge are in metres but the resolution is in centimetres, so the ratio
    // is 2 / 0.35. Every row of the verification table changes this description, so an edit here
    // can alter the expected numbers in many of them.
    m.length = 5.0;
    m.width = 4.0;
    m.height = 3.0;
    m.modelResolution = 35.0;
    m.gridEdge = 2.0;
    // The first component of each stress is its magnitude, the other two are angles in degrees.
    // The three directions stand at right angles to each other, and turning one of them by 45
    // degrees is enough to break the check.
    m.sigma1 = kavoro::DVect(3.0, 0.0, 90.0);
    m.sigma2 = kavoro::DVect(2.0, 0.0, 0.0);
    m.sigma3 = kavoro::DVect(1.0, 90.0, 0.0);
}

// Builds a borehole with exactly one segment. The segment type decides whether the borehole counts
// as a path for fluid, and a radius of 0 makes the description invalid.
voduzavavedur::ZvBorehole borehole(const char* name, double radius, int segmentType) {
    voduzavavedur::ZvBorehole b;
    b.name = name;
    b.radius = radius;
    voduzavavedur::Segment s;
    s.type = segmentType;
    b.segments.push_back(s);
    return b;
}

// Shared by the table and the broken dataset test. Messages are compared whole, so any change of
// wording or quote marks in the kernel has to be repeated here.
const QString kNoPermeablePath =
    "The ''Activate Fluid Flow' option is selected in the 'Solution' tab. You must specify joint set(s) with "
    "aperture greater than zero.";

TEST_F(KernelTest, VerificationFindsEachCombinationThatCannotRun) {
    using voduzavavedur::JointSetRect;
    using voduzavavedur::JointSetStat;
    using voduzavavedur::Segment;
    // The change is applied to a fresh valid description, so a row lists everything that its own
    // edit causes. An empty error list also means that verifyData must return true, whatever
    // warnings there are.
    struct Case {
        const char* name;
        std::function<void(ModelData&)> change;
        QStringList errors;
        QStringList warnings;
    };
    // Expected numbers follow from the 5 x 4 x 3 m box. A grid edge of 1 mm gives 60 / 1e-9 = 6e10
    // cells. A cube with sides of 1e6 m at 0.35 m gives 1e18 / 0.042875 = 2.33e19 nodes, and 1e18
    // / 8 = 1.25e17 cells at the 2 m edge.
    const std::vector<Case> cases{
        {"valid", [](ModelData&) {}, {}, {}},
        {"fluid: zero-aperture statistical set and a perforated borehole",
         [](ModelData& m) {
             m.fluidFlowOption = true;
             m.jointSets.push_back(new JointSetStat);
             // The joint set has no open aperture, so the perforated segment alone provides the
             // path for the fluid. The next row differs only in its segment type and fails.
             m.boreholes.push_back(borehole("W1", 0.1, Segment::PerforationTunnels));
         },
         {},
         {}},
        {"fluid: zero-aperture statistical set and a borehole of clusters only",
         [](ModelData& m) {
             m.fluidFlowOption = true;
             m.jointSets.push_back(new JointSetStat);
             m.boreholes.push_back(borehole("W1", 0.1, Segment::NoCompletion));
         },
         {kNoPermeablePath},
         {}},
        {"fluid: a statistical set is judged by its single joints",
         [](ModelData& m) {
             m.fluidFlowOption = true;
             auto* set = new JointSetStat;
             set->singleJoints.emplace_back();
             set->singleJoints.front().aperture.setValue(0.0);
             m.jointSets.push_back(set);
             // The set as a whole gets an open aperture while its one joint stays at zero. The
             // error is still expected, so once single joints exist their apertures decide and not
             // that of the set.
             set->aperture.setValue(1e-3);
         },
         {kNoPermeablePath},
         {}},
        {"fluid: a rectangular set counts at once, fluid type missing",
         [](ModelData& m) {
             m.fluidFlowOption = true;
             m.jointSets.push_back(new JointSetRect);
             // The fluid type has to be emptied on purpose, as a new description already carries
             // one. The rectangular set is left with its initial aperture and still prevents the
             // missing path error.
             m.fluidSettings.fluidType.clear();
         },
         {"The ''Activate Fluid Flow' option is selected in the 'Solution' tab. You must select a 'Fluid type' on "
          "tab 'Features/Fluid'."},
         {}},
        {"fluid: fixed aperture cap of zero",
         [](ModelData& m) {
             m.fluidFlowOption = true;
             m.jointSets.push_back(new JointSetRect);
             m.applyApertureCap = 1;
             m.fixedApertureCap = 0.0;
         },
         {"The ''Activate Fluid Flow' and the 'Apply Fixed aperture cap' options are selected in the 'Solution' "
          "tab. You must specify a 'Fixed aperture cap' greater than ZERO"},
         {}},
        {"loose node criterion 3", [](ModelData& m) { m.looseNodeCriterion = 3; }, {},
         {"Loose node criterion is less than recommended value. Current value is 3."}},
        {"resolution 0: infinite ratio, no ratio warning", [](ModelData& m) { m.modelResolution = 0.0; },
         {"Invalid model resolution. Particle size must be greater than 0 centimeters. Current value is 0"},
         {}},
        // 2 m / (-0.5 cm) = -400
        {"negative resolution: error and ratio warning", [](ModelData& m) { m.modelResolution = -0.5; },
         {"Invalid model resolution. Particle size must be greater than 0 centimeters. Current value is -0.5"},
         {"We recommend the grid edge to be at least 5 times the model resolution.\nThe current ratio is -400.\n"}},
        {"grid edge 0", [](ModelData& m) { m.gridEdge = 0.0; },
         {"Invalid grid edge length. Grid edge must be greater than 0 centimeters. Current value is 0"},
         {"We recommend the grid edge to be at least 5 times the model resolution.\nThe current ratio is 0.\n"}},
        {"ratio 3.5",
         [](ModelData& m) {
             m.gridEdge = 3.5;
             m.modelResolution = 100.0;
         },
         {},
         {"We recommend the grid edge to be at least 5 times the model resolution.\nThe current ratio is 3.5.\n"}},
        {"ratio exactly 4",
         [](ModelData& m) {
             // 4 m over 100 cm gives exactly 4, which passes without a warning, whereas 3.5 in the
             // row above does not. This pins the limit as a strict comparison.
             m.gridEdge = 4.0;
             m.modelResolution = 100.0;
         },
         {},
         {}},
        // Oil-field units: 1 ft / (1 ft x 0.3048) = 3.28084
        {"field units ratio",
         [](ModelData& m) {
             m.useFieldUnits = true;
             m.gridEdge = 1.0;
             m.modelResolution = 1.0;
         },
         {},
         {"We recommend the grid edge to be at least 5 times the model resolution.\nThe current ratio is 3.28084.\n"}},
        {"stresses not orthogonal", [](ModelData& m) { m.sigma2 = kavoro::DVect(2.0, 45.0, 0.0); },
         {"The model contains invalid in-situ stress information. The directions of the stresses must be "
          "orthogonal."},
         {}},
        {"calibration mode skips the stresses",
         [](ModelData& m) {
             // The same slanted stress as in the row before, now accepted because calibration mode
             // is on. The velocity must be set as well, or the error of the next row would appear
             // instead.
             m.sigma2 = kavoro::DVect(2.0, 45.0, 0.0);
             m.calibrationMode = true;
             m.calibrationVelocity = 0.1;
         },
         {},
         {}},
        {"calibration without velocity",
         [](ModelData& m) {
             m.calibrationMode = true;
             m.calibrationVelocity = 0.0;
         },
         {"Field Z-Velocity in the Stress tab must be different from zero when you run in Calibration mode."},
         {}},
        {"injection without proppant density",
         [](ModelData& m) {
             // The segment type does not matter here, since fluid flow is off. A single injection
             // entry left at its initial values is enough to make the proppant density compulsory.
             m.boreholes.push_back(borehole("W1", 0.1, Segment::NoCompletion));
             m.boreholes.front().injectionRates.emplace_back();
         },
         {"Please enter a value for proppant density (Features/Proppant tab)."},
         {}},
        {"reference Young's modulus 0",
         [](ModelData& m) {
             m.simplifiedUsesSmallestYoungsModulus = false;
             m.simplifiedReferenceYoungsModulus = 0.0;
         },
         {"If 'Use model Young's Modulus minimum value' on (Solution/Fluid) tab) is unchecked, you must enter a "
          "value greater than ZERO for 'Reference Young's Modulus'."},
         {}},
        {"negative reference Young's modulus passes",
         [](ModelData& m) {
             m.simplifiedUsesSmallestYoungsModulus = false;
             m.simplifiedReferenceYoungsModulus = -1.0;
         },
         {},
         {}},
        {"sub-lattice with a flat-joint seam",
         [](ModelData& m) {
             m.subgridActive = true;
             // The flat joint is chosen only in the seam and not for the model as a whole, which
             // is already enough to clash with the sub-lattice.
             auto* seam = new voduzavavedur::Seam;
             seam->setSpringModel("Flat Joint Model");
             m.seams.push_back(seam);
         },
         {"Unable to run with sub-lattice and flat joint active. You must unselect one of these options on the "
          "Solution/Mechanical Tab or in seams with flat joint selected."},
         {}},
        // Values that size the lattice, its grids and their loops.
        {"box side 0", [](ModelData& m) { m.width = 0.0; },
         {"Invalid model size. The 'length (L)', 'width (W)' and 'height (H)' of the model must be greater than 0. "
          "Current values are 5, 0 and 3"},
         {}},
        {"negative and infinite box sides",
         [](ModelData& m) {
             // Being greater than 0 is not sufficient, as an infinite side is refused too. All bad
             // sides share one message that prints the three current values.
             m.length = -5.0;
             m.height = std::numeric_limits<double>::infinity();
         },
         {"Invalid model size. The 'length (L)', 'width (W)' and 'height (H)' of the model must be greater than 0. "
          "Current values are -5, 4 and inf"},
         {}},
        {"box side of a nanometre", [](ModelData& m) { m.width = 1e-9; },
         {"The model's width (W) of 1e-09 m is smaller than its resolution of 0.35 m, so the lattice would hold no "
          "node across it. Make the box larger or the resolution finer."},
         {}},
        {"resolution not a number", [](ModelData& m) { m.modelResolution = std::numeric_limits<double>::quiet_NaN(); },
         {"Invalid model resolution. Particle size must be greater than 0 centimeters. Current value is nan"},
         {}},
        {"box of a million metres: more nodes than a model holds",
         [](ModelData& m) { m.length = m.width = m.height = 1e6; },
         {"The model box of 1e+06 x 1e+06 x 1e+06 m at a resolution of 0.35 m would hold about 2.33236e+19 nodes; a "
          "model holds at most 2.14748e+09. Make the box smaller or the resolution coarser.",
          "The grid edge of 2 divides the model box into about 1.25e+17 grid cells; at most 6.71089e+07 are "
          "possible. Make the grid edge larger."},
         {}},
        {"grid edge of a millimetre", [](ModelData& m) { m.gridEdge = 1e-3; },
         {"The grid edge of 0.001 divides the model box into about 6e+10 grid cells; at most 6.71089e+07 are "
          "possible. Make the grid edge larger."},
         {"We recommend the grid edge to be at least 5 times the model resolution.\nThe current ratio is "
          "0.00285714.\n"}},
        {"resolution domains: zero, not a number, and too fine",
         [](ModelData& m) {
             // One object is altered and added again and again. Each push_back stores a copy, so
             // later edits do not reach the domains already in the list.
             voduzavavedur::ResolutionSpecification d;
             d.name = "zero";
             d.localResolution = 0.0;
             m.resolutionSpecifications.push_back(d);
             // Without a name the domain is reported by its position counted from 1, hence '2'.
             // Its resolution is valid, which leaves the thickness as the only thing wrong with
             // it.
             d.name = "";
             d.localResolution = 10.0;
             d.thickness = std::numeric_limits<double>::quiet_NaN();
             m.resolutionSpecifications.push_back(d);
             d.name = "fine";
             d.thickness = 1.0;
             d.length = 2.0;
             d.width = 2.0;
             d.seamType = voduzavavedur::ResolutionSpecification::ClosedVolume;
             // The volume is 2 x 2 x 1 = 4 m3 and a node takes (1e-6 m)^3 = 1e-18 m3, which gives
             // the 4e18 nodes of the message.
             d.localResolution = 1e-4;  // 4 m3 at 1 micrometre
             m.resolutionSpecifications.push_back(d);
             d.name = "fine enough";
             d.localResolution = 1.0;  // 4 m3 at 1 cm: 4 million nodes
             m.resolutionSpecifications.push_back(d);
         },
         {"Invalid resolution of resolution domain 'zero'. It must be greater than 0. Current value is 0",
          "Invalid resolution domain '2'. Its position, orientation and sizes must be numbers.",
          "The resolution domain 'fine' at a resolution of 1e-06 m would hold about 4e+18 nodes; a model holds at "
          "most 2.14748e+09. Make the domain smaller or its resolution coarser."},
         {}},
        {"sub-lattice and fluid resolutions 0",
         [](ModelData& m) {
             m.subgridActive = true;
             m.subgridResolution = 0.0;
             m.fluidFlowOption = true;
             // The rectangular set is here only to keep the missing path error away, so that the
             // two resolution errors stand alone. They are independent and both must be reported
             // in one pass.
             m.jointSets.push_back(new JointSetRect);
             m.fluidSettings.fluidResolution = -1.0;
         },
         {"Invalid sub-lattice resolution. It must be greater than 0. Current value is 0",
          "Invalid fluid resolution factor. It must be greater than 0. Current value is -1"},
         {}},
        {"two boreholes without radius: the first is named",
         [](ModelData& m) {
             // Both boreholes lack a radius but only one error is expected, so the search ends at
             // the first one in list order.
             m.boreholes.push_back(borehole("North", 0.0, Segment::NoCompletion));
             m.boreholes.push_back(borehole("South", 0.0, Segment::NoCompletion));
         },
         {"Please enter a value for the radius of borehole 'North'"},
         {}},
    };
    for (const Case& c : cases) {
        ModelData m;
        validDescription(m);
        c.change(m);
        QStringList errors, warnings;
        // The return value depends on errors alone, which is why rows that only warn must still
        // return true.
        EXPECT_EQ(k.verifyData(&m, errors, warnings), c.errors.isEmpty()) << c.name;
        EXPECT_EQ(errors, c.errors) << c.name;
        EXPECT_EQ(warnings, c.warnings) << c.name;
    }
}

TEST_F(KernelTest, VerificationCountsErrorsTheCallerAlreadyHad) {
    validDescription(model);
    QStringList errors{"earlier"}, warnings;
    // The description itself is valid. The call adds to the caller's list without emptying it and
    // returns false as long as the list holds anything, so a caller who wants a verdict on this
    // description alone must pass an empty list.
    EXPECT_FALSE(k.verifyData(&model, errors, warnings));
    EXPECT_EQ(errors, QStringList{"earlier"});
}

TEST_F(KernelTest, BatchStepVerificationChecksTheBaseFluidCombination) {
    voduzavavedur::BatchSimulationData item;
    // The simplified flag belongs to the batch step and the fluid settings to the model. The check
    // has to join the two, and neither side alone would show the conflict.
    item.simplifiedToughnessDominatedRegimeFlag = true;
    model.fluidFlowOption = true;
    QStringList errors, warnings;
    // The word none counts as no base fluid, so the simplified logic is allowed and no high
    // viscosity fluid is asked for.
    model.fluidSettings.baseFluidType = "none";
    EXPECT_TRUE(k.verifyItemData(&model, &item, errors, warnings));
    EXPECT_TRUE(errors.isEmpty());

    model.fluidSettings.baseFluidType = "Slickwater";
    // Two independent faults are now present, the flag against a base fluid and the missing
    // partner fluid. Both must be listed, in this order.
    model.fluidSettings.highViscosityFluidType.clear();
    EXPECT_FALSE(k.verifyItemData(&model, &item, errors, warnings));
    EXPECT_EQ(errors, (QStringList{"Cannot run 'Simplified Fluid Logic' when 'Base Fluid Type' is specified.",
                                   "When a 'Base Fluid Type' is specified you must selct a 'High Viscosity Fluid' "
                                   "type."}));
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(KernelTest, BatchStepVerificationChecksItsTimeAndResolutionDomains) {
    validDescription(model);
    // Its resolution is left at the initial value of 0, which is what makes the domain invalid in
    // the two rows that use it.
    voduzavavedur::ResolutionSpecification zero;
    zero.name = "step domain";
    const struct {
        const char* name;
        std::function<void(voduzavavedur::BatchSimulationData&)> change;
        QStringList errors;
    } cases[] = {
        {"time 0 runs nothing but is valid", [](auto& item) { item.simulationTime = 0.0; }, {}},
        {"negative time", [](auto& item) { item.simulationTime = -1.0; },
         {"Invalid simulation time. It must be a number of at least 0. Current value is -1"}},
        {"time not a number",
         [](auto& item) { item.simulationTime = std::numeric_limits<double>::quiet_NaN(); },
         {"Invalid simulation time. It must be a number of at least 0. Current value is nan"}},
        {"infinite time", [](auto& item) { item.simulationTime = std::numeric_limits<double>::infinity(); },
         {"Invalid simulation time. It must be a number of at least 0. Current value is inf"}},
        {"domains of a step are checked when the step uses them",
         [&zero](auto& item) {
             item.simulationTime = 1.0;
             // The domain counts only while this switch is on. The last row adds the same domain
             // without it and must pass, so a step may carry unfinished domains that it does not
             // use.
             item.resetLattice.resolutionGroupActive = true;
             item.resetLattice.resolutionSpecifications->push_back(zero);
         },
         {"Invalid resolution of batch resolution domain 'step domain'. It must be greater than 0. Current value is "
          "0"}},
        {"and only then",
         [&zero](auto& item) {
             item.simulationTime = 1.0;
             item.resetLattice.resolutionSpecifications->push_back(zero);
         },
         {}},
    };
    for (const auto& c : cases) {
        voduzavavedur::BatchSimulationData item;
        c.change(item);
        QStringList errors, warnings;
        EXPECT_EQ(k.verifyItemData(&model, &item, errors, warnings), c.errors.isEmpty()) << c.name;
        EXPECT_EQ(errors, c.errors) << c.name;
    }
}

// ---- Run outcomes, with a scripted model ----

TEST_F(KernelTest, EachOutcomeOfARunGivesItsTextAndLeavesTheModelAsItSays) {
    // The text is expected both as the return value of run and as the stored run message. The
    // field modelKept means that the kernel still has a solver object afterwards, and cycles is
    // how often the scripted solver was entered.
    struct Case {
        const char* name;
        const char* initResult;
        std::function<void()> onCycle;
        QString text;
        bool modelKept;
        bool canceledAfter;
        bool safeAfter;
        int cycles;
    };
    // Exceptions drop the model but leave the kernel safe, while interruptions keep the model. The
    // unsafe row must stay last, because after it the kernel refuses every run until the model is
    // reset, and the loop does not reset it.
    const std::vector<Case> cases{
        {"success", nullptr, nullptr, "", true, false, true, 1},
        {"init message", "init refused", nullptr, "init refused", false, false, true, 0},
        {"solver exception", nullptr, [] { throw kavoro::Exception("cycle failed at %1", 7); }, "cycle failed at 7",
         false, true, true, 1},
        {"thrown characters", nullptr, [] { throw "plain failure"; }, "plain failure", false, true, true, 1},
        {"anything else keeps the user's cancel", nullptr,
         [] {
             // The cancel flag is raised in the middle of the cycle, as a user would do it, and
             // must survive the handling of a thrown value of unknown type.
             kerneltest::kernel().setCanceled(true);
             throw 42;
         },
         "Kernel::run - Unknown fatal error.", false, true, true, 1},
        {"safe interruption", nullptr,
         [] { throw kavoro::InterruptException("interrupted", "stopped at step 3", true); }, "stopped at step 3", true,
         true, true, 1},
        {"unsafe interruption without state text", nullptr,
         [] { throw kavoro::InterruptException("interrupted badly", "", false); }, "interrupted badly", true, false,
         false, 1},
    };
    for (const Case& c : cases) {
        // A new driver for each row, set up before the script is filled in, as the expected cycle
        // counts are those of one row and not running totals.
        ScriptedDriver driver;
        ScriptedModel::initResult = c.initResult;
        ScriptedModel::onCycle = c.onCycle;
        k.setCanceled(true);  // a run starts with the flags cleared
        EXPECT_EQ(runMechanics(&model, 1.0), c.text) << c.name;
        EXPECT_EQ(k.runMessage(), c.text) << c.name;
        EXPECT_EQ(k.getGlobal() != nullptr, c.modelKept) << c.name;
        EXPECT_EQ(k.canceled(), c.canceledAfter) << c.name;
        EXPECT_EQ(k.facade().canceled(), c.canceledAfter) << c.name;
        EXPECT_EQ(k.modelSafe(), c.safeAfter) << c.name;
        EXPECT_EQ(ScriptedModel::cycles, c.cycles) << c.name;
        // The refresh timer must be gone after a failed run as well, not only after a completed
        // one.
        EXPECT_TRUE(k.findChildren<QTimer*>().isEmpty()) << c.name;
    }
    // Checked outside the loop, when the last driver is gone too. Even the models that a row
    // expected to be kept must have been destroyed by then.
    EXPECT_EQ(ScriptedModel::live, 0);
}

TEST_F(KernelTest, AfterAnUnsafeInterruptionRunsAreRefusedUntilTheModelIsReset) {
    ScriptedDriver driver;
    ScriptedModel::onCycle = [] { throw kavoro::InterruptException("interrupted", "unsafe", false); };
    EXPECT_EQ(runMechanics(&model, 1.0), "unsafe");
    // The script is made harmless again, so the refusal below can only come from the unsafe state
    // left behind and the final run is free to succeed.
    ScriptedModel::onCycle = nullptr;
    ModelData other;
    const QString notSafe =
        "Model is not in safe state.\nYou will have to reset the model to continue to run a simulation.";
    EXPECT_EQ(runMechanics(&other, 1.0), notSafe);
    EXPECT_EQ(ScriptedModel::cycles, 1) << "the refused run does not reach the solver";
    // The safety check comes before anything is stored. The refusal is returned to the caller, but
    // the description and the run message remain those of the interrupted run.
    EXPECT_EQ(k.modelData(), &model) << "the refused run keeps the description it had";
    EXPECT_EQ(k.runMessage(), "unsafe");

    std::vector<int> refreshed;
    auto connection = QObject::connect(&k, &Kernel::updatePlot, [&](int step) { refreshed.push_back(step); });
    // Resetting is the only step between the refused run and the accepted one. It also announces
    // step 0 so that plots drop the old picture, and it forgets the description.
    k.resetModel();
    QObject::disconnect(connection);
    EXPECT_EQ(refreshed, std::vector<int>{0});
    EXPECT_EQ(k.modelData(), nullptr);
    EXPECT_EQ(runMechanics(&other, 1.0), "");
    EXPECT_EQ(ScriptedModel::cycles, 2);
}

TEST_F(KernelTest, ResetWithoutAModelEmptiesTheEventsAndReportsNothing) {
    // The first reset brings the kernel to a state without a model, and the output is emptied
    // after it, so only messages of the second reset would be counted.
    k.resetModel();
    out.clear();
    k.facade().microseismicEvents()->resize(2);
    // The description is set without a run, so there is something to forget although no solver
    // object was built.
    k.setModelData(&model);
    std::vector<int> refreshed;
    auto connection = QObject::connect(&k, &Kernel::updatePlot, [&](int step) { refreshed.push_back(step); });
    k.resetModel();
    QObject::disconnect(connection);
    EXPECT_TRUE(k.facade().microseismicEvents()->isEmpty());
    EXPECT_TRUE(out.entries().empty());
    EXPECT_EQ(k.modelData(), nullptr);
    EXPECT_EQ(refreshed, std::vector<int>{0});
}

TEST_F(KernelTest, ZeroTimeReturnsAtOnceWithoutCycling) {
    ScriptedDriver driver;
    EXPECT_EQ(runMechanics(&model, 0.0), "");
    // The solver is built but not entered. The calibration test further down relies on this to
    // look at springs just as the build left them.
    EXPECT_EQ(ScriptedModel::cycles, 0);
    EXPECT_NE(k.getGlobal(), nullptr) << "the model is built all the same";
}

// ---- The real solver ----

TEST_F(KernelTest, SmallDatasetLoadsVerifiesAndRunsMechanicalSteps) {
    BatchSimulation batch;
    const auto report = k.loadXmlFile(kerneltest::fixture("smallcube.xml"), &model, batch, nullptr, false);
    ASSERT_FALSE(report.failed()) << report.errors.join("\n").toStdString();
    QStringList errors, warnings;
    EXPECT_TRUE(k.verifyData(&model, errors, warnings));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();

    const double span = 1e-4;
    ASSERT_EQ(runMechanics(&model, span), "");
    // A 5 m cube at 0.35 m spacing holds about (5 / 0.35)^3 = 2915 nodes.
    EXPECT_GT(k.getNNodes(), 2000);
    // The bounds are wide around the estimate of 2915, since the real packing need not match a
    // regular grid. They catch a resolution read in the wrong unit, which would change the count
    // by orders of magnitude.
    EXPECT_LT(k.getNNodes(), 4500);
    EXPECT_GT(k.getSpringCount(), 4 * k.getNNodes());
    EXPECT_GT(k.stepCount(), 0u);
    // The cycle ends on a whole step at or after the requested time.
    EXPECT_GE(k.simulationTime(), span * (1.0 - 1e-12));
    EXPECT_EQ(k.modelData(), &model);

    // A second run continues the same model (the step count is that of the last cycle).
    const int nodes = k.getNNodes();
    // The simulated time adds up over runs, so the second run is measured from here. An unchanged
    // node count shows that the lattice was not built anew.
    const double time = k.simulationTime();
    ASSERT_EQ(runMechanics(&model, span), "");
    EXPECT_EQ(k.getNNodes(), nodes);
    EXPECT_GT(k.stepCount(), 0u);
    EXPECT_GE(k.simulationTime(), time + span * (1.0 - 1e-12));
}

// The calibration press of a block that the data file also gives an in-situ stress (3, 2 and
// 1 MPa): the specimen goes into the press unloaded, while the same block outside the press is
// built loaded by that stress.
TEST_F(KernelTest, ACalibrationRunBuildsItsSpringsUnloadedWhateverTheInSituStress) {
    QFile file(kerneltest::fixture("uniaxialpress.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    int stressed = 0;
    for (const char* magnitude : {"3", "2", "1"}) {
        // Each search starts at the front. A magnitude already changed no longer matches, so 3, 2
        // and 1 go to the first three zero magnitudes in file order.
        const qsizetype at = bytes.indexOf("<item name=\"magnitude\">0</item>");
        // A text that is not found gives -1, which must not reach the replacement below as a
        // position.
        ASSERT_GE(at, 0);
        bytes.replace(at, 32, QByteArray("<item name=\"magnitude\">") + magnitude + "</item>");
        ++stressed;
    }
    ASSERT_EQ(stressed, 3);
    for (const bool calibration : {true, false}) {
        SCOPED_TRACE(calibration ? "calibration run" : "ordinary run");
        QBuffer buffer(&bytes);
        BatchSimulation batch;
        ModelData press;
        const auto report = k.loadXmlFile(buffer, "press.xml", &press, batch, nullptr, false);
        ASSERT_FALSE(report.failed()) << report.errors.join("\n").toStdString();
        ASSERT_TRUE(press.calibrationMode);
        // The flag is overridden after loading, so both passes use the same data and differ in
        // this one setting.
        press.calibrationMode = calibration;
        // A time of 0 builds the model without cycling, so the forces read below come from the
        // build and not from any motion.
        ASSERT_EQ(k.run(&press, press.calibrationMode, 0.0, true, false, false, false, false, false, {}), "");
        // The kernel returns a general interface. The settings and the lattice are reached only
        // through the concrete solver class, and a null result would mean that some other model
        // was built.
        const auto* global = dynamic_cast<const voduzavavedur::Global*>(k.getGlobal());
        ASSERT_NE(global, nullptr);
        EXPECT_EQ(global->values().calibrationMode, calibration);
        int loaded = 0, springs = 0;
        for (const voduzavavedur::SpringML* spring : global->lattice()->getSprings()) {
            ++springs;
            loaded += spring->force().mag() > 0.0 ? 1 : 0;
        }
        // Without this an empty lattice would satisfy the calibration check, as no springs also
        // means no loaded ones.
        ASSERT_GT(springs, 1000);
        if (calibration)
            EXPECT_EQ(loaded, 0);
        else
            EXPECT_GT(loaded, springs / 2);
        // The description dies at the end of this pass while the kernel still points to it.
        // Resetting also makes the next pass build its own model, as a run would otherwise
        // continue the one that exists.
        k.resetModel();
    }
}

TEST_F(KernelTest, BrokenDatasetGivesTheVerificationMessagesAndTheSolverRefusesIt) {
    QFile file(kerneltest::fixture("smallcube.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    // A replacement that finds nothing changes nothing and gives no sign of it. The assertion on
    // the fluid option after loading shows that this edit took hold, and the expected warning does
    // the same for the next one.
    bytes.replace("<item name=\"model resolution (cm)\">35</item>",
                  "<item name=\"model resolution (cm)\">0</item><item name=\"fluid flow option\" "
                  "type=\"bool\">yes</item>");
    bytes.replace("<item name=\"loose node criterion\">4</item>", "<item name=\"loose node criterion\">2</item>");
    QBuffer buffer(&bytes);
    BatchSimulation batch;
    // Loading must succeed despite the bad values, because reading does not judge them. That is
    // left to the verification and to the solver.
    const auto report = k.loadXmlFile(buffer, "broken.xml", &model, batch, nullptr, false);
    ASSERT_FALSE(report.failed()) << report.errors.join("\n").toStdString();
    ASSERT_TRUE(model.fluidFlowOption);

    QStringList errors, warnings;
    EXPECT_FALSE(k.verifyData(&model, errors, warnings));
    // The order is part of the check, with the fluid path before the resolution. A resolution of 0
    // makes the grid ratio infinite, so no ratio warning joins the one on loose nodes.
    EXPECT_EQ(errors, (QStringList{kNoPermeablePath, "Invalid model resolution. Particle size must be greater than "
                                                     "0 centimeters. Current value is 0"}));
    EXPECT_EQ(warnings, QStringList{"Loose node criterion is less than recommended value. Current value is 2."});

    // Run anyway: the build throws, the model is dropped and the text says why.
    const QString text = runMechanics(&model, 1e-4);
    EXPECT_TRUE(text.contains("model resolution")) << text.toStdString();
    EXPECT_EQ(k.getGlobal(), nullptr);
    // The same pattern as a solver exception in the scripted table: cancelled and without a model,
    // yet safe, so a corrected description could be run without a reset.
    EXPECT_TRUE(k.canceled());
    EXPECT_TRUE(k.modelSafe());
}

}  // namespace kernel_run_test
