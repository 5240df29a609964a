// A spring-model plug-in loaded from its library and run by the solver: a tension cut-off
// that remembers each spring's largest tension.  Under an imposed uniform stretch every
// spring's normal force grows by the same amount each step, so the test knows from the first
// step which springs the limit breaks later and what each spring's data must hold; the data
// objects go back to the model with the lattice, and the model's limit and the springs' data
// come back from the model-state file.

#include "facadetesting.h"
#include "recordingoutput.h"
#include "smallblock.h"

#include "driver/global.h"
#include "facade/archive.h"
#include "lattice/ispringmodel.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/dynamic.h"
#include "ostrel005_64/variant.h"

#include <QLibrary>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace springmodelplugin_test {

using kavoro::DVect;
using kavoro::RecordingOutput;
using voduzavavedur::Archive;
using voduzavavedur::Global;
using voduzavavedur::ISpringModel;
using voduzavavedur::ModelData;
using voduzavavedur::Node;
using voduzavavedur::SpringML;

const QString kModelName = QStringLiteral("Tension Cut-Off");
constexpr int kLimitParameter = 6;  // the plug-in's own parameter, after the driver's five
constexpr double kStretchRate = 1e-3;  // 1/s, imposed on x

QString pluginFile() { return QStringLiteral(FRAXO_TEST_SMODEL_DIR "/libsmodeltensioncutoff_3.so"); }

// The plug-in, loaded once through the plug-in loader as the kernel loads it; the library
// stays loaded for the process.
struct LoadedPlugin {
    ISpringModel* model = nullptr;
    long (*liveData)() = nullptr;
};

const LoadedPlugin& plugin() {
    static const LoadedPlugin loaded = [] {
        LoadedPlugin p;
        const QString dir = QStringLiteral(FRAXO_TEST_SMODEL_DIR);
        if (!kavoro::dynamic::pluginFolders().contains(dir)) kavoro::dynamic::addPluginFolder(dir);
        p.model = static_cast<ISpringModel*>(
            kavoro::dynamic::createInstance(QFileInfo(pluginFile()), QStringLiteral("smodel"), 3, 0, QString()));
        p.liveData = reinterpret_cast<long (*)()>(QLibrary(pluginFile()).resolve("tension_cutoff_live_data"));
        return p;
    }();
    return loaded;
}

// The normal force (tension positive) the spring holds, along the line from node 2 to node 1.
double normalForce(const Global& g, const SpringML& s) {
    const auto& nodes = g.lattice()->getNodes();
    const DVect d = nodes[static_cast<std::size_t>(s.end1())]->position() -
                    nodes[static_cast<std::size_t>(s.end2())]->position();
    return d.dot(s.force()) / d.mag();
}

double largestTension(const SpringML& s) { return plugin().model->getVariableValue(s.springModelData(), 1); }

double limitOf(ISpringModel& model) {
    std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
    model.archive(stream, true);
    double limit = 0.0;
    char bytes[sizeof limit];
    EXPECT_TRUE(stream.read(bytes, sizeof bytes)) << "the model wrote no limit";
    std::memcpy(&limit, bytes, sizeof limit);
    return limit;
}

class SpringModelPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(plugin().model, nullptr);
        ASSERT_NE(plugin().liveData, nullptr);
        model_ = plugin().model;
        EXPECT_EQ(QString::fromWCharArray(model_->getName()), kModelName);
        EXPECT_STREQ(model_->getVariableNames(), "Largest Tension,Set-ups");
        facadetest::facade().setCanceled(false);
        facadetest::facade().springModels().insert(kModelName, model_);
        setLimit(std::numeric_limits<double>::infinity());
        liveBefore_ = plugin().liveData();
        smallblock::describe(model, 1.0, 25.0, false);
        model.springModel = kModelName;
        // The solver's own breakage gates (a node keeps a least number of intact springs; no
        // two springs near each other break within a few steps) are off: the model alone
        // decides which springs break.
        model.looseNodeCriterion = 0;
        model.springFailureLatencyRadiusMultiplier = 0.0;
    }
    void TearDown() override {
        g.reset();
        facadetest::facade().springModels().remove(kModelName);
        setLimit(std::numeric_limits<double>::infinity());
    }

    long liveData() const { return plugin().liveData() - liveBefore_; }
    void setLimit(double limit) { model_->setParameter(kLimitParameter, kavoro::Variant(limit)); }

    void build() {
        g = std::make_unique<Global>(&out);
        ASSERT_EQ(g->init(&model, false, QString(), {}, false), nullptr);
    }
    // Every node moves at the stretch rate times its distance from the centre along x, and
    // keeps that velocity: the spring forces cannot change the motion.
    void imposeStretch() {
        DVect centre;
        const auto& nodes = g->lattice()->getNodes();
        for (const Node* n : nodes) centre += n->position();
        centre = centre * (1.0 / static_cast<double>(nodes.size()));
        for (Node* n : nodes) {
            n->addFlags(voduzavavedur::nodeflags::kFixedVelocityX | voduzavavedur::nodeflags::kFixedVelocityY |
                        voduzavavedur::nodeflags::kFixedVelocityZ);
            n->velocity() = DVect(kStretchRate * (n->position().x() - centre.x()), 0.0, 0.0);
        }
    }
    void step() {
        const double dt = g->values().mechanicalTimeStep;
        g->cycle(dt, 1.0, false, true, false, false, false, false, false);
        ASSERT_DOUBLE_EQ(g->values().timeStep, dt) << "the steps must be equal for the forces to grow evenly";
    }
    std::string save() {
        std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
        Archive ar(stream, true);
        g->archive(&model, ar);
        return stream.str();
    }
    void restore(const std::string& bytes) {
        g = std::make_unique<Global>(&out);
        std::stringstream stream(bytes, std::ios::in | std::ios::out | std::ios::binary);
        Archive ar(stream, false);
        g->archive(&model, ar);
    }

    ISpringModel* model_ = nullptr;
    long liveBefore_ = 0;
    ModelData model;
    RecordingOutput out;
    std::unique_ptr<Global> g;
};

TEST_F(SpringModelPlugin, EverySpringGetsDataAndGivesItBackWithTheLattice) {
    build();
    const auto& springs = g->lattice()->getSprings();
    ASSERT_GT(springs.size(), 100u);
    EXPECT_EQ(liveData(), static_cast<long>(springs.size()));
    for (const SpringML* s : springs) {
        ASSERT_EQ(s->springModel(), model_);
        ASSERT_NE(s->springModelData(), nullptr);
        EXPECT_EQ(largestTension(*s), 0.0);
    }
    g.reset();
    EXPECT_EQ(liveData(), 0);
}

// Every step sets up each spring once and hands the model the record with the spring's end
// nodes; a step without breaks sets up no spring again.
TEST_F(SpringModelPlugin, EveryStepHandsTheModelEachSpringsSetUpWithItsEndNodes) {
    build();
    const auto& springs = g->lattice()->getSprings();
    for (const SpringML* s : springs) ASSERT_EQ(model_->getVariableValue(s->springModelData(), 2), 0.0);
    for (int i = 0; i < 3; ++i) step();
    for (const SpringML* s : springs)
        EXPECT_EQ(model_->getVariableValue(s->springModelData(), 2), 3.0) << "spring " << s->getId();
}

