// A pumped stage under the simplified cluster logic, run from a dataset through the kernel: the
// logic takes its parameters from the description, and the stage pressure follows the volume
// balance that the logic keeps between the pumped fluid and the fracture volume.

#include "kerneltesting.h"

#include "driver/global.h"
#include "driver/histcontainer.h"
#include "fluid/fluidjoint.h"
#include "fluid/ifjoint.h"
#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"
#include "studies/resetlattice.h"
#include "studies/parametricstudy.h"
#include "wellbore/clust.h"
#include "wellbore/simplifiedlogic.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace simplifiedstage_run_test {

using voduzavavedur::Global;
using voduzavavedur::ModelData;
using voduzavavedur::SimplifiedLogic;
using voduzavavedur::SimplifiedStage;

// What simplifiedstage.xml holds: Young's modulus of its only rock (Pa), the reference modulus,
// the relaxation factor, the fluid time step factor and the stage's constant rate (m3/s).
constexpr double kRockModulus = 1.5e10;
constexpr double kReferenceModulus = 4e10;
constexpr double kRelaxationFactor = 100.0;
constexpr double kFluidStepFactor = 0.5;
constexpr double kRate = 0.001;
// The share of its open fracture volume a stage may take in one fluid step.
constexpr double kVolumeShare = 0.002;

// The stage pressure (Pa) after n fluid steps without mechanical steps, from zero.  Each step
// lasts f x share x V / q (V the open fracture volume, which no mechanical step changes), so the
// stage takes f x share x V more fluid each step; the relaxation adds
// 1e-6 x relaxation factor x E x (unbalanced volume) / V, and the unbalanced volume after step k
// is k x f x share x V.  So p(n) = 1e-6 x factor x E x f x share x n (n + 1) / 2, whatever V is.
double expectedPressure(double modulus, double relaxationFactor, int steps) {
    return 1e-6 * relaxationFactor * modulus * kFluidStepFactor * kVolumeShare * steps * (steps + 1) / 2.0;
}

class SimplifiedStageRun : public ::testing::Test {
protected:
    void SetUp() override {
        k.setOutput(&out);
        k.logActive(false);
        voduzavavedur::BatchSimulation batch;
        const auto report = k.loadXmlFile(kerneltest::fixture("simplifiedstage.xml"), &model, batch, nullptr, false);
        ASSERT_FALSE(report.failed()) << report.errors.join("\n").toStdString();
    }
    void TearDown() override {
        k.resetModel();
        k.setOutput(nullptr);
    }
    // Runs `steps` fluid steps: the span ends inside the last one.
    void runSteps(int steps) {
        for (int i = 0; i < steps; ++i) {
            ASSERT_EQ(k.run(&model, false, 1e-12, true, false, true, true, false, false, {}), "");
        }
    }
    Global& global() { return *Global::instance; }
    const SimplifiedStage& stage() {
        const QVector<SimplifiedStage>& stages = global().simplifiedLogic().stages;
        EXPECT_EQ(stages.size(), 1);
        return stages.front();
    }
    // Column `column` (0 the time) of every history record.
    std::vector<double> history(int column) {
        const voduzavavedur::IHistoryContainer& records = global().getHistoryContainer();
        std::vector<double> values;
        std::vector<double> record(static_cast<std::size_t>(records.getRecordSize()));
        for (qint32 i = 0; i < records.getRecordCount(); ++i) {
            records.getRecord(i, record.data(), records.getRecordSize());
            values.push_back(record[static_cast<std::size_t>(column)]);
        }
        return values;
    }

    voduzavavedur::Kernel& k = kerneltest::kernel();
    kavoro::RecordingOutput out;
    ModelData model;
};

