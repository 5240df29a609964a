#pragma once
// The pumping model of the wellbore tests: a small block crossed by three fracture planes, one
// horizontal borehole with a stage of one cluster and a stage of two, histories of the second
// cluster, built by Global::init; scheduleRun sets a schedule measured in mechanical steps.

#include "facadetesting.h"
#include "recordingoutput.h"
#include "smallblock.h"

#include "driver/global.h"
#include "facade/history.h"
#include "lattice/lattice.h"
#include "modeldata/jointsets.h"
#include "modeldata/modeldata.h"
#include "wellbore/clust.h"
#include "wellbore/fluidbhcontainer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace pumpingmodel {

inline constexpr double kBoreholeRadius = 0.1;  // m
inline constexpr double kViscosity = 1e-3;      // Pa s
inline constexpr double kBulkModulus = 2e9;     // Pa
inline constexpr double kClusterX[] = {-0.4, -1.0, -1.6};

inline voduzavavedur::InjectionRate row(double start, double finish, double q0, double q1, const char* stage) {
    voduzavavedur::InjectionRate r;
    r.startTime = start;
    r.finishTime = finish;
    r.initialRate = q0;
    r.finalRate = q1;
    r.stageName = QString::fromLatin1(stage);
    return r;
}

// Gives the running model g of the description model its schedule in mechanical steps, on the
// borehole and in the description: stage 1 for 10 steps at 1e-12 rising to 2e-12 m3/s, stage 2
// for 25 steps from secondRate falling to 1e-12 m3/s; the fluid steps as long as the mechanical
// one.  False when the model has not its one borehole.
inline bool scheduleInSteps(voduzavavedur::Global& g, voduzavavedur::ModelData& model, double secondRate) {
    voduzavavedur::FluidBHContainer* container = g.getFBoreholeContainer();
    if (container == nullptr || container->getBoreholeCount() != 1 || model.boreholes.size() != 1) return false;
    const double dtm = g.values().mechanicalTimeStep;
    g.setFluidMaxTimestep(dtm);
    model.boreholes[0].injectionRates = {row(0.0, 10.0 * dtm, 1e-12, 2e-12, "Stage 1"),
                                         row(10.0 * dtm, 35.0 * dtm, secondRate, 1e-12, "Stage 2")};
    voduzavavedur::FluidBHNode* head = container->boreholes()[0]->head();
    head->schedule->clear();
    for (const voduzavavedur::InjectionRate& r : model.boreholes[0].injectionRates) head->schedule->append(r);
    return true;
}

// The block, its three fracture planes, the borehole with its clusters and a placeholder
// schedule; the run sets its own times once the time step is known.
inline void describe(voduzavavedur::ModelData& model) {
    smallblock::describe(model, 2.0, 16.0, false);
    model.fluidFlowOption = true;
    model.fluidSettings.fluidCavitationPressure = 0.0;  // dry joints fill
    model.proppantSettings.particleDensity = 2650.0;    // a schedule needs one
    // Pipes that carry nothing: the pumped fluid stays in the clusters' joints, where the tests
    // follow it, and the fluid step stays as long as the mechanical one.
    model.flowCalibrationFactors = {{model.fluidSettings.fluidResolution, 0.0}};
    voduzavavedur::FluidProperty& water = model.fluidProperties["Water"];
    water.name = "Water";
    water.density = 1000.0;
    water.bulkModulus = kBulkModulus;
    water.viscosity = kViscosity;
    // A fracture plane across the block at every cluster, normal to the borehole.
    auto* planes = new voduzavavedur::JointSetRect;
    for (double x : kClusterX)
        planes->addFracture({kavoro::DVect(x, -1.0, 0.0), kavoro::DVect(x, 1.0, 0.0),
                             kavoro::DVect(x, 1.0, -2.0), kavoro::DVect(x, -1.0, -2.0)},
                            1e-4, 1e11, 1e11);
    model.jointSets.push_back(planes);

    voduzavavedur::ZvBorehole borehole;
    borehole.radius = kBoreholeRadius;
    voduzavavedur::Segment casing;
    casing.setEnds(kavoro::DVect(0.0, 0.0, -1.0), kavoro::DVect(-2.0, 0.0, -1.0));
    const char* stages[] = {"Stage 1", "Stage 2", "Stage 2"};
    for (int i = 0; i < 3; ++i) {
        voduzavavedur::Cluster c;
        c.originEast = kClusterX[i];
        c.originUp = -1.0;
        c.radius = 0.3;
        c.stageName = QString::fromLatin1(stages[i]);
        casing.clusters.push_back(c);
    }
    borehole.segments.push_back(casing);
    // Placeholder times; the run's own times are set once the time step is known.
    borehole.injectionRates = {row(0.0, 1.0, 1e-8, 2e-8, "Stage 1"), row(1.0, 2.0, 3e-8, 1e-8, "Stage 2")};
    model.boreholes.push_back(borehole);
}

