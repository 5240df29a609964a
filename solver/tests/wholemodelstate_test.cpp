// The whole running model in the model-state file: a block with a fluid-filled crack grown by
// injection is saved, the original goes on, the model is restored from the file and goes on
// for the same span, and both end in exactly the same state.  A restored model saves to the
// bytes it came from; a cut or damaged file is refused with a clear error.

#include "facadetesting.h"
#include "injectionblock.h"
#include "recordingoutput.h"

#include "driver/global.h"
#include "facade/archive.h"
#include "facade/modelfactory.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"
#include "sublattice/sblattice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace wholemodelstate_test {

using kavoro::RecordingOutput;
using voduzavavedur::FJoint;
using voduzavavedur::FluidJoint;
using voduzavavedur::Global;
using voduzavavedur::LatticeInterface;
using voduzavavedur::ModelData;
using voduzavavedur::ModelFactory;
using voduzavavedur::SpringML;

// What must agree between the original and the restored model after the same span.
struct Snapshot {
    double time = 0.0;
    unsigned long steps = 0;
    std::vector<kavoro::DVect> positions;
    std::vector<std::uint64_t> brokenSprings;
    std::map<std::int64_t, std::pair<double, double>> joints;  // id -> (pressure, aperture)
};

// The first byte at which two files differ, or the shorter length when one is a prefix of the
// other; std::string::npos for equal files.
std::size_t firstDifference(const std::string& a, const std::string& b) {
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (ia == a.end() && ib == b.end()) return std::string::npos;
    return static_cast<std::size_t>(ia - a.begin());
}

Snapshot snapshot(const Global& g) {
    Snapshot s;
    s.time = g.simulationTime();
    s.steps = g.stepCount();
    for (const auto* node : g.lattice()->getNodes()) s.positions.push_back(node->position());
    for (const SpringML* spring : g.lattice()->getSprings())
        if (spring->broken()) s.brokenSprings.push_back(spring->getId());
    std::sort(s.brokenSprings.begin(), s.brokenSprings.end());
    for (const FJoint* j : g.fluidNetwork()->fjoints()) s.joints[j->id] = {j->pressure, j->aperture};
    return s;
}

class WholeModelState : public ::testing::Test {
protected:
    void SetUp() override {
        savedCreate_ = ModelFactory::createModel;
        savedCurrent_ = ModelFactory::setCurrentModel;
        Global::registerWithFacade();
        f.reset();
        f.setCanceled(false);
        f.setOutput(&out);
        injectionblock::describe(model);
    }
    void TearDown() override {
        f.reset();
        f.setOutput(nullptr);
        ModelFactory::createModel = savedCreate_;
        ModelFactory::setCurrentModel = savedCurrent_;
    }

    Global& running() const {
        EXPECT_NE(Global::instance, nullptr);
        return *Global::instance;
    }
    void cycle(double span) {
        ASSERT_EQ(f.cycle(span, 1.0, &model, false, true, false, true, false, false, false), nullptr);
    }
    // A run as the kernel starts it: the facade builds the model, or applies the run settings
    // to the one it holds; the fluid step limit is the test's own setting, as in the original.
    void startRun(double fluidStepLimit) {
        ASSERT_EQ(f.init(&model, false, QString(), {}, false), nullptr);
        if (fluidStepLimit > 0.0) running().setFluidMaxTimestep(fluidStepLimit);
    }
    std::string save(bool resultsFile = false) {
        std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
        f.archive(true, &model, stream, true, resultsFile);
        return stream.str();
    }
    void restore(const std::string& bytes) {
        std::stringstream stream(bytes, std::ios::in | std::ios::out | std::ios::binary);
        f.archive(true, &model, stream, false, false);
    }

    // Builds the block, opens a crack at its centre with a 0.1 mm fluid joint, injects until
    // the network has grown to a few joints with pipes; returns the mechanical time step.
    double growCrack() {
        startRun(0.0);
        Global& g = running();
        g.values().allowApertureChange = true;
        FluidJoint& net = *g.fluidNetwork();
        FJoint* injector = injectionblock::openCentralCrack(g, 1e-4);
        const double dtm = g.values().mechanicalTimeStep;
        g.setFluidMaxTimestep(dtm);
        cycle(dtm);
        injector->injectionRate = 1e-5;  // m3/s
        for (int i = 0; i < 15 && net.getFJointCount() < 6; ++i) cycle(200.0 * dtm);
        return dtm;
    }

    LatticeInterface& f = facadetest::facade();
    ModelData model;
    RecordingOutput out;

private:
    ModelFactory::CreateModel savedCreate_ = nullptr;
    ModelFactory::SetCurrentModel savedCurrent_ = nullptr;
};

