// What the running model offers the kernel and the plot items between steps, on the built
// pumping model: the wellbore's full-flow switch and the cycle that follows it, the wellbore
// flow's proppant values, the clusters' boundary pipes, pressure resets, fluid selection,
// leak-off coefficients, cluster look-up by location and the sub-lattice export grid.

#include "pumpingmodel.h"

#include "driver/zonegrid.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "sublattice/igrid.h"
#include "sublattice/sblattice.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace runningmodel_test {

using voduzavavedur::Clust;
using voduzavavedur::ClusterKey;
using voduzavavedur::FJoint;
using voduzavavedur::FluidBHNode;
using voduzavavedur::ICluster;
using voduzavavedur::IPipe;
using voduzavavedur::Pipe;
using voduzavavedur::SpringML;

class RunningModel : public pumpingmodel::PumpingModel {
protected:
    void adjust(voduzavavedur::ModelData& m) override {
        m.fluidProperties["Water"].carterLeakOffCoefficient = 2e-5;
        m.fluidProperties["Water"].carterSpurtLossCoefficient = 1e-4;
        voduzavavedur::FluidProperty& gel = m.fluidProperties["Gel"];
        gel.name = "Gel";
        gel.density = 1100.0;
        gel.bulkModulus = pumpingmodel::kBulkModulus;
        gel.viscosity = 0.05;
    }
    // The borehole nodes' summed outflow into their clusters (m3/s).
    double clusterOutflow(const voduzavavedur::FluidBorehole& borehole) const {
        double total = 0.0;
        for (const FluidBHNode* n = borehole.head()->next; n != nullptr; n = n->next) total += n->outflow;
        return total;
    }
};

TEST_F(RunningModel, CycleFollowsTheFullFlowSwitch) {
    voduzavavedur::FluidBorehole& borehole = scheduleRun();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(g.isFullFlowLogicActive()) << "a borehole that feeds clusters starts in full flow";

    // The rates of the build's placeholder schedule, which the new schedule's first stage
    // (1e-12 to 2e-12 m3/s) replaces once the wellbore steps.
    const double builtInflow = borehole.head()->inflow;
    const double builtOutflow = clusterOutflow(borehole);
    ASSERT_GT(builtInflow, 2e-12);

    // Switched off, the wellbore takes no part: its rates stay as they were.
    g.toggleFullFlowLogic();
    EXPECT_FALSE(g.isFullFlowLogicActive());
    EXPECT_FALSE(g.getFBoreholeContainer()->fullFlow);
    cycle(6.0, false);
    EXPECT_EQ(borehole.head()->inflow, builtInflow);
    EXPECT_EQ(clusterOutflow(borehole), builtOutflow);

    // Switched on again, the wellbore pumps the first stage's rate into the first cluster.
    g.toggleFullFlowLogic();
    EXPECT_TRUE(g.isFullFlowLogicActive());
    cycle(3.0, false);
    EXPECT_GE(borehole.head()->inflow, 1e-12);
    EXPECT_LE(borehole.head()->inflow, 2e-12);
    EXPECT_NEAR(clusterOutflow(borehole), borehole.head()->inflow, 1e-6 * borehole.head()->inflow);
}

TEST_F(RunningModel, WellboreProppantValuesWinOverTheDriversCopies) {
    voduzavavedur::FluidBHContainer& wellbore = *g.getFBoreholeContainer();
    wellbore.proppant.proppantDensity = 3000.0;
    wellbore.proppant.confinedModulus = 2e9;
    g.values().proppantDensity = 2650.0;
    g.values().packedProppantModulus = 1e10;
    EXPECT_EQ(g.getProppantDensity(false), 3000.0);
    EXPECT_NEAR(g.getProppantDensity(true), 3000.0 * 0.062427961, 1e-9);
    EXPECT_EQ(g.getPackedProppantModulus(), 2e9);
    EXPECT_EQ(g.getFJointContainer(), g.fluidNetwork());
    // The conductivity curves come again from the model, which has none of that name.
    wellbore.proppant.conductivityCurves.resize(1);
    g.resetConductivityCurves("no such proppant");
    EXPECT_TRUE(wellbore.proppant.conductivityCurves.isEmpty());
}