// Three steps of a stretch that adds the same force increment dF to each spring every step:
// after step m a spring that still holds carries its starting force plus m dF.  The limit
// lies between the forces of step 2 and step 3 for some springs and below the force of
// step 2 for others.
TEST_F(SpringModelPlugin, StretchBreaksExactlyTheSpringsAboveTheLimitAndTheDataHoldTheirLargestForce) {
    build();
    imposeStretch();
    const auto& springs = g->lattice()->getSprings();
    std::vector<double> start;
    std::vector<double> stretchShare;  // (x extent)^2 / length: n.dv = stretch rate times this
    const auto& nodes = g->lattice()->getNodes();
    for (const SpringML* s : springs) {
        start.push_back(normalForce(*g, *s));
        const DVect d = nodes[static_cast<std::size_t>(s->end1())]->position() -
                        nodes[static_cast<std::size_t>(s->end2())]->position();
        stretchShare.push_back(d.x() * d.x() / d.mag());
    }

    step();
    std::vector<double> increment;
    double largest = 0.0;
    std::size_t i = 0;
    for (const SpringML* s : springs) {
        ASSERT_FALSE(s->broken()) << "no limit yet";
        increment.push_back(normalForce(*g, *s) - start[i]);
        EXPECT_NEAR(largestTension(*s), std::max(0.0, start[i] + increment[i]), 1e-9 * std::fabs(increment[i]));
        largest = std::max(largest, increment[i]);
        ++i;
    }
    ASSERT_GT(largest, 0.0);
    // The stretch along x opens every spring that has an extent along x (the node brick is
    // irregular: all of them) by the stretch rate times its share, times dt kn.
    for (i = 0; i < increment.size(); ++i) {
        ASSERT_GT(stretchShare[i], 0.0);
        EXPECT_GT(increment[i], 0.0) << "spring number " << i;
    }

    // A limit of 1.25 times the largest increment: springs whose increment is above 0.625 of
    // the largest break in step 2, those between 1.25/3 and 0.625 of it in step 3.
    const double limit = 1.25 * largest;
    setLimit(limit);
    std::vector<double> expectedLargest(springs.size());
    std::vector<bool> expectedBroken(springs.size());
    int breakInStep2 = 0, breakInStep3 = 0;
    for (i = 0; i < expectedBroken.size(); ++i) {
        const double f2 = start[i] + 2.0 * increment[i];
        const double f3 = start[i] + 3.0 * increment[i];
        ASSERT_GT(std::fabs(f2 - limit), 1e-6 * limit) << "a spring at the limit makes the count uncertain";
        ASSERT_GT(std::fabs(f3 - limit), 1e-6 * limit) << "a spring at the limit makes the count uncertain";
        expectedBroken[i] = f2 > limit || f3 > limit;
        expectedLargest[i] = std::max(0.0, f2 > limit ? f2 : f3);
        breakInStep2 += f2 > limit ? 1 : 0;
        breakInStep3 += f2 <= limit && f3 > limit ? 1 : 0;
    }
    ASSERT_GT(breakInStep2, 0);
    ASSERT_GT(breakInStep3, 0);
    ASSERT_LT(breakInStep2 + breakInStep3, static_cast<int>(springs.size()) / 2) << "most springs must hold";

    step();
    step();
    i = 0;
    for (const SpringML* s : springs) {
        EXPECT_EQ(s->broken(), expectedBroken[i]) << "spring " << s->getId() << " increment " << increment[i];
        EXPECT_NEAR(largestTension(*s), expectedLargest[i], 1e-6 * limit) << "spring " << s->getId();
        if (!s->broken()) {
            EXPECT_NEAR(normalForce(*g, *s), expectedLargest[i], 1e-6 * limit);
        }
        ++i;
    }
}

// The model's limit and the springs' data travel in the model-state file: the limit through
// the model's own archive, the data bytes with each spring's record.
TEST_F(SpringModelPlugin, LimitAndSpringDataComeBackFromTheModelState) {
    build();
    imposeStretch();
    step();
    const double limit = 1234.5;
    setLimit(limit);
    std::map<std::uint64_t, double> stored;  // spring id -> largest tension
    double largest = 0.0;
    for (const SpringML* s : g->lattice()->getSprings()) {
        stored[s->getId()] = largestTension(*s);
        largest = std::max(largest, largestTension(*s));
    }
    ASSERT_GT(largest, 0.0);
    const std::string bytes = save();

    setLimit(7.0);
    g.reset();
    ASSERT_EQ(liveData(), 0);
    restore(bytes);
    EXPECT_EQ(limitOf(*model_), limit);
    const auto& springs = g->lattice()->getSprings();
    ASSERT_EQ(springs.size(), stored.size());
    EXPECT_EQ(liveData(), static_cast<long>(springs.size())) << "one data object per restored spring";
    for (const SpringML* s : springs) {
        ASSERT_EQ(s->springModel(), model_);
        ASSERT_EQ(stored.count(s->getId()), 1u);
        EXPECT_EQ(largestTension(*s), stored[s->getId()]);
    }
    g.reset();
    EXPECT_EQ(liveData(), 0);
}

}  // namespace springmodelplugin_test