TEST_F(WholeModelState, RestoredInjectionRunContinuesExactlyAsTheOriginal) {
    const double dtm = growCrack();
    const Global& before = running();
    ASSERT_GE(before.fluidNetwork()->getFJointCount(), 4) << "the crack did not grow";
    ASSERT_GT(before.fluidNetwork()->getPipeCount(), 0);
    ASSERT_NE(before.subLattice(), nullptr) << "the build makes the (inactive) sub-lattice object";
    const std::string bytes = save();
    EXPECT_EQ(firstDifference(save(), bytes), std::string::npos) << "saving changes nothing in the model";

    cycle(150.0 * dtm);
    const Snapshot original = snapshot(running());
    ASSERT_GT(original.steps, 0u);

    f.reset();
    ASSERT_EQ(Global::instance, nullptr);
    restore(bytes);
    ASSERT_NE(Global::instance, nullptr);
    const std::string again = save();
    EXPECT_EQ(again.size(), bytes.size());
    EXPECT_EQ(firstDifference(again, bytes), std::string::npos) << "a restored model saves to the bytes it came from";
    startRun(dtm);
    cycle(150.0 * dtm);
    const Snapshot restored = snapshot(running());

    EXPECT_EQ(restored.time, original.time);
    EXPECT_EQ(restored.steps, original.steps);
    EXPECT_EQ(restored.brokenSprings, original.brokenSprings);
    ASSERT_EQ(restored.positions.size(), original.positions.size());
    std::size_t movedApart = 0;
    for (std::size_t i = 0; i < original.positions.size(); ++i)
        movedApart += restored.positions[i] == original.positions[i] ? 0 : 1;
    EXPECT_EQ(movedApart, 0u) << "nodes whose positions differ";
    ASSERT_EQ(restored.joints.size(), original.joints.size());
    for (const auto& [id, values] : original.joints) {
        ASSERT_TRUE(restored.joints.count(id)) << "fluid joint " << id;
        EXPECT_EQ(restored.joints.at(id).first, values.first) << "pressure of fluid joint " << id;
        EXPECT_EQ(restored.joints.at(id).second, values.second) << "aperture of fluid joint " << id;
    }
}

// The build halves a Voronoi lattice's flow calibration factor once; the model state keeps the
// halved factor, and a restore takes it as it is.
TEST_F(WholeModelState, RestoredVoronoiNetworkKeepsTheHalvedCalibrationFactor) {
    // The injection block of the fixture, on Voronoi springs at 0.5 m.
    smallblock::describe(model, 2.0, 50.0, true);
    model.flowCalibrationFactors = {{model.fluidSettings.fluidResolution, 1.31}};
    startRun(0.0);
    ASSERT_NEAR(running().fluidNetwork()->flowCalibrationFactor(), 0.655, 1e-12);
    const std::string bytes = save();
    f.reset();
    restore(bytes);
    ASSERT_NE(Global::instance, nullptr);
    EXPECT_NEAR(running().fluidNetwork()->flowCalibrationFactor(), 0.655, 1e-12);
    EXPECT_EQ(running().fluidNetwork()->settings().timeScalingFactor, 1.0);
}

TEST_F(WholeModelState, CutOrDamagedFileIsRefusedAndTheModelNeverCycles) {
    startRun(0.0);
    const double dtm = running().values().mechanicalTimeStep;
    cycle(3.0 * dtm);
    const std::string bytes = save();
    f.reset();

    // Cuts inside the driver's values, inside the lattice, in the middle, and one byte short of
    // the model's block (the facade's event block of 13 bytes follows it: an empty reference
    // time and a count); then a damaged material count in the driver's values.
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::vector<Case> cases;
    for (std::size_t keep : {std::size_t(40), std::size_t(2000), bytes.size() / 3, bytes.size() / 2,
                             bytes.size() - 14})
        cases.push_back({"cut", bytes.substr(0, keep)});
    std::string manyMaterials = bytes;
    const std::int32_t huge = 0x7fffffff;
    std::memcpy(manyMaterials.data() + 1 + 4 + 1, &huge, 4);  // model byte, major version, results flag
    cases.push_back({"material count", manyMaterials});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.bytes.size()));
        try {
            restore(c.bytes);
            ADD_FAILURE() << "the file was accepted";
        } catch (const kavoro::Exception& e) {
            EXPECT_TRUE(e.message().startsWith("Unable to restore")) << e.message().toStdString();
        }
        // The facade keeps what it made for its caller to reset; that model must not run.
        ASSERT_NE(Global::instance, nullptr);
        EXPECT_EQ(running().buildState(), Global::BuildState::Failed);
        EXPECT_THROW(running().cycle(dtm, 1.0, false, true, false, false, false, false, false), kavoro::Exception);
        f.reset();
    }
    restore(bytes);
    EXPECT_EQ(firstDifference(save(), bytes), std::string::npos) << "the intact file still restores";
}

TEST_F(WholeModelState, InactiveSubLatticeBlockKeepsItsSettingsAndJointRecords) {
    model.subgridResolution = 5.0;  // cm
    startRun(0.0);
    voduzavavedur::SBLattice* sub = running().subLattice();
    ASSERT_NE(sub, nullptr);
    EXPECT_FALSE(sub->active());
    EXPECT_EQ(sub->resolution(), 0.05);
    EXPECT_EQ(running().getSubLattice(), nullptr) << "an inactive sub-lattice is not handed out";
    int index = -1;
    sub->findOrCreateJointProp(3, 7, &index);
    sub->findOrCreateJointProp(2, 9, &index);
    ASSERT_EQ(index, 1);
    voduzavavedur::sbMassScale = 2.5;
    const std::string bytes = save();
    f.reset();
    voduzavavedur::sbMassScale = 1.0;

    restore(bytes);
    sub = running().subLattice();
    ASSERT_NE(sub, nullptr);
    EXPECT_FALSE(sub->active());
    EXPECT_EQ(sub->resolution(), 0.05);
    EXPECT_EQ(voduzavavedur::sbMassScale, 2.5);
    EXPECT_EQ(sub->gridNodeCount(), 0);
    int again = -1;
    EXPECT_EQ(sub->findOrCreateJointProp(3, 7, &again)->jointNumber, 3);
    EXPECT_EQ(again, 0) << "the restored records are found under their joint keys";
    EXPECT_EQ(sub->jointProps().size(), 2u) << "no record was added for a known key";
    voduzavavedur::sbMassScale = 1.0;
}

}  // namespace wholemodelstate_test