class PumpingModel : public ::testing::Test {
protected:
    void SetUp() override {
        facadetest::facade().setCanceled(false);
        describe(model);
        adjust(model);
        // Histories of the second cluster: its pressure, the flow into it and its fluid volume.
        for (const auto type : {voduzavavedur::History::ClusterPressure, voduzavavedur::History::ClusterFlowRate,
                                voduzavavedur::History::ClusterVolume}) {
            voduzavavedur::History h;
            h.type = type;
            h.name = QStringLiteral("second cluster");
            h.clusterIndex = QStringLiteral("1-1-2");
            model.histories.push_back(h);
        }
        ASSERT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
    }
    // Changes the description before the model is built.
    virtual void adjust(voduzavavedur::ModelData&) {}

    void TearDown() override {
        facadetest::facade().setCanceled(false);
        facadetest::facade().setHistSamplingInterval(samplingInterval);
    }

    // The wellbore's one borehole, checked for its three clusters with their joints, and its
    // schedule set in steps of one mechanical step: stage 1 for 10 steps, then stage 2 for 25.
    // The rates keep the clusters' joint pressures far below what would break a spring.
    voduzavavedur::FluidBorehole& scheduleRun() {
        voduzavavedur::FluidBHContainer* container = g.getFBoreholeContainer();
        EXPECT_NE(container, nullptr);
        EXPECT_TRUE(container->fullFlow);
        EXPECT_EQ(container->getBoreholeCount(), 1);
        voduzavavedur::FluidBorehole& borehole = *container->boreholes()[0];
        voduzavavedur::FluidBHNode* head = borehole.head();
        for (const voduzavavedur::FluidBHNode* n = head->next; n != nullptr; n = n->next) {
            EXPECT_NE(n->cluster, nullptr);
            EXPECT_GE(n->cluster->getFJointsInside().size(), 3u) << "each cluster holds joints of its plane";
            clusters.push_back(n->cluster);
        }
        EXPECT_EQ(clusters.size(), 3u);
        EXPECT_TRUE(out.texts(kavoro::RecordingOutput::Kind::Warning).isEmpty())
            << "no cluster is short of fluid joints";
        dtm = g.values().mechanicalTimeStep;
        EXPECT_GT(dtm, 0.0);
        g.setFluidMaxTimestep(dtm);
        rows = {row(0.0, 10.0 * dtm, 1e-12, 2e-12, "Stage 1"), row(10.0 * dtm, 35.0 * dtm, 3e-12, 1e-12, "Stage 2")};
        model.boreholes[0].injectionRates = rows;
        head->schedule->clear();
        for (const voduzavavedur::InjectionRate& r : rows) head->schedule->append(r);
        return borehole;
    }

    // Cycles model (the fixture's own by default) for steps mechanical time steps.
    void cycle(double steps, bool mechanical, voduzavavedur::Global* model = nullptr) {
        (model != nullptr ? *model : g).cycle(steps * dtm, 1.0, false, mechanical, false, true, false, false, false);
    }

    std::vector<const voduzavavedur::Clust*> clusters;
    std::vector<voduzavavedur::InjectionRate> rows;
    double dtm = 0.0;
    const int samplingInterval = facadetest::facade().histSamplingInterval();
    voduzavavedur::ModelData model;
    kavoro::RecordingOutput out;
    // The process holds one model at a time: a test that makes another lets this one go first
    // and uses g no more.
    std::unique_ptr<voduzavavedur::Global> built = std::make_unique<voduzavavedur::Global>(&out);
    voduzavavedur::Global& g = *built;
};

} // namespace pumpingmodel