TEST_F(SimplifiedStageRun, StagePressureFollowsTheVolumeBalanceWithTheDescriptionsParameters) {
    struct Case {
        const char* name;
        bool smallestModulus;   // the model's least Young's modulus, else the reference value
        double modulus;         // Pa, what the logic must use
        int steps;
    };
    const Case cases[] = {
        {"smallest modulus of the model, one step", true, kRockModulus, 1},
        {"smallest modulus of the model, three steps", true, kRockModulus, 3},
        {"reference modulus, two steps", false, kReferenceModulus, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        k.resetModel();
        model.simplifiedUsesSmallestYoungsModulus = c.smallestModulus;
        runSteps(c.steps);
        ASSERT_NE(Global::instance, nullptr);
        const SimplifiedLogic& logic = global().simplifiedLogic();
        EXPECT_EQ(logic.youngsModulus, c.modulus);
        EXPECT_EQ(logic.relaxationFactor, kRelaxationFactor);
        EXPECT_EQ(logic.maxMechanicalSteps, 0);

        const SimplifiedStage& s = stage();
        EXPECT_TRUE(s.active);
        ASSERT_GT(s.activeVol, 0.0) << "the cluster holds no fracture volume to relax against";
        const double expected = expectedPressure(c.modulus, kRelaxationFactor, c.steps);
        EXPECT_NEAR(s.pres, expected, 1e-9 * expected);
        // The stage pushed the fluid it was given: f x share x V per step.
        EXPECT_NEAR(s.totInjVol, c.steps * kFluidStepFactor * kVolumeShare * s.activeVol, 1e-9 * s.totInjVol);
        EXPECT_NEAR(global().fluidTimeStep(), kFluidStepFactor * kVolumeShare * s.activeVol / kRate,
                    1e-9 * global().fluidTimeStep());
        // The cluster and its pressure history carry the stage's pressure.
        ASSERT_EQ(s.clusters.size(), 1);
        EXPECT_EQ(s.clusters.front()->pressure, s.pres);
        const std::vector<double> pressures = history(1);
        ASSERT_FALSE(pressures.empty());
        EXPECT_NEAR(pressures.back(), expected, 1e-9 * expected);
    }
}

TEST_F(SimplifiedStageRun, RelaxationFactorSetBetweenRunsDrivesTheNextSteps) {
    // One step with factor 100, then the batch setting of factor 300 and one more step:
    // p = 1e-6 E f share (100 x 1 + 300 x 2).
    runSteps(1);
    ASSERT_NE(Global::instance, nullptr);
    voduzavavedur::ResetLattice changes;
    changes.simplifiedRelaxFactorActive = true;
    changes.simplifiedRelaxFactor = 300.0;
    QTemporaryDir dir;
    voduzavavedur::BatchSimulation batch;
    voduzavavedur::ParametricStudyData study(&batch);
    ASSERT_TRUE(k.resetLattice(false, changes, dir.path(), batch, study));
    EXPECT_EQ(global().simplifiedLogic().relaxationFactor, 300.0);
    runSteps(1);
    const double expected = 1e-6 * kRockModulus * kFluidStepFactor * kVolumeShare * (100.0 * 1 + 300.0 * 2);
    EXPECT_NEAR(stage().pres, expected, 1e-9 * expected);
}

// A pressure reset of a batch step sets the fluid nodes to the pressure the user entered, in
// Pa and Pa/m with metric units and from psi and psi/ft (elevation in ft) with oil-field units:
// a batch step switched to oil-field units as the set-up page switches it gives the same
// pressures, entered by hand in psi (0.00689475 MPa) they come out as typed.
TEST_F(SimplifiedStageRun, PressureResetGivesTheEnteredPressureInEitherUnitSystem) {
    runSteps(1);
    ASSERT_NE(Global::instance, nullptr);
    ASSERT_TRUE(global().hasFluidNetwork());
    constexpr double kPsi = 6894.75;  // Pa: the pressure reset's psi of 0.00689475 MPa
    constexpr double kFoot = 0.3048;  // m
    const struct {
        const char* name;
        bool fieldUnits;
        bool switched;  // the metric values converted with the batch steps
        bool gradient;
        double pressure, perLength, elevation;  // as entered
        double pascal, pascalPerMetre, metres;  // the same in SI
    } cases[] = {
        {"uniform, metric", false, false, false, 2.0e6, 0.0, 0.0, 2.0e6, 0.0, 0.0},
        {"uniform, oil field", true, false, false, 2.0e6 / kPsi, 0.0, 0.0, 2.0e6, 0.0, 0.0},
        {"gradient, metric", false, false, true, 3.0e6, 1.0e4, 5.0, 3.0e6, 1.0e4, 5.0},
        {"gradient, oil field", true, false, true, 3.0e6 / kPsi, 1.0e4 * kFoot / kPsi, 5.0 / kFoot, 3.0e6, 1.0e4, 5.0},
        {"gradient, switched to oil field", true, true, true, 3.0e6, 1.0e4, 5.0, 3.0e6, 1.0e4, 5.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        voduzavavedur::ResetLattice changes;
        changes.resetPressure = true;
        changes.resetPressureType = 3;
        changes.jointLabels = QStringLiteral("All");
        changes.uniformPressureValue = c.pressure;
        changes.applyPressureGradient = c.gradient;
        changes.gradientPressure = c.perLength;
        changes.pressureGradientElevation = c.elevation;
        if (c.switched) {
            voduzavavedur::BatchSimulation steps;
            steps.items.resize(1);
            steps.items[0].resetLattice = changes;
            voduzavavedur::convertBatchUnits(steps, true);
            changes = steps.items[0].resetLattice;
            EXPECT_NEAR(changes.uniformPressureValue, c.pascal / kPsi, 1e-9 * c.pascal / kPsi);
        }
        QTemporaryDir dir;
        voduzavavedur::BatchSimulation batch;
        voduzavavedur::ParametricStudyData study(&batch);
        model.useFieldUnits = c.fieldUnits;
        const bool applied = k.resetLattice(c.fieldUnits, changes, dir.path(), batch, study);
        model.useFieldUnits = false;
        ASSERT_TRUE(applied);
        const voduzavavedur::FluidJoint& network = *global().fluidNetwork();
        int checked = 0;
        for (int i = 0; i < network.getFJointCount(); ++i) {
            const voduzavavedur::IFJoint* j = network.getFJoint(i);
            if (j == nullptr || !j->isActive() || !(j->getAperture(false) > 0.0)) continue;
            const double expected = c.pascal + c.pascalPerMetre * (c.metres - j->getPosition(false).z());
            EXPECT_NEAR(j->getPressure(false), expected, 1e-9 * std::abs(expected)) << "fluid node " << i;
            ++checked;
        }
        EXPECT_GT(checked, 0) << "no open fluid node took the pressure";
    }
}

TEST_F(SimplifiedStageRun, MechanicalStepsOpenTheFlawAndTheClusterCountsTheVolumeItGains) {
    // With mechanical steps between the balances (and the outer joints fed along the pressure
    // gradient from the cluster) the pressure widens the flaw: the cluster's accumulated volume
    // change grows step by step, and its history follows it.
    model.simplifiedMaximumMechanicalSteps = 5;
    model.simplifiedRelaxationFactor = 10.0;
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(k.run(&model, false, 2e-4, true, false, true, true, true, false, {}), "");
    }
    ASSERT_NE(Global::instance, nullptr);
    const SimplifiedStage& s = stage();
    ASSERT_EQ(s.clusters.size(), 1);
    const voduzavavedur::Clust& cluster = *s.clusters.front();
    EXPECT_GT(s.pres, 0.0);
    EXPECT_GT(cluster.volumeChange, 0.0);
    const std::vector<double> changes = history(2);
    ASSERT_GE(changes.size(), 3u);
    for (std::size_t i = 1; i < changes.size(); ++i) EXPECT_GE(changes[i], changes[i - 1]) << "record " << i;
    EXPECT_LT(changes.front(), changes.back()) << "the cluster volume-change history is flat";
    EXPECT_LE(changes.back(), cluster.volumeChange);
}

}  // namespace simplifiedstage_run_test