TEST_F(RunningModel, ClusterBoundaryPipesAreGatheredOnce) {
    const voduzavavedur::FluidJoint& net = *g.fluidNetwork();
    std::map<const ICluster*, std::vector<IPipe*>> expected;
    for (Pipe* pipe : net.pipes())
        if (pipe->boundaryCluster != nullptr) expected[pipe->boundaryCluster].push_back(pipe);
    ASSERT_FALSE(expected.empty()) << "pipes leave the clusters";
    const auto& map = g.getClusterBoundaryPipes();
    ASSERT_EQ(map.size(), static_cast<qsizetype>(expected.size()));
    for (const auto& [cluster, pipes] : expected) EXPECT_EQ(map.value(cluster), pipes);

    // A pipe that appears later does not change the map.
    FJoint* a = net.fjoints()[0];
    FJoint* b = net.fjoints()[1];
    Pipe* late = g.fluidNetwork()->addPipe(a, b);
    late->boundaryCluster = const_cast<ICluster*>(expected.begin()->first);
    const auto& again = g.getClusterBoundaryPipes();
    EXPECT_EQ(&again, &map);
    EXPECT_EQ(again.value(expected.begin()->first), expected.begin()->second);
}

TEST_F(RunningModel, PressureResetReachesTheJointsAndTheClusters) {
    scheduleRun();
    ASSERT_FALSE(HasFailure());
    cycle(3.0, false);  // switches the first stage's cluster on, which gives it its joints
    Clust& first = const_cast<Clust&>(*clusters[0]);
    ASSERT_FALSE(first.pathOneFJoints().isEmpty());

    const QString message = g.resetPressure(false, false, 3, false, QStringLiteral("all"), 0.0, 5e6, 0.0);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Uniform pressure 5.000 MPa was applied to "))) << message.toStdString();
    for (const FJoint* j : g.fluidNetwork()->fjoints())
        if (j->aperture > 0.0) {
            EXPECT_EQ(j->pressure, 5e6);
        }
    // The cluster's pressure: 5 MPa for each joint of its averaging set, over all its joints.
    double sum = 0.0;
    for (const auto* joint : first.getFJointsInside())
        if (first.pathOneFJoints().contains(const_cast<voduzavavedur::IFJoint*>(joint))) sum += joint->getPressure(false);
    ASSERT_GT(sum, 0.0);
    EXPECT_DOUBLE_EQ(first.pressure, sum / first.globalFJointCount());
}

TEST_F(RunningModel, SwitchedFluidTypeBecomesTheModelFluid) {
    ASSERT_EQ(g.fluidNetwork()->fluids().modelFluid().name, "Water");
    g.switchFluidType("Gel", &model);
    EXPECT_EQ(model.fluidSettings.fluidType, QStringLiteral("Gel"));
    EXPECT_EQ(g.fluidNetwork()->fluids().modelFluid().name, "Gel");
    EXPECT_DOUBLE_EQ(g.fluidNetwork()->fluids().modelFluid().viscosity, 0.05);
}

TEST_F(RunningModel, InjectionReferenceStartsFromTheModelFluidsViscosity) {
    g.values().injectionReference = {9.0, 9.0, 9.0, 9.0};
    g.setInjectionReference(2.5);
    const std::array<double, 4> expected{2.5, 0.0, pumpingmodel::kViscosity, pumpingmodel::kViscosity};
    EXPECT_EQ(g.values().injectionReference, expected);
    EXPECT_EQ(g.values().averageViscosity, pumpingmodel::kViscosity);
}

TEST_F(RunningModel, LeakoffCoefficientsFromTheFluidOrTheMarkedNodesMaterials) {
    SpringML* spring = g.lattice()->getSprings()[0];
    double leakoff = -1.0;
    double spurt = -1.0;
    g.fjointMaterialPair(*spring, &leakoff, &spurt);
    EXPECT_EQ(leakoff, 2e-5);
    EXPECT_EQ(spurt, 1e-4);

    // One end node with its own leak-off (node flag bit 25): the means of the end nodes'
    // materials, which here are the same rock.
    auto materials = g.materials();
    for (auto& record : materials) {
        record.carterLeakOff = 6e-5;
        record.carterSpurtLoss = 3e-4;
    }
    g.setMaterials(materials);
    g.lattice()->getNodes()[static_cast<qsizetype>(spring->end2())]->addFlags(std::uint64_t(1) << 25);
    g.fjointMaterialPair(*spring, &leakoff, &spurt);
    EXPECT_EQ(leakoff, 6e-5);
    EXPECT_EQ(spurt, 3e-4);
}

TEST_F(RunningModel, ClusterFoundByItsLocationKey) {
    const auto& owned = g.lattice()->ownedClusters();
    ASSERT_EQ(owned.size(), 3u);
    EXPECT_EQ(g.lattice()->findClusterByKey(ClusterKey{0, 0, 1}), owned[1].get());
    EXPECT_EQ(g.lattice()->findClusterByKey(ClusterKey{0, 0, 3}), nullptr);
    EXPECT_EQ(g.lattice()->findClusterByKey(ClusterKey{1, 0, 0}), nullptr);
}

TEST_F(RunningModel, SubLatticeExportGridIsMadeOnceAndRebuiltInPlace) {
    ASSERT_NE(g.subLattice(), nullptr) << "made also while the description asks for no sub-lattice";
    EXPECT_EQ(g.getSubLatticeResolution(), g.subLattice()->resolution());
    EXPECT_NO_THROW(g.updateSubLattice());
    EXPECT_NO_THROW(g.resetSubLattice(0));
    const voduzavavedur::IGrid* grid = g.getSubLatticeExportGrid();
    ASSERT_NE(grid, nullptr);
    const int zones = grid->getZoneCount();
    EXPECT_EQ(zones, g.getExportGrid()->getZoneCount()) << "zones of the same grid edge over the same box";
    EXPECT_EQ(g.getSubLatticeExportGrid(), grid);
    g.resetExportGrid(&model);
    EXPECT_EQ(g.getSubLatticeExportGrid(), grid);
    EXPECT_EQ(grid->getZoneCount(), zones);
}

// A model that also records its average fluid viscosity, in the first column after the time.
class AverageViscosityHistory : public RunningModel {
protected:
    void adjust(voduzavavedur::ModelData& m) override {
        RunningModel::adjust(m);
        voduzavavedur::History h;
        h.type = voduzavavedur::History::AverageViscosity;
        m.histories.push_back(h);
    }
    // The viscosity of the last record the model took.
    double lastRecordedViscosity() const {
        const auto& records = g.getHistoryContainer();
        std::vector<double> record(static_cast<std::size_t>(records.getRecordSize()));
        if (records.getRecordCount() == 0 || record.size() < 2) return -1.0;
        records.getRecord(records.getRecordCount() - 1, record.data(), records.getRecordSize());
        return record[1];
    }
};

TEST_F(AverageViscosityHistory, FollowsTheFlowPassOrTheSimplifiedRunsFluid) {
    scheduleRun();
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(g.getHistoryContainer().getRecordSize(), 5);
    EXPECT_EQ(g.values().averageViscosity, pumpingmodel::kViscosity) << "the build takes the model fluid's";

    // Full flow: the average the flow pass made, here the water's own.
    cycle(3.0, false);
    ASSERT_GT(g.getHistoryContainer().getRecordCount(), 0);
    EXPECT_DOUBLE_EQ(lastRecordedViscosity(), g.values().averageViscosity);
    EXPECT_DOUBLE_EQ(lastRecordedViscosity(), pumpingmodel::kViscosity);

    // The simplified logic makes no flow pass: it records the fluid the network now selects.
    g.switchFluidType("Gel", &model);
    g.cycle(3.0 * dtm, 1.0, false, true, false, true, true, false, false);
    EXPECT_EQ(g.values().averageViscosity, pumpingmodel::kViscosity);
    EXPECT_DOUBLE_EQ(lastRecordedViscosity(), 0.05);
}

}  // namespace runningmodel_test
