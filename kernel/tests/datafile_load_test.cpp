// Whole dataset loads: a dataset with every table and page, the broken datasets, reading a file
// twice, and the built-in template.  The expected values are those written in the fixtures.

#include "datafiletesting.h"

#include "datafile/datafileload.h"
#include "datafile/xmlreader.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/inputlimits.h"
#include "studies/batchsimulation.h"
#include "studies/parametricstudy.h"
#include "studies/studyvariants.h"

#include "recordingoutput.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cfloat>
#include <string_view>

namespace datafile_load_test {

using namespace voduzavavedur;
using datafiletesting::fixturePath;
using datafiletesting::modelDifferences;
using kavoro::DCube;
using kavoro::DVect;

// Loads complete.xml for each test that uses it. GoogleTest builds a new fixture object for every
// test, so the records start fresh and no test can depend on what another one changed. An expected
// value that seems wrong should be compared with the fixture file first, since the tests repeat
// what is written there.
class CompleteDataset : public ::testing::Test {
protected:
    void SetUp() override {
        // The output sink is null, so problems are seen through the report alone. Passing the
        // study lets ParametricStudyPages check the study's records as well.
        report = loadDataFile(fixturePath("complete.xml"), nullptr, &model, batch, &study);
        // A fatal failure in SetUp keeps the test body from running, so a dataset that does not
        // load gives one message with its reasons instead of a long list of wrong values.
        ASSERT_FALSE(report.failed()) << report.messages().join(QLatin1Char('\n')).toStdString();
    }

    template <typename T>
    static const T* as(const JointSet* set) {
        // The result is null when the set is of another kind. Callers must test it before they use
        // it, which also checks that the reader made the right class.
        return dynamic_cast<const T*>(set);
    }

    // These members are filled by SetUp and read by the tests. Their order matters for the next
    // two: study receives the address of batch, so batch is declared first, which makes it the
    // first to be constructed and the last to be destroyed.
    ModelData model;
    BatchSimulation batch;
    ParametricStudyData study{&batch};
    // Kept after the load so that the test of the warnings can look at what SetUp got.
    DataFileReport report;
};

TEST_F(CompleteDataset, ReadsWithOnlyTheNoteOfTheStageItAssigned) {
    // The whole list is compared, so one more warning fails the test too. The cluster named is the
    // first of the borehole, at (-50, 0.5, -20.5); it takes the stage of its segment. The second
    // cluster has a different stage, "Stage 2", and gives no note.
    EXPECT_EQ(report.warnings,
              QStringList{QStringLiteral("Please verify: assigned stage 'Stage 1' to cluster located at (-50,0.5,-20.5)")});
}

TEST_F(CompleteDataset, ListTablesAndColours) {
    // Whole containers are compared here, so a missing row, an extra row and a wrong key all fail.
    // The names "Gauss", "Log-Normal" and "Uniform" return in the distributions of the joint sets
    // and the study.
    EXPECT_EQ(model.distributions, (std::map<int, std::string>{{1, "Gauss"}, {2, "Log-Normal"}, {3, "Uniform"}}));
    // The equals sign inside "Weak= (0.10)" must survive the reading, for the first joint set
    // below carries exactly this text as its description.
    EXPECT_EQ(model.jointConditions, (std::vector<std::string>{"Very weak (0.01)", "Weak= (0.10)", "Strong (0.90)"}));
    EXPECT_EQ(model.flowCalibrationFactors, (std::vector<std::pair<double, double>>{{0.6, 4.30}, {0.8, 3.1}}));
    ASSERT_EQ(model.clusterColors.size(), 1);
    // For a key that is absent, value() returns a default colour instead of failing, so the four
    // channels below are what proves that the key is "1-1-1". They all differ, which makes swapped
    // channels visible.
    const ClusterColor color = model.clusterColors.value(QStringLiteral("1-1-1"));
    EXPECT_EQ(color.red, 255);
    EXPECT_EQ(color.green, 12);
    EXPECT_EQ(color.blue, 7);
    EXPECT_EQ(color.alpha, 128);
}

TEST_F(CompleteDataset, RockAndFluidMaterials) {
    ASSERT_EQ(model.rockProperties.size(), 2u);
    // For a missing name at() throws, and GoogleTest reports the exception as a failure of this
    // test. The operator [] would add an empty rock instead and hide the real cause.
    const RockProperty& granite = model.rockProperties.at("Granite");
    EXPECT_EQ(granite.name, "Granite");
    EXPECT_EQ(granite.density, 2650);
    // Numbers are compared exactly throughout the fixture tests. That works because the values are
    // taken over as written, without a change of unit on the way; a conversion added to the reader
    // would show here as a factor.
    EXPECT_EQ(granite.youngsModulus, 5.0e10);
    EXPECT_EQ(granite.poissonsRatio, 0.25);
    EXPECT_EQ(granite.ucs, 180);
    EXPECT_EQ(granite.tensileStrength, 1.2e7);
    EXPECT_EQ(granite.damping, 0.2);
    EXPECT_EQ(granite.frictionAngle, 35);
    EXPECT_EQ(granite.flatJointFrictionAngle, 30);
    EXPECT_EQ(granite.biotsCoefficient, 0.8);
    EXPECT_EQ(granite.porosity, 2);
    EXPECT_EQ(granite.permeability, 1e-18);
    EXPECT_EQ(granite.thermalConductivity, 2.8);
    EXPECT_EQ(granite.specificHeat, 790);
    EXPECT_EQ(granite.thermalExpansionCoefficient, 8e-6);
    EXPECT_EQ(granite.fractureToughness, 1.5e6);
    EXPECT_TRUE(granite.anisotropyActive);
    EXPECT_EQ(granite.carterLeakOffCoefficient, 3e-6);
    EXPECT_EQ(granite.carterSpurtLossCoefficient, 4e-5);
    EXPECT_EQ(granite.youngsModulusStdDev, 1e9);
    EXPECT_EQ(granite.fractureToughnessStdDev, 1e5);
    EXPECT_EQ(granite.ucsStdDev, 9);
    EXPECT_EQ(granite.tensileStrengthStdDev, 1e6);
    // The spatial deviations have members of their own beside the plain ones, and the numbers
    // differ for each pair, such as 1e9 and 2e9 for the modulus, so a value stored in the wrong
    // member of the pair is caught.
    EXPECT_EQ(granite.youngsModulusSpatialStdDev, 2e9);
    EXPECT_EQ(granite.fractureToughnessSpatialStdDev, 2e5);
    EXPECT_EQ(granite.ucsSpatialStdDev, 4);
    EXPECT_EQ(granite.tensileStrengthSpatialStdDev, 5e5);
    EXPECT_EQ(granite.spatialVariabilityDistribution, QStringLiteral("Uniform"));
    EXPECT_EQ(granite.anisotropyDipAngle, 10);
    EXPECT_EQ(granite.anisotropyDipDirection, 120);
    EXPECT_EQ(granite.anisotropyTensileStrength, 6e6);
    EXPECT_EQ(granite.anisotropyYoungsModulus, 2.5e10);
    EXPECT_EQ(granite.permeabilityK1, DVect(1e-17, 30, 5));
    EXPECT_EQ(granite.permeabilityK2, DVect(0, 0, 0));  // no group: the record's start
    // A group that gives just the first component leaves the other two at 0, in contrast to K1,
    // where all three are set.
    EXPECT_EQ(granite.permeabilityK3, DVect(1e-19, 0, 0));
    // The older name of the modulus sets the same member; the rest keeps the record's start.
    const RockProperty& shale = model.rockProperties.at("Shale");
    EXPECT_EQ(shale.youngsModulus, 2e10);
    EXPECT_EQ(shale.damping, 0.1);
    // The lower-case "gauss" is the record's starting value and differs from the "Gauss" of the
    // distributions table. Because the comparison respects case, the test can tell an untouched
    // name from one that was read.
    EXPECT_EQ(shale.spatialVariabilityDistribution, QStringLiteral("gauss"));

    ASSERT_EQ(model.fluidProperties.size(), 2u);
    const FluidProperty& water = model.fluidProperties.at("Slickwater");
    EXPECT_EQ(water.density, 1020);
    EXPECT_EQ(water.viscosity, 0.002);
    EXPECT_EQ(water.bulkModulus, 2.2e9);
    EXPECT_EQ(water.conductivityFactor, 83.333);
    EXPECT_EQ(water.thermalConductivity, 0.6);
    EXPECT_EQ(water.specificHeat, 4180);
    EXPECT_EQ(water.thermalExpansionCoefficient, 2.1e-4);
    EXPECT_EQ(water.flowConsistencyIndex, 0.05);
    EXPECT_EQ(water.flowBehaviorIndex, 0.8);
    // The floor applies to the lower bound alone here: the upper bound keeps the 0.5 it has. A
    // lower bound of 0 in a file therefore does not come back as 0 from the model.
    EXPECT_EQ(water.lowerBoundViscosity, 1e-13);  // 0 raised to the floor of a metric model
    EXPECT_EQ(water.upperBoundViscosity, 0.5);
    EXPECT_EQ(water.inertialFactor, 3.5);
    EXPECT_FALSE(water.newtonian);
    EXPECT_EQ(water.viscosityStdDev, 0.0004);
    EXPECT_EQ(water.flowConsistencyIndexStdDev, 0.01);
    EXPECT_EQ(water.flowBehaviorIndexStdDev, 0.1);
    EXPECT_EQ(water.carterLeakOffCoefficient, 1e-5);
    EXPECT_EQ(water.carterSpurtLossCoefficient, 2e-4);
    // The second fluid is looked up by its own name, which shows that its values did not overwrite
    // those of "Slickwater" or the other way round.
    EXPECT_EQ(model.fluidProperties.at("Gel").viscosity, 0.1);
    EXPECT_TRUE(model.fluidProperties.at("Gel").newtonian);
}

TEST_F(CompleteDataset, SchedulesDesignsCurvesAndSequenceTemplates) {
    ASSERT_EQ(model.pumpingSchedules.size(), 1u);
    const PumpingSchedule& pumping = model.pumpingSchedules.at("Main pumping");
    EXPECT_EQ(pumping.name, QStringLiteral("Main pumping"));
    EXPECT_EQ(pumping.fluidType, QStringLiteral("Slickwater"));
    EXPECT_EQ(pumping.fluidTimeStepFactor, 0.5);
    // The count is asserted before the rows are indexed, since an index past the end is undefined
    // behaviour and could end the whole test program instead of failing one test.
    ASSERT_EQ(pumping.rows.size(), 2u);
    const InjectionRate& row = pumping.rows[0];
    EXPECT_EQ(row.startTime, 0);
    EXPECT_EQ(row.finishTime, 600);
    EXPECT_EQ(row.initialRate, 0.1);
    EXPECT_EQ(row.finalRate, 0.15);
    EXPECT_EQ(row.initialProppantConcentration, 0);
    EXPECT_EQ(row.finalProppantConcentration, 120);
    // The volume agrees with the row's rates and times: the mean of 0.1 and 0.15 is 0.125, and
    // 0.125 over 600 gives 75. Whoever changes a rate or a time of this row in the fixture should
    // keep the three consistent.
    EXPECT_EQ(row.fluidVolume, 75);
    EXPECT_EQ(row.fluidType, QStringLiteral("Slickwater"));
    EXPECT_EQ(row.proppantType, QStringLiteral("Sand"));
    EXPECT_EQ(row.proppantSize, QStringLiteral("40/70"));
    EXPECT_EQ(row.stageName, QStringLiteral("Stage 1"));
    // The second row begins at the 600 at which the first one ends, so the two rows follow each
    // other without a gap or an overlap.
    EXPECT_EQ(pumping.rows[1].startTime, 600);
    EXPECT_EQ(pumping.rows[1].finishTime, 900);

    // The name is asserted first because operator [] on a Qt map that can be changed inserts a
    // default design when the key is absent; the checks below would then report wrong values
    // instead of a missing design.
    ASSERT_TRUE(model.stageDesigns.contains(QStringLiteral("SD-A")));
    const StageDesign& sd = model.stageDesigns[QStringLiteral("SD-A")];
    EXPECT_EQ(sd.name, "SD-A");
    EXPECT_FALSE(sd.installVariableResolution);
    EXPECT_TRUE(sd.overrideWidth);
    EXPECT_EQ(sd.resolutionDomain.localResolution, 5);
    EXPECT_EQ(sd.resolutionDomain.length, 40);
    EXPECT_EQ(sd.resolutionDomain.thickness, 20);
    EXPECT_EQ(sd.resolutionDomain.width, 10);
    EXPECT_EQ(sd.resolutionDomain.dipDirection, 45);
    EXPECT_EQ(sd.resolutionDomain.seamType, ResolutionSpecification::ClosedVolume);
    EXPECT_EQ(sd.resolutionDipDirectionType, 1);
    EXPECT_FALSE(sd.createResolutionLayers);
    EXPECT_EQ(sd.resolutionLayerCount, 3);
    EXPECT_EQ(sd.firstLayerDimension, 2);
    EXPECT_EQ(sd.layerDimensionFactor, 1.5);
    EXPECT_EQ(sd.layerResolutionFactor, 1.2);
    EXPECT_EQ(sd.clusterCount, 4);
    // The link is by name: "CD-1" is the key of the cluster design checked next, and a spelling
    // that differs would leave the stage design without its partner.
    EXPECT_EQ(sd.clusterDesignName, "CD-1");
    EXPECT_EQ(sd.clusterSpacing, 15);

    ASSERT_EQ(model.clusterDesigns.size(), 1u);
    const ClusterDesign& cd = model.clusterDesigns.at("CD-1");
    // This design and the cluster of the borehole further down have the same kinds of items with
    // different numbers, for instance 6 perforations here and 8 there, so values that reach the
    // wrong record do not pass unnoticed.
    EXPECT_EQ(cd.cluster.shape, 1);
    EXPECT_EQ(cd.cluster.radius, 0.5);
    EXPECT_EQ(cd.cluster.perforationDiameter, 0.012);
    EXPECT_EQ(cd.cluster.perforationFactor, 0.7);
    EXPECT_TRUE(cd.cluster.pressureLossActive);
    EXPECT_EQ(cd.cluster.perforationCount, 6);
    EXPECT_EQ(cd.cluster.dischargeCoefficient, 0.8);
    EXPECT_EQ(cd.cluster.cylinderLength, 2);
    EXPECT_FALSE(cd.installJoint);
    EXPECT_EQ(cd.jointRadiusFactor, 1.5);
    EXPECT_EQ(cd.joint.description, "Strong (0.90)");
    EXPECT_EQ(cd.joint.tensileStrength, 1.5);
    EXPECT_EQ(cd.joint.friction, 30);
    EXPECT_EQ(cd.joint.cohesion, 2);
    EXPECT_EQ(cd.joint.normalStiffness, 10);
    EXPECT_EQ(cd.joint.shearStiffness, 5);
    EXPECT_EQ(cd.joint.dilationAngle, 3);
    EXPECT_EQ(cd.joint.zeroDilationSlip, 0.01);
    // An aperture given as a plain number becomes a distribution with that value, a spread of 0
    // and an empty name, and the empty name counts in the comparison.
    EXPECT_EQ(cd.joint.aperture, Distribution(0.0002, 0, QString()));
    // The five flags are joined in one check, so a failure does not tell which of them is false;
    // split the expression to find out.
    EXPECT_TRUE(cd.installPressureHistory && cd.installPressureDropHistory && cd.installFlowRateHistory &&
                cd.installFractureAreaHistory && cd.installVolumeHistory);

    ASSERT_EQ(model.conductivityCurves.size(), 1);
    // With an unknown name value() returns an empty vector, and the size asserted next then stops
    // the test before the curves are indexed.
    const QVector<ConductivityCurve> curves = model.conductivityCurves.value(QStringLiteral("Sand 40/70"));
    ASSERT_EQ(curves.size(), 2);
    EXPECT_EQ(curves[0].concentration, 0.49);
    // Each curve keeps its own list of points, two for the first and one for the second. Points
    // that ran on from one curve to the next would change these lists.
    EXPECT_EQ(curves[0].points, (QVector<QPair<double, double>>{{10, 3.5}, {40, 1.25}}));
    EXPECT_EQ(curves[1].concentration, 0.73);
    EXPECT_EQ(curves[1].points, (QVector<QPair<double, double>>{{20, 4}}));

    // The table's template and the page's sequence, by name.
    EXPECT_EQ(model.simSequenceTable.keys(), (QList<QString>{QStringLiteral("Sequence 1"), QStringLiteral("Template A")}));
    // This template and "Sequence 1" share one table, although one is read from the table and the
    // other from the page. The page's sequence is also held in simSequences, which a later test
    // checks.
    const SimSequence& a = model.simSequenceTable[QStringLiteral("Template A")];
    EXPECT_FALSE(a.resolutionGroupActive);
    EXPECT_EQ(a.fluidNodesSearchFactor, 0.3);
    EXPECT_EQ(a.relaxationGridFactor, 1.5);
    EXPECT_EQ(a.equilibrateTime, 2.5);
    EXPECT_TRUE(a.resetPressure);
    EXPECT_EQ(a.uniformPressure, 12.5);
    // Phase 3 is off while phase 2 is on, so the two flags cannot have been read from the same
    // item.
    EXPECT_FALSE(a.saveStatePhase3);
    EXPECT_TRUE(a.saveStatePhase2);
    ASSERT_EQ(a.phases.size(), 1);
    EXPECT_EQ(a.phases[0].pumpingSchedule, QStringLiteral("Main pumping"));
    EXPECT_EQ(a.phases[0].startTime, 10);
    EXPECT_EQ(a.phases[0].pumpingTime, 900);
    EXPECT_EQ(a.phases[0].fluidType, QStringLiteral("Gel"));
    EXPECT_EQ(a.phases[0].fluidTimeStepFactor, 1.0);
    EXPECT_TRUE(a.phases[0].addPluggingBalls);
    EXPECT_EQ(a.phases[0].pluggingBallCount, 4);
    // A phase without well stages is valid and leaves the list empty; the sequence page further
    // down covers a phase that has some.
    EXPECT_TRUE(a.phases[0].wellStages.isEmpty());
}

TEST_F(CompleteDataset, MainRockAndStress) {
    EXPECT_EQ(model.referencePoint, DVect(1000, 2000, -3000));
    EXPECT_EQ(model.azimuth, 15);
    EXPECT_EQ(model.modelType, ModelData::CubeModel);
    // Both names are plain text in the model, so names of classes other than the default ones are
    // kept as they stand in the file.
    EXPECT_EQ(model.mpiDomain, QStringLiteral("CustomDomain"));
    EXPECT_EQ(model.mpiDomainCommunicator, QStringLiteral("CustomCommunicator"));
    EXPECT_EQ(model.material, "Granite");
    EXPECT_EQ(model.springModel, QStringLiteral("Default Model"));
    EXPECT_EQ(model.length, 100);
    EXPECT_EQ(model.width, 40);
    EXPECT_EQ(model.height, 50);
    // The bottom and top stresses use different numbers, 11 to 13 and 1 to 3, so an exchange of
    // the two ends would be seen.
    EXPECT_EQ(model.stressBottom, DVect(11, 12, 13));
    EXPECT_EQ(model.stressTop, DVect(1, 2, 3));
    // (magnitude, dip direction, dip angle), whatever the order of the items.
    EXPECT_EQ(model.sigma1, DVect(30, 10, 80));
    // For example, sigma2 is 20 in size, dips towards 100 and has a dip angle of 5. The stress row
    // of the study uses the same three parts for sigma3, but in separate members.
    EXPECT_EQ(model.sigma2, DVect(20, 100, 5));
    EXPECT_EQ(model.sigma3, DVect(10, 190, 8));
    EXPECT_EQ(model.sigma1Gradient, 0.025);
    EXPECT_EQ(model.sigma2Gradient, 0.02);
    EXPECT_EQ(model.sigma3Gradient, 0.015);
}

TEST_F(CompleteDataset, JointSetsOfEveryKindInPageOrder) {
    // The order in the vector is part of what is tested: the casts below tie each index to one
    // class, so a reader that grouped the sets by kind would fail.
    ASSERT_EQ(model.jointSets.size(), 5u);
    const auto* stat = as<JointSetStat>(model.jointSets[0]);
    const auto* dfn = as<JointSetDFN>(model.jointSets[1]);
    const auto* fracman = as<JointSetFracman>(model.jointSets[2]);
    const auto* rect = as<JointSetRect>(model.jointSets[3]);
    const auto* dxf = as<JointSetDXF>(model.jointSets[4]);
    // The pointers are used without further checks after this line. A wrong kind must stop the
    // test here, since reading through a null pointer would bring the whole program down.
    ASSERT_TRUE(stat && dfn && fracman && rect && dxf);

    EXPECT_EQ(stat->description, "Weak= (0.10)");
    // The arguments are the value, its spread and the name of the distribution. The five
    // distributions of this set differ in all their numbers, so a value that lands in another
    // member is detected.
    EXPECT_EQ(stat->dipAngle, Distribution(75, 5, "Gauss"));
    EXPECT_EQ(stat->dipDirection, Distribution(120, 10, "Uniform"));
    EXPECT_EQ(stat->spacing, Distribution(4, 0.5, "Log-Normal"));
    EXPECT_EQ(stat->areaRatio, Distribution(0.3, 0.05, "Gauss"));
    EXPECT_EQ(stat->radius, Distribution(15, 2, "Gauss"));
    EXPECT_EQ(stat->referencePoint, DVect(-40, 3, -20));
    EXPECT_EQ(stat->number, 12);
    EXPECT_EQ(stat->tensileStrength, 0.5);
    EXPECT_EQ(stat->friction, 28);
    EXPECT_EQ(stat->cohesion, 1.1);
    EXPECT_EQ(stat->filename, QStringLiteral("joints.txt"));
    EXPECT_EQ(stat->dipRotation, 2);
    EXPECT_EQ(stat->dipDirectionRotation, 3);
    EXPECT_EQ(stat->translation, DVect(1, 2, 3));
    EXPECT_EQ(stat->normalStiffness, 20);
    EXPECT_EQ(stat->shearStiffness, 8);
    EXPECT_EQ(stat->dilationAngle, 2.5);
    EXPECT_EQ(stat->zeroDilationSlip, 0.002);
    EXPECT_TRUE(stat->usesGlobalCoordinate);  // it holds a single joint, whatever its item says
    EXPECT_TRUE(stat->crackInitialization);
    EXPECT_EQ(stat->label, QStringLiteral("Family 1"));
    EXPECT_EQ(stat->jointShape, JointSetStat::Rectangular);
    EXPECT_EQ(stat->width, 6);
    EXPECT_EQ(stat->length, 9);
    EXPECT_EQ(stat->gap, 0.05);
    EXPECT_TRUE(stat->impermeable);
    EXPECT_TRUE(stat->excludeFromSubLatticeCreation);
    EXPECT_TRUE(stat->fromWellTrajectoryBuild);
    // This number is referred to elsewhere: the first cluster of the borehole includes the joint
    // sets 7 and 12. Changing the id in the fixture means changing that list too.
    EXPECT_EQ(stat->itemId, 7);
    // A single joint is stored as a JointSetStat inside its set, although it stands for one joint.
    // Many of its members therefore keep their starting values, such as the shape and the number.
    ASSERT_EQ(stat->singleJoints.size(), 1u);
    const JointSetStat& single = stat->singleJoints[0];
    EXPECT_EQ(single.description, "User Defined");
    // Single joints give plain numbers where the set gives distributions, so the spread is 0 and
    // the distribution name is empty.
    EXPECT_EQ(single.radius, Distribution(5, 0, QString()));
    EXPECT_EQ(single.dipAngle, Distribution(45, 0, QString()));
    EXPECT_EQ(single.dipDirection, Distribution(270, 0, QString()));
    EXPECT_EQ(single.referencePoint, DVect(-45, 1, -22));
    EXPECT_EQ(single.tensileStrength, 0.7);
    EXPECT_EQ(single.friction, 31);
    EXPECT_EQ(single.cohesion, 1.3);
    EXPECT_EQ(single.label, QStringLiteral("Single"));
    EXPECT_EQ(single.gap, 0.01);
    // The set above has 12 joints of its own; the single joint keeps 1, so the number of the set
    // is not passed down to it.
    EXPECT_EQ(single.number, 1);
    EXPECT_EQ(single.jointShape, JointSetStat::Circular);  // not an item of a single joint
    EXPECT_TRUE(single.usesGlobalCoordinate);
    EXPECT_EQ(single.aperture, Distribution(0.0004, 0, QString()));
    // The set's aperture in force is its first single joint's.
    EXPECT_EQ(stat->getAperture(), Distribution(0.0004, 0, QString()));
    // The set's id 7 raised the counter; the single joint without one took the next.
    EXPECT_EQ(single.itemId, 8);

    EXPECT_EQ(dfn->description, "User Defined");
    EXPECT_EQ(dfn->referencePoint, DVect(-10, 0, 0));
    EXPECT_EQ(dfn->tensileStrength, 0.9);
    EXPECT_EQ(dfn->filename, QStringLiteral("network.dfn"));
    EXPECT_TRUE(dfn->usesGlobalCoordinate);  // the page has no item that changes it
    // The counter goes on across the sets: after 7 for the first set and 8 for its single joint,
    // this set gets 9 and the next one 10.
    EXPECT_EQ(dfn->itemId, 9);
    EXPECT_EQ(dfn->aperture, Distribution(0.0005, 0, QString()));
    EXPECT_EQ(dfn->label, QStringLiteral("XML"));
    ASSERT_EQ(dfn->triangles.size(), 1u);
    EXPECT_EQ(dfn->triangles[0].point1, DVect(1, 2, 3));
    EXPECT_EQ(dfn->triangles[0].point2, DVect(4, 5, 6));

    EXPECT_EQ(fracman->filename, QStringLiteral("sets.fab"));
    EXPECT_EQ(fracman->cohesion, 0.4);
    EXPECT_EQ(fracman->jointPropertyNames, (QStringList{QStringLiteral("Aperture"), QStringLiteral("Perm")}));
    EXPECT_TRUE(fracman->usesGlobalCoordinate);
    // This aperture has the name "gauss" where the other sets have an empty one. The two are not
    // equal, so replacing one by the other fails the test although the spread is 0 in both cases.
    EXPECT_EQ(fracman->aperture, Distribution(0.0001, 0, "gauss"));
    EXPECT_EQ(fracman->itemId, 10);
    ASSERT_EQ(fracman->fractures.size(), 1);
    // A fracture may have any number of corners the file gives, three here and four in the
    // rectangular set below. Their order is compared as well, since it defines the outline.
    EXPECT_EQ(fracman->fractures[0].vertices, (QVector<DVect>{DVect(2, 0, -1), DVect(3, 0, -1), DVect(3, 0, -2)}));
    EXPECT_EQ(fracman->fractures[0].aperture, 0.002);
    EXPECT_EQ(fracman->fractures[0].normalStiffness, 50);
    EXPECT_EQ(fracman->fractures[0].shearStiffness, 0);

    EXPECT_EQ(rect->friction, 33);
    // The id 12 leaves out 11, which would have followed the 10 of the previous set. The set after
    // this one gets 13, so the counter continues from the highest id and not from the number of
    // sets.
    EXPECT_EQ(rect->itemId, 12);
    EXPECT_EQ(rect->translationX, 5);
    EXPECT_FALSE(rect->usesGlobalCoordinate);  // the page has no item that changes it
    // The set and its fracture have separate apertures: the set stays at 0 while the fracture
    // below holds 0.001.
    EXPECT_EQ(rect->aperture, Distribution(0, 0, QString()));
    ASSERT_EQ(rect->fractures.size(), 1);
    EXPECT_EQ(rect->fractures[0].vertices, (QVector<DVect>{DVect(0, 0, 0), DVect(1, 0, 0), DVect(1, 1, 0), DVect(0, 1, 0)}));
    EXPECT_EQ(rect->fractures[0].aperture, 0.001);
    EXPECT_EQ(rect->fractures[0].normalStiffness, 40);
    EXPECT_EQ(rect->fractures[0].shearStiffness, 15);

    EXPECT_FALSE(dxf->usesGlobalCoordinate);
    EXPECT_EQ(dxf->filename, QStringLiteral("layers.dxf"));
    EXPECT_EQ(dxf->rotation, 30);
    EXPECT_EQ(dxf->translationX, 10);
    EXPECT_EQ(dxf->translationY, 20);
    EXPECT_EQ(dxf->translationZ, 30);
    EXPECT_EQ(dxf->aperture, Distribution(0.0006, 0, QString()));
    EXPECT_EQ(dxf->itemId, 13);
    // The faces are asserted before the second facet is read, for the same reason as the other
    // counts.
    ASSERT_EQ(dxf->faces.count(), 2);
    EXPECT_EQ(dxf->faces.facets[1].v2, DVect(-4, 0, -1));
    // The box lists the smallest and largest value axis by axis: x from -4 to 2, y from 0 to 3, z
    // from -1 to 5. The corner checked above, (-4, 0, -1), supplies all three smallest values, so
    // a box that left out the second facet would come out too small.
    EXPECT_EQ(dxf->faces.box, DCube(-4, 2, 0, 3, -1, 5));
    // The model remembers the last id given out, here that of the DXF set. A new set without an id
    // depends on this number being the highest in use, otherwise two sets could share one id.
    EXPECT_EQ(model.lastJointSetId, 13);
}

TEST_F(CompleteDataset, SeamsAndTheirResolutionDomain) {
    ASSERT_EQ(model.seams.size(), 2u);
    const Seam& seam = *model.seams[0];
    // A null result is wanted here: the first seam has to be a plain seam and not the derived DXF
    // kind. The second seam below is the opposite case.
    EXPECT_EQ(dynamic_cast<const SeamDXF*>(&seam), nullptr);
    EXPECT_EQ(seam.getOrigin(), DVect(-30, 4, -20));
    EXPECT_EQ(seam.getMaterial(), "Shale");
    EXPECT_EQ(seam.getDip(), 12);
    EXPECT_EQ(seam.getDipDirection(), 200);
    EXPECT_EQ(seam.getThickness(), 3);
    EXPECT_EQ(seam.getWidth(), 25);
    EXPECT_EQ(seam.getLength(), 35);
    // The call needs an int to pass, and the test compares the returned shape. The start value -1
    // merely keeps the variable defined.
    int shape = -1;
    EXPECT_EQ(seam.getShape(shape), Seam::Triangular);
    EXPECT_EQ(seam.getPoint1(), DVect(-1, -2, -3));
    EXPECT_EQ(seam.getPoint2(), DVect(-4, -5, -6));
    // The seam does not use the default resolution, so the 12.5 checked next is the one that goes
    // into its resolution domain further down.
    EXPECT_FALSE(seam.getUsesDefaultResolution());
    EXPECT_EQ(seam.getResolution(), 12.5);
    EXPECT_TRUE(seam.getUsesGlobalCoordinate());
    EXPECT_EQ(seam.getSpringModel(), QStringLiteral("Flat Joint Model"));
    EXPECT_EQ(seam.getContactPoints(), 4);
    EXPECT_EQ(seam.getDiskRadiusMultiplier(), 0.6);
    EXPECT_TRUE(seam.getPressureActive());
    EXPECT_EQ(seam.getPressureType(), 5);
    EXPECT_EQ(seam.getConstantPressure(), 7.5);
    EXPECT_TRUE(seam.getApplyPressureGradient());
    EXPECT_EQ(seam.getPressureGradient(), 0.01);
    EXPECT_EQ(seam.getGradientElevation(), -100);
    EXPECT_TRUE(seam.getCarterLeakoffActive());
    EXPECT_EQ(seam.getSeamType(), Seam::ClosedVolume);
    EXPECT_EQ(seam.getExcavationState(), 1);
    EXPECT_TRUE(seam.getStressActive());
    EXPECT_EQ(seam.getSigma1(), DVect(25, 15, 85));
    EXPECT_EQ(seam.getSigma2(), DVect(18, 0, 0));
    EXPECT_EQ(seam.getSigma3(), DVect(9, 180, 0));
    // Two gradients are given and the third stays 0, while the three principal stresses above each
    // have a size of their own.
    EXPECT_EQ(seam.getGradients(), DVect(0.03, 0.02, 0));

    const auto* dxf = dynamic_cast<const SeamDXF*>(model.seams[1]);
    // The pointer is asserted because everything after it is specific to the DXF seam or read
    // through the same pointer.
    ASSERT_NE(dxf, nullptr);
    EXPECT_EQ(dxf->getMaterial(), "Granite");
    EXPECT_EQ(dxf->getSeamType(), Seam::DxfSurface);
    EXPECT_TRUE(dxf->getUsesGlobalCoordinate());
    EXPECT_EQ(dxf->fileName, QStringLiteral("seam.dxf"));
    EXPECT_EQ(dxf->rotation, 45);
    EXPECT_EQ(dxf->translation, DVect(1.5, 2.5, 3.5));
    ASSERT_EQ(dxf->surface.count(), 1);
    // One facet is enough to define a box, here 1 to 2 in x and in y, and 0 to 1 in z.
    EXPECT_EQ(dxf->surface.box, DCube(1, 2, 1, 2, 0, 1));

    // The seam's domain first, then the page's two.
    ASSERT_EQ(model.resolutionSpecifications.size(), 3u);
    // The first domain repeats the seam read above: its origin, dip, dip direction, thickness,
    // length, width, corner points and resolution are the numbers of that seam. A change to the
    // seam in the fixture has to be made in both groups of expectations. The DXF seam adds no
    // domain, which is why the count is 3 and not 4.
    const ResolutionSpecification& s = model.resolutionSpecifications[0];
    // The record stores the coordinates one by one. They are put together into a vector just for
    // the comparison, so that a failure prints the whole point.
    EXPECT_EQ(DVect(s.originEast, s.originNorth, s.originUp), DVect(-30, 4, -20));
    EXPECT_EQ(s.dip, 12);
    EXPECT_EQ(s.dipDirection, 200);
    EXPECT_EQ(s.thickness, 3);
    EXPECT_EQ(s.shape, ResolutionSpecification::Triangular);
    EXPECT_EQ(s.length, 35);
    EXPECT_EQ(s.width, 25);
    EXPECT_EQ(s.seamType, 1);
    EXPECT_EQ(DVect(s.point1X, s.point1Y, s.point1Z), DVect(-1, -2, -3));
    EXPECT_EQ(DVect(s.point2X, s.point2Y, s.point2Z), DVect(-4, -5, -6));
    EXPECT_EQ(s.localResolution, 12.5);
    EXPECT_TRUE(s.usesGlobalCoordinate);
    // The flag goes with the spring model of the seam, "Flat Joint Model", and the multiplier 0.6
    // and the 4 contact points are the seam's own too.
    EXPECT_TRUE(s.usesFlatJointModel);
    EXPECT_EQ(s.flatJointRadiusMultiplier, 0.6);
    EXPECT_EQ(s.flatJointContactPoints, 4);
    // The domain made from a seam stays without a name, unlike an unnamed domain of the page,
    // which the next test shows to be called "3".
    EXPECT_TRUE(s.name.isEmpty());
}

TEST_F(CompleteDataset, ResolutionAndDepletionDomains) {
    // Index 1 is the first domain of the page, because the domain of the seam takes index 0.
    // Another seam with a resolution of its own would shift these indices.
    const ResolutionSpecification& a = model.resolutionSpecifications[1];
    EXPECT_EQ(DVect(a.originEast, a.originNorth, a.originUp), DVect(-50, 5, -25));
    EXPECT_EQ(a.dip, 60);
    EXPECT_EQ(a.dipDirection, 90);
    EXPECT_EQ(a.thickness, 8);
    EXPECT_EQ(a.shape, ResolutionSpecification::Cylinder);
    EXPECT_EQ(a.length, 30);
    EXPECT_EQ(a.width, 12);
    EXPECT_EQ(a.seamType, 1);
    EXPECT_EQ(DVect(a.point1X, a.point1Y, a.point1Z), DVect(1, 2, 3));
    EXPECT_EQ(DVect(a.point2X, a.point2Y, a.point2Z), DVect(4, 5, 6));
    EXPECT_EQ(a.localResolution, 2.5);
    EXPECT_TRUE(a.usesGlobalCoordinate);
    EXPECT_FALSE(a.usesFlatJointModel);
    // The multiplier and the contact points are kept although the flat joint model is off for this
    // domain, so switching it on later finds the values of the file.
    EXPECT_EQ(a.flatJointRadiusMultiplier, 0.7);
    EXPECT_EQ(a.flatJointContactPoints, 5);
    EXPECT_EQ(a.name, QStringLiteral("Zone A"));
    EXPECT_TRUE(a.fromWellTrajectory);
    // Unnamed: named after its position among all domains, the seam's included.
    EXPECT_EQ(model.resolutionSpecifications[2].name, QStringLiteral("3"));
    EXPECT_EQ(model.resolutionSpecifications[2].localResolution, 10);

    // Depletion domains are kept in a vector of their own and do not count towards the three
    // resolution domains.
    ASSERT_EQ(model.depletionSpecifications.size(), 1u);
    const DepletionSpecification& d = model.depletionSpecifications[0];
    EXPECT_EQ(DVect(d.originEast, d.originNorth, d.originUp), DVect(-60, 7, -40));
    EXPECT_TRUE(d.usesGlobalCoordinate);
    EXPECT_EQ(d.name, QStringLiteral("Old well"));
    EXPECT_EQ(d.height, 15);
    EXPECT_EQ(d.radius1, 20);
    EXPECT_EQ(d.radius2, 35);
    EXPECT_EQ(d.pressureDrop, 4.5);
    EXPECT_EQ(d.layerName, QStringLiteral("Seam A"));
}

TEST_F(CompleteDataset, FluidsProppantAndFileInformation) {
    const FluidSettings& f = model.fluidSettings;
    // The fluid is referred to by its name, which is a key of the fluid table read earlier; the
    // base and the high-viscosity fluid both name "Gel".
    EXPECT_EQ(f.fluidType, QStringLiteral("Slickwater"));
    EXPECT_EQ(f.baseFluidType, QStringLiteral("Gel"));
    EXPECT_EQ(f.highViscosityFluidType, QStringLiteral("Gel"));
    EXPECT_EQ(f.fluidResolution, 0.6);
    EXPECT_EQ(f.fluidCavitationPressure, 500000);
    EXPECT_EQ(f.uniformPressure, 2.5);
    EXPECT_EQ(f.boundaryPressureActive, (std::array<bool, 6>{true, false, true, false, true, true}));
    // The pressures are stored for all six sides, also for the second and the fourth, which are
    // switched off above. Their 2.5 and 4.5 must not be dropped or moved up, or the sides behind
    // them would get the wrong pressure.
    EXPECT_EQ(f.boundaryPressure, (std::array<double, 6>{1.5, 2.5, 3.5, 4.5, 5.5, 6.5}));
    EXPECT_TRUE(f.applyPressureGradient);
    EXPECT_EQ(f.gradientPressure, 0.0098);
    EXPECT_EQ(f.pressureGradientElevation, -250);
    EXPECT_EQ(f.resetPressureType, 5);

    const ProppantSettings& p = model.proppantSettings;
    EXPECT_EQ(p.particleDiameter, 0.3);
    EXPECT_EQ(p.particleDensity, 2650);
    EXPECT_EQ(p.maxNoLoadPackingFraction, 0.6);
    EXPECT_EQ(p.packedProppantModulus, 150);
    EXPECT_EQ(p.screenOutRatio, 0.85);
    EXPECT_EQ(p.proppantViscosityEffect, 2);
    // This name selects the conductivity curves that the schedules test finds under the same key.
    EXPECT_EQ(p.conductivityTableName, QStringLiteral("Sand 40/70"));
    EXPECT_EQ(p.permeabilityCalculationMethod, 1);
    // The pairs stay in the order of the file: 5 comes before 2, so the reader does not sort them.
    // Code that needs rising values has to see to that itself.
    EXPECT_EQ(p.conductivityVsStress, (QVector<QPair<double, double>>{{5, 10}, {2, 30}}));
    EXPECT_EQ(p.settlingVelocityVsConcentration, (QVector<QPair<double, double>>{{0.01, 0.2}}));

    // The ampersand and the angle brackets come back as plain characters, so the text has been
    // unescaped once and no part of it was taken for markup.
    EXPECT_EQ(model.userNotes, QStringLiteral("Notes & remarks <kept>"));
    EXPECT_EQ(model.fileInformation, QStringLiteral("Complete test dataset"));
}

TEST_F(CompleteDataset, BoreholesSegmentsAndClusters) {
    ASSERT_EQ(model.boreholes.size(), 1u);
    const ZvBorehole& b = model.boreholes[0];
    EXPECT_EQ(b.radius, 0.1);
    EXPECT_EQ(b.pressure, 2.5);
    EXPECT_EQ(b.injectionRate, 0.08);
    EXPECT_TRUE(b.usesGlobalCoordinate);
    EXPECT_EQ(b.name, QStringLiteral("Well A"));
    // The borehole has a list of rates of its own beside its single rate of 0.08, and both are
    // kept.
    ASSERT_EQ(b.injectionRates.size(), 1u);
    EXPECT_EQ(b.injectionRates[0].finishTime, 300);
    EXPECT_EQ(b.injectionRates[0].finalRate, 0.1);
    EXPECT_EQ(b.injectionRates[0].fluidType, QStringLiteral("Gel"));

    // The hint of "segments" is no segment.
    ASSERT_EQ(b.segments.size(), 1u);
    const Segment& s = b.segments[0];
    // The segment starts at x = -10 and ends at x = -90, while the first cluster lies between the
    // two ends at x = -50 and the distance of 40 that it gives from the start matches that in x.
    EXPECT_EQ(DVect(s.startEast, s.startNorth, s.startUp), DVect(-10, 0, -20));
    EXPECT_EQ(DVect(s.endEast, s.endNorth, s.endUp), DVect(-90, 1, -21));
    EXPECT_EQ(s.type, Segment::PerforationTunnels);
    EXPECT_EQ(s.tunnelsPerLength, 4);
    EXPECT_EQ(s.tunnelLength, 0.5);
    EXPECT_EQ(s.tunnelRadius, 0.02);
    EXPECT_EQ(s.tunnelPhasing, 60);
    EXPECT_EQ(s.tunnelInitialOrientation, 30);
    EXPECT_EQ(s.stageName, QStringLiteral("Stage 1"));
    EXPECT_EQ(s.openHoleTopRadius, 0.11);
    EXPECT_EQ(s.openHoleBottomRadius, 0.12);
    EXPECT_EQ(s.tunnelsPerPlane, 3);
    // The vorstal and liner items are on and hold numbers that differ from one another, so the
    // long run of similar radii and thicknesses below can tell a mixed-up pair of members.
    EXPECT_TRUE(s.vorstalActive);
    EXPECT_EQ(s.vorstalCentralTunnelDistance, 0.3);
    EXPECT_EQ(s.vorstalInclinedTunnelRadius, 0.04);
    EXPECT_TRUE(s.vorstalRemoveMaterial);
    EXPECT_EQ(s.tunnelTipRadius, 0.01);
    EXPECT_EQ(s.vorstalAngle, 20);
    EXPECT_TRUE(s.linerInstallInterface);
    EXPECT_EQ(s.linerInterfaceAperture, 0.0001);
    EXPECT_EQ(s.linerThickness, 0.01);
    EXPECT_EQ(s.linerResolution, 2);
    EXPECT_EQ(s.linerCementThickness, 0.03);
    EXPECT_TRUE(s.linerInstallCement);
    EXPECT_EQ(s.measuredDepth, 3100);

    // Two clusters are needed to cover both ways in which a cluster gets its stage: from the
    // segment, as for the first one, or from its own item.
    ASSERT_EQ(s.clusters.size(), 2u);
    const Cluster& c = s.clusters[0];
    EXPECT_EQ(DVect(c.originEast, c.originNorth, c.originUp), DVect(-50, 0.5, -20.5));
    EXPECT_EQ(c.radius, 0.75);
    EXPECT_EQ(c.distanceFromSegmentStart, 40);
    EXPECT_EQ(c.initializationType, Cluster::ByInjectionRate);
    // The two rows hold the same 0.05 at 0 and at 1000000, which describes a constant value over
    // that whole span and fits the start by injection rate above.
    EXPECT_EQ(c.cyclicTable, (QVector<QPair<double, double>>{{0, 0.05}, {1000000, 0.05}}));
    EXPECT_EQ(c.perforationDiameter, 0.015);
    EXPECT_EQ(c.perforationFactor, 0.9);
    EXPECT_TRUE(c.pressureLossActive);
    EXPECT_EQ(c.perforationCount, 8);
    EXPECT_EQ(c.dischargeCoefficient, 0.7);
    EXPECT_EQ(c.shape, Cluster::Cylindrical);
    EXPECT_EQ(c.cylinderLength, 1.5);
    EXPECT_TRUE(c.selectFluidNodes);
    // The numbers are ids of joint sets, here those of the statistical and the rectangular set. A
    // set of numbers has no order, so the order in the file does not matter.
    EXPECT_EQ(c.jointSetIncludeList, (QSet<int>{7, 12}));
    EXPECT_EQ(c.stageName, QStringLiteral("Stage 1"));  // the segment's, with the note
    const Cluster& second = s.clusters[1];
    EXPECT_EQ(second.stageName, QStringLiteral("Stage 2"));
    EXPECT_EQ(second.perforationCount, 12);
    // As with the proppant tables, the rows are not sorted: the row for 10 stays before the row
    // for 0.
    EXPECT_EQ(second.cyclicTable, (QVector<QPair<double, double>>{{10, 2}, {0, 1}}));
}

TEST_F(CompleteDataset, WellTrajectoriesAndHistories) {
    ASSERT_EQ(model.wellGeometries.size(), 1u);
    // The wells of this page are a separate record from the boreholes: "Well T" is found here and
    // "Well A" there.
    const WellGeometry& w = model.wellGeometries.at("Well T");
    EXPECT_EQ(w.radius, 0.09);
    EXPECT_TRUE(w.usesGlobalCoordinate);
    EXPECT_TRUE(w.built);
    EXPECT_EQ(w.locationEast, 500);
    EXPECT_EQ(w.locationNorth, 600);
    EXPECT_EQ(w.locationTop, 10);
    ASSERT_EQ(w.segments.size(), 2u);
    // The second station is checked because its values are not zero and differ from each other, so
    // that depth, angles and offsets cannot be exchanged unseen.
    const TvdMdSegment& station = w.segments[1];
    EXPECT_EQ(station.measuredDepth, 3000);
    EXPECT_EQ(station.trueVerticalDepth, 2900);
    EXPECT_EQ(station.azimuth, 45);
    EXPECT_EQ(station.inclination, 88);
    EXPECT_EQ(station.northing, 120);
    EXPECT_EQ(station.easting, 130);
    ASSERT_EQ(w.stages.size(), 2);
    EXPECT_EQ(w.stages[0].stageName, QStringLiteral("S1"));
    EXPECT_EQ(w.stages[0].stageDesignName, QStringLiteral("SD-A"));
    // The stages keep the order of the file, 2950 before 2800, and are not sorted by depth.
    EXPECT_EQ(w.stages[0].measuredDepth, 2950);
    // Without a stage name the stage takes its design's.
    EXPECT_EQ(w.stages[1].stageName, QStringLiteral("SD-W"));
    EXPECT_EQ(w.stages[1].measuredDepth, 2800);
    // The table's design stays as the table has it; the new one comes from the stage.
    EXPECT_EQ(model.stageDesigns[QStringLiteral("SD-A")].clusterCount, 4);
    // The operator [] would create an empty design if the stage had not added one; the checks that
    // follow then fail on its default values.
    const StageDesign& sdw = model.stageDesigns[QStringLiteral("SD-W")];
    EXPECT_EQ(sdw.resolutionDomain.localResolution, 4);
    EXPECT_EQ(sdw.resolutionDomain.length, 33);
    EXPECT_EQ(sdw.resolutionLayerCount, 2);
    EXPECT_EQ(sdw.clusterCount, 3);
    EXPECT_EQ(sdw.clusterDesignName, "CD-1");
    EXPECT_EQ(sdw.clusterSpacing, 12);

    ASSERT_EQ(model.histories.size(), 2u);
    const History& h = model.histories[0];
    EXPECT_EQ(h.name, QStringLiteral("Pressure at cluster"));
    EXPECT_EQ(h.type, History::ClusterPressure);
    // The point is the origin of the first cluster, and the index "1-1-1" and the stage "Stage 1"
    // belong to the same cluster. The history keeps its own copy of these, so a cluster that moves
    // in the fixture needs its history moved as well.
    EXPECT_EQ(h.referencePoint, DVect(-50, 0.5, -20.5));
    EXPECT_EQ(h.clusterIndex, QStringLiteral("1-1-1"));
    EXPECT_EQ(h.stageName, QStringLiteral("Stage 1"));
    EXPECT_EQ(h.stimulatedAreaType, 2);
    EXPECT_TRUE(h.accumulateByLayer);
    EXPECT_EQ(h.stimulatedAreaLayer, 1);
    EXPECT_TRUE(h.includePreExistingJoints);
    EXPECT_FALSE(h.macrocrackAreaMethod);
    EXPECT_TRUE(h.fromWellTrajectory);
    // Type names are compared without regard to case.
    EXPECT_EQ(model.histories[1].type, History::FluidPressure);
    // The value -1 stands where the first history has layer 1, so it can be told apart from a real
    // layer number of 0 or more.
    EXPECT_EQ(model.histories[1].stimulatedAreaLayer, -1);
}

TEST_F(CompleteDataset, SimulationSequencePage) {
    // The page fills this list, while the template of the table is found in simSequenceTable
    // alone. A list of 2 would mean that templates are mixed in with the sequences to be run.
    ASSERT_EQ(model.simSequences.size(), 1);
    const SimSequence& s = model.simSequences[0];
    EXPECT_EQ(s.description, QStringLiteral("Sequence 1"));
    EXPECT_FALSE(s.resolutionGroupActive);
    EXPECT_TRUE(s.relaxationGridFactorActive);
    EXPECT_EQ(s.relaxationGridFactor, 2);
    EXPECT_EQ(s.fluidNodesSearchFactor, 0.4);
    EXPECT_FALSE(s.incrementCrackCounter);
    // Each of the four phases has the same three save flags: the first two are off and the one for
    // the results file is on. They are independent, so the third stays on although saving the
    // state is off for the phase.
    EXPECT_FALSE(s.saveStatePhase1);
    EXPECT_FALSE(s.saveStateProjectNamePhase1);
    EXPECT_TRUE(s.saveStateResultsFilePhase1);
    ASSERT_EQ(s.resolutionSpecifications.size(), 1u);
    EXPECT_EQ(s.resolutionSpecifications[0].localResolution, 7.5);
    EXPECT_EQ(s.resolutionSpecifications[0].name, QStringLiteral("Near well"));
    EXPECT_FALSE(s.equilibrateActive);
    EXPECT_TRUE(s.elasticModePhase2);
    // The time is kept although equilibration is switched off above. Phase 4 has the same pair
    // with a time of 4, so the two phases cannot share one member.
    EXPECT_EQ(s.equilibrateTime, 3);
    EXPECT_TRUE(s.resetNodeDisplacement);
    EXPECT_FALSE(s.saveStatePhase2);
    EXPECT_FALSE(s.saveStateProjectNamePhase2);
    EXPECT_TRUE(s.saveStateResultsFilePhase2);
    EXPECT_TRUE(s.resetSubGridPhase2);
    EXPECT_TRUE(s.resetSubGrid);
    EXPECT_FALSE(s.saveStatePhase3);
    EXPECT_FALSE(s.saveStateProjectNamePhase3);
    EXPECT_TRUE(s.saveStateResultsFilePhase3);
    EXPECT_FALSE(s.equilibrateActivePhase4);
    EXPECT_TRUE(s.elasticModePhase4);
    EXPECT_EQ(s.equilibrateTimePhase4, 4);
    EXPECT_TRUE(s.resetNodeDisplacementPhase4);
    EXPECT_TRUE(s.resetSubGridPhase4);
    EXPECT_TRUE(s.resetPressure);
    EXPECT_EQ(s.uniformPressure, 15);
    EXPECT_FALSE(s.saveStatePhase4);
    EXPECT_FALSE(s.saveStateProjectNamePhase4);
    EXPECT_TRUE(s.saveStateResultsFilePhase4);
    EXPECT_FALSE(s.allowApertureChange);
    ASSERT_EQ(s.phases.size(), 1);
    const InjectionSequence& p = s.phases[0];
    EXPECT_EQ(p.pumpingSchedule, QStringLiteral("Main pumping"));
    EXPECT_EQ(p.startTime, 5);
    EXPECT_EQ(p.pumpingTime, 600);
    // The empty fluid of the phase takes the sequence's.
    EXPECT_EQ(p.fluidType, QStringLiteral("Gel"));
    // The factor of the phase is its own: 0.8 here and 1.0 in the template, where the schedule
    // "Main pumping" has 0.5.
    EXPECT_EQ(p.fluidTimeStepFactor, 0.8);
    EXPECT_TRUE(p.toughnessDominatedRegime);
    EXPECT_TRUE(p.approximatePressureGradient);
    // The second pair keeps the well of the first.
    EXPECT_EQ(p.wellStages, (QVector<QPair<QString, QString>>{{QStringLiteral("Well T"), QStringLiteral("S1")},
                                                              {QStringLiteral("Well T"), QStringLiteral("S2")}}));
}

TEST_F(CompleteDataset, SolutionPage) {
    EXPECT_EQ(model.modelResolution, 10);
    // The seed is 0 here. In broken_number.xml the same item holds a text that is not a whole
    // number, and a later test expects the load to fail because of it.
    EXPECT_EQ(model.seedValue, 0);
    EXPECT_EQ(model.gridEdge, 2.5);
    EXPECT_TRUE(model.fluidFlowOption);
    EXPECT_TRUE(model.matrixFlowOption);
    EXPECT_TRUE(model.carterLeakOffOption);
    EXPECT_EQ(model.fluidInitConvergenceFactor, 0.5);
    EXPECT_FALSE(model.allowApertureChange);
    EXPECT_EQ(model.applyApertureCap, 2);
    // The mode, the fixed cap and the factor of the cluster average are separate items, and all
    // are kept whichever mode is chosen.
    EXPECT_EQ(model.fixedApertureCap, 0.004);
    EXPECT_EQ(model.clusterAverageCapFactor, 1.5);
    EXPECT_EQ(model.clusterAverageUpdateInterval, 20);
    EXPECT_EQ(model.pressureDropUpdateInterval, 30);  // written "30.0"
    EXPECT_EQ(model.apertureCapEffect, 1);
    EXPECT_EQ(model.calibrationVelocity, 0.05);
    EXPECT_EQ(model.calibrationConfinementPressure, 2e6);
    EXPECT_TRUE(model.calibrationMode);
    EXPECT_TRUE(model.calibrationBendingTest);
    EXPECT_EQ(model.calibrationAreaResolutionFactor, 2);
    EXPECT_FALSE(model.spin);
    EXPECT_FALSE(model.useVoronoi);
    EXPECT_TRUE(model.preserveInnerClusterSprings);
    EXPECT_FALSE(model.calibrationSymmetry);
    EXPECT_EQ(model.initialInjectedFluidTemperature, 20);
    EXPECT_EQ(model.initialRockTemperature, 80);
    EXPECT_TRUE(model.thermalActive);
    EXPECT_EQ(model.fluidTimeStepUpdateInterval, 5);
    EXPECT_EQ(model.fluidTimeStepFactor, 0.7);
    EXPECT_EQ(model.simplifiedMaximumTimeStep, 2);
    EXPECT_EQ(model.simplifiedRelaxationFactor, 0.9);
    EXPECT_EQ(model.simplifiedMaximumUnbalancedVolume, 0.1);
    EXPECT_EQ(model.simplifiedMaximumMechanicalSteps, 8);
    EXPECT_EQ(model.simplifiedFluidVelocityFactor, 1.2);
    EXPECT_EQ(model.simplifiedReferenceYoungsModulus, 3e10);
    // The flag is off although a reference modulus of 3e10 is given just before it; the two are
    // stored independently.
    EXPECT_FALSE(model.simplifiedUsesSmallestYoungsModulus);
    EXPECT_EQ(model.simplifiedPressureDropRelaxationFactor, 0.002);
    EXPECT_TRUE(model.jiModeActive);
    EXPECT_EQ(model.jiModeTolerance, 0.01);
    EXPECT_TRUE(model.acousticEmissionActive);
    EXPECT_EQ(model.shearVolumeThreshold, 0.3);
    EXPECT_EQ(model.removeTopValues, 3);
    EXPECT_TRUE(model.rollerFarFieldBoundary);
    EXPECT_EQ(model.stimulatedAreaConductivityThreshold, 1e-12);
    EXPECT_TRUE(model.stimulatedAreaUseApertureCap);
    EXPECT_EQ(model.stimulatedAreaApertureCap, 0.002);
    // The model is metric, which goes with the viscosity floor of 1e-13 that the fluid test
    // expects.
    EXPECT_FALSE(model.useFieldUnits);
    EXPECT_TRUE(model.flatJointModelActive);
    EXPECT_EQ(model.flatJointContactPoints, 6);
    EXPECT_EQ(model.flatJointRadiusMultiplier, 0.4);
    EXPECT_EQ(model.looseNodeCriterion, 2);
    EXPECT_FALSE(model.deleteInitialLooseNodes);
    EXPECT_EQ(model.looseNodeApertureLimit, 0.5);
    EXPECT_EQ(model.springFailureLatencyRadiusMultiplier, 3);
    EXPECT_EQ(model.springFailureLatencyTimeStepMultiplier, 4);
    EXPECT_EQ(model.gravity, 9.5);
    EXPECT_FALSE(model.substepActive);
    // The sub-step values are stored although sub-steps are off, so a study that turns them on
    // uses the numbers of the file.
    EXPECT_EQ(model.substepMaxValue, 20);
    EXPECT_EQ(model.substepFactor, 1.5);
    EXPECT_TRUE(model.subgridActive);
    EXPECT_EQ(model.subgridResolution, 5);
    EXPECT_FALSE(model.subgridAddDxfSeamsWithNeighborInfo);
    EXPECT_EQ(model.interpolationGridFactor, 3);
    EXPECT_EQ(model.accumulatorConfig.mode, kavoro::Accumulator::Config::Integer);
    // The seven limits have to keep their places, and each failing one prints its index. The last
    // two, 1e15 and 1e16, are whole numbers that a double holds exactly.
    const double limits[] = {500, 600, 700, 800, 900, 1e15, 1e16};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(model.accumulatorConfig.limits[i], limits[i]) << i;
    // No axis is given as a single value: each is stretched to contain 0.
    EXPECT_EQ(model.subgridExtent, DCube(-50, 0, -10, 10, -30, 0));
}

TEST_F(CompleteDataset, BatchStepWithItsLatticeChangesAndOutput) {
    // The directory and the base name belong to the batch simulation and not to a single step. The
    // study shows the same directory as its working directory, which the last fixture test checks.
    EXPECT_EQ(batch.savedFilesDirectory, QStringLiteral("/data/runs"));
    EXPECT_EQ(batch.savedFilesBaseName, QStringLiteral("case"));
    ASSERT_EQ(batch.items.size(), 1u);
    const BatchSimulationData& b = batch.items[0];
    EXPECT_EQ(b.simulationTime, 120);
    EXPECT_EQ(b.description, QStringLiteral("Pump stage 1"));
    EXPECT_FALSE(b.mechanicalFlag);
    // One flag is off and the rest are on, so a reader that set them all from one item would fail
    // either here or on the line before. A failure of this joint check does not say which flag is
    // wrong.
    EXPECT_TRUE(b.elasticFlag && b.fluidFlag && b.simplifiedToughnessDominatedRegimeFlag &&
                b.simplifiedToughnessDominatedRegimeApproximatePressureGradient && b.thermalFlag && b.saveState &&
                b.saveStateUsingProjectName && b.saveStateResultsFile);
    EXPECT_EQ(b.traceInterval, 50);
    EXPECT_EQ(b.status, QStringLiteral("done"));
    EXPECT_EQ(b.startTime, QStringLiteral("08:00"));
    EXPECT_EQ(b.endTime, QStringLiteral("09:30"));

    // The changes to the lattice are part of the step and are checked in long groups. Where a flag
    // stands alone with a false value, such as importOnlyConnectedMicrocracks, it shows that the
    // reader does not simply switch everything on.
    const ResetLattice& r = b.resetLattice;
    EXPECT_TRUE(r.resetNodeDisplacement && r.resetSubGrid && r.incrementCrackCounter && r.storeSpringForces &&
                r.removeCoreOpenHole && r.removeCorePerforatedTunnel && r.removeCoreBoreholes &&
                r.installLinerOnBoreholes && r.installCementOnBoreholes && r.toggleMicroseismicity);
    EXPECT_EQ(r.linerMaterial, QStringLiteral("Granite"));
    EXPECT_EQ(r.linerCementMaterial, QStringLiteral("Shale"));
    EXPECT_TRUE(r.allowApertureChange);  // its own item, not the model's "no"
    EXPECT_TRUE(r.resetPressure);
    EXPECT_EQ(r.resetPressureType, 6);
    EXPECT_EQ(r.jointLabels, QStringLiteral("Family 1"));
    // The pressures of the step are separate from those of the model: 3.5 here, 2.5 in the fluid
    // settings and 15 in the sequence.
    EXPECT_EQ(r.uniformPressureValue, 3.5);
    EXPECT_EQ(r.pressureGradientElevation, -150);
    EXPECT_TRUE(r.applyPressureGradient);
    EXPECT_EQ(r.gradientPressure, 0.011);
    EXPECT_TRUE(r.addClusterPluggingBalls && r.removeDiversionBalls && r.applyProppantFinesToClusters &&
                r.reinstallStrengthOnSlippingJoints);
    EXPECT_EQ(r.clusterPluggingBallsNumber, 9);
    EXPECT_EQ(r.finesVolume, 0.25);
    // The three flags say whether the factors below are in use. The numbers are different for all
    // three, so a swapped pair of members would be noticed.
    EXPECT_TRUE(r.fluidTimeStepFactorActive && r.fluidMaxTimestepActive && r.simplifiedPressureDropRelaxFactorActive);
    EXPECT_EQ(r.fluidMaxTimestep, 0.5);
    EXPECT_EQ(r.fluidTimeStepFactor, 0.25);
    EXPECT_EQ(r.simplifiedPressureDropRelaxFactor, 0.003);
    EXPECT_TRUE(r.resolutionGroupActive);
    EXPECT_EQ(r.fluidNodesSearchFactor, 0.2);
    EXPECT_EQ(r.relaxationGridFactor, 3);
    EXPECT_TRUE(r.relaxationGridFactorActive && r.activateFluidFlowLogic && r.simplifiedRelaxFactorActive &&
                r.resetSimulationTimeOn);
    EXPECT_EQ(r.simplifiedRelaxFactor, 0.6);
    EXPECT_EQ(r.resetSimulationTimeTo, 30);
    EXPECT_TRUE(r.applyProppantConcentration);
    EXPECT_EQ(r.volumeFactorOrPropConc, 1);
    EXPECT_EQ(r.jointVolumeFraction, 0.15);
    EXPECT_EQ(r.jointProppantConcentration, 2.5);
    EXPECT_TRUE(r.switchFluidType);
    EXPECT_EQ(r.newFluidType, QStringLiteral("Gel"));
    EXPECT_TRUE(r.importInitialState);
    EXPECT_EQ(r.importInitialStateFileName, QStringLiteral("state.sav"));
    EXPECT_TRUE(r.importApertureOrProppantActive);
    EXPECT_EQ(r.importProppantFileName, QStringLiteral("elements.csv"));
    EXPECT_EQ(r.importApertureOrPropConc, 1);
    EXPECT_TRUE(r.importProppantConvertFactorOn);
    EXPECT_FALSE(r.importOnlyConnectedMicrocracks);
    // The box goes axis by axis, smallest before largest: x from -1 to 4, y from -2 to 5, z from
    // -3 to 6. The six numbers have different sizes, which makes any change of that order visible.
    EXPECT_EQ(r.importProppantExtent, DCube(-1, 4, -2, 5, -3, 6));
    EXPECT_EQ(r.importProppantTranslation, DVect(7, 8, 9));
    EXPECT_EQ(r.importProppantRotation, 15);
    EXPECT_TRUE(r.depletionUseBuiltIn && r.depletionUseGridFile && r.depletionConversion);
    EXPECT_EQ(r.depletionGridFile, QStringLiteral("grid.txt"));
    EXPECT_EQ(r.depletionPressureConversionFactor, 6.9);
    EXPECT_EQ(r.depletionInitialPressure, 35);
    EXPECT_EQ(r.depletionPorePressureFile, QStringLiteral("pore.txt"));
    EXPECT_EQ(r.depletionTranslation, DVect(10, 20, 30));
    // The step holds its domains through a pointer, unlike the model and the sequences, which hold
    // the vector itself. The pointer must therefore exist after a load, even before one asks for
    // the size.
    ASSERT_EQ(r.resolutionSpecifications->size(), 1u);
    EXPECT_EQ((*r.resolutionSpecifications)[0].localResolution, 4);

    // A step and the study's output page both have a PostProcess. The edge 5 and the file
    // "fluid.csv" are the step's; the study has 4 and "elements.csv", so the two records cannot be
    // one and the same.
    const PostProcess& p = b.postProcess;
    EXPECT_TRUE(p.useGlobalCoordinates());
    EXPECT_TRUE(p.outputMicrocracks());
    EXPECT_EQ(p.outputMcGridEdge(), 5);
    EXPECT_EQ(p.outputMcGridExtent(), DCube(-100, 0, -20, 20, -50, 0));
    EXPECT_EQ(p.outputFluidElemFileName(), QStringLiteral("fluid.csv"));
    EXPECT_EQ(p.outputFilterFluidElemMaxCreationTime(), 500);
    EXPECT_FALSE(p.outputHistories());
}

TEST_F(CompleteDataset, ParametricStudyPages) {
    // The pages of the study end up in the object passed to the load. Three parts are checked in
    // turn: the set-up, the run and the output.
    const ParametricStudySetup& s = study.ppSetup();
    ASSERT_EQ(s.materials().size(), 1);
    const ParamMaterial& m = s.materials()[0];
    EXPECT_TRUE(m.active());
    EXPECT_EQ(m.name(), QStringLiteral("Granite"));
    // The row holds the spread alone, and the first number stays 0. The modulus itself, 5.0e10,
    // stays with the rock "Granite", to which the row refers by name.
    EXPECT_EQ(m.youngs(), Distribution(0, 2e9, "Gauss"));
    EXPECT_EQ(m.ucs(), Distribution(0, 10, "Uniform"));
    EXPECT_EQ(m.tensStrength(), Distribution(0, 1e6, "Log-Normal"));
    // This row keeps the starting name "gauss", as the shale did, while its neighbours take theirs
    // from the file.
    EXPECT_EQ(m.fracToughness(), Distribution(0, 1e5, "gauss"));

    ASSERT_EQ(s.fluids().size(), 1);
    const ParamFluid& f = s.fluids()[0];
    EXPECT_TRUE(f.active());
    EXPECT_EQ(f.name(), QStringLiteral("Slickwater"));
    EXPECT_EQ(f.viscosity(), Distribution(0, 0.0002, "Gauss"));
    EXPECT_EQ(f.flowBehaviorIndex(), Distribution(0, 0.05, "Uniform"));
    EXPECT_EQ(f.flowConsistencyIndex(), Distribution(0, 0.005, "Gauss"));

    ASSERT_EQ(s.stress().size(), 1);
    const ParamStress& st = s.stress()[0];
    EXPECT_TRUE(st.active());
    EXPECT_EQ(st.layerName(), QStringLiteral("Main Rock"));
    // The last "distribution" item governs every draw of the row.
    EXPECT_EQ(st.distribution(), QStringLiteral("Uniform"));
    EXPECT_EQ(st.sigma1(), Distribution(30, 3, "Uniform"));
    // The second stress has neither a value nor a spread, but still takes the name "Uniform" of
    // the whole row. Its gradient is 0 as well, as the middle component below shows.
    EXPECT_EQ(st.sigma2(), Distribution(0, 0, "Uniform"));
    EXPECT_EQ(st.sigma3(), Distribution(10, 1, "Uniform"));
    EXPECT_EQ(st.gradient(), DVect(0.025, 0, 0.015));
    EXPECT_EQ(st.orientationType(), ParamStress::Sigma3);
    // The direction 190 and the dip 8 are those of sigma3 in the main rock, in keeping with the
    // orientation type just checked. The spreads 5 and 2 are added by the study.
    EXPECT_EQ(st.orientationDipDir(), Distribution(190, 5, "Uniform"));
    EXPECT_EQ(st.orientationDip(), Distribution(8, 2, "Uniform"));
    EXPECT_EQ(st.rollType(), ParamStress::Sigma1);
    EXPECT_EQ(st.roll(), Distribution(3, 1, "Uniform"));

    ASSERT_EQ(s.dfn().size(), 1);
    const ParamDfn& d = s.dfn()[0];
    EXPECT_TRUE(d.active());
    EXPECT_EQ(d.label(), QStringLiteral("DFN A"));
    EXPECT_EQ(d.filename(), QStringLiteral("a.dfn"));
    EXPECT_EQ(d.description(), QStringLiteral("User Defined"));
    EXPECT_EQ(d.tensileStrength(), 0.3);
    EXPECT_EQ(d.cohesion(), 0.2);
    EXPECT_EQ(d.friction(), 29);
    EXPECT_EQ(d.dilationAngle(), 1);
    EXPECT_EQ(d.zeroDilationSlip(), 0.003);
    EXPECT_TRUE(d.overrideKn());
    EXPECT_EQ(d.normalStiffness(), 15);
    EXPECT_FALSE(d.overrideKs());  // written "false"
    // The stiffness is kept although its override is off, so the number alone does not show
    // whether it will replace that of the joint set.
    EXPECT_EQ(d.shearStiffness(), 6);
    EXPECT_TRUE(d.overrideApert());
    EXPECT_EQ(d.aperture(), 0.0007);
    EXPECT_EQ(d.translation(), DVect(1, 0, 3));
    EXPECT_EQ(d.rotation(), 25);
    EXPECT_TRUE(d.impermeable());
    EXPECT_TRUE(d.excludeFromSubLatticeCreation());

    ASSERT_EQ(s.param0StageDesigns().size(), 1);
    const Param0StageDesign& sd = s.param0StageDesigns()[0];
    EXPECT_EQ(sd.fileId(), QStringLiteral("sd1"));
    ASSERT_EQ(sd.boreholeStageDesign().size(), 1);
    // The well, the stage name, the design and the depth match the first stage of "Well T" read
    // from the trajectory page, since the variant refers to that stage by these names.
    EXPECT_EQ(sd.boreholeStageDesign()[0].boreholeName(), QStringLiteral("Well T"));
    EXPECT_EQ(sd.boreholeStageDesign()[0].stageMeasureDepth().stageName, QStringLiteral("S1"));
    EXPECT_EQ(sd.boreholeStageDesign()[0].stageMeasureDepth().stageDesignName, QStringLiteral("SD-A"));
    EXPECT_EQ(sd.boreholeStageDesign()[0].stageMeasureDepth().measuredDepth, 2950);
    ASSERT_EQ(s.param0SimSequences().size(), 1);
    EXPECT_EQ(s.param0SimSequences()[0].fileId(), QStringLiteral("ps1"));
    ASSERT_EQ(s.param0SimSequences()[0].simSequenceVect().size(), 1);
    // The variant has its own sequence, which is not added to the model: the model's list still
    // holds the single "Sequence 1".
    EXPECT_EQ(s.param0SimSequences()[0].simSequenceVect()[0].description, QStringLiteral("Variant 1"));
    EXPECT_EQ(s.param0SimSequences()[0].simSequenceVect()[0].uniformPressure, 9);

    const ParametricStudyRun& r = study.ppRun();
    EXPECT_EQ(r.jobName(), QStringLiteral("job7"));
    EXPECT_EQ(r.projectName(), QStringLiteral("Study"));
    EXPECT_EQ(r.fileConnectSymbol(), QStringLiteral("-"));
    EXPECT_EQ(r.paralellEnvironment(), QStringLiteral("mpi"));
    EXPECT_EQ(r.maxHoursRun(), 48);
    EXPECT_EQ(r.noRealizations(), 30);
    EXPECT_TRUE(r.useExistingFiles());
    EXPECT_EQ(r.noProcesses(), 16);
    EXPECT_EQ(r.historySamplingInterval(), 250);
    EXPECT_EQ(r.statusRefreshInterval(), 60);
    // The three counts have to stay in the order of the axes; as 10, 2 and 3 all differ, an
    // exchange would be seen.
    EXPECT_EQ(r.doms(), kavoro::IVect(10, 2, 3));
    EXPECT_EQ(r.accMode(), kavoro::Accumulator::Config::Deterministic);
    EXPECT_TRUE(r.useMpi());
    EXPECT_TRUE(r.overrideCalculatedEpsilonValueOn());
    EXPECT_EQ(r.overrideCalculatedEpsilonValue(), 0.25);
    // The run's directory and base name are the batch simulation's.
    EXPECT_EQ(r.workingDir(), QStringLiteral("/data/runs"));

    const PostProcess& o = study.ppOutput().postProcess();
    // A long joint check: a failure tells that at least one flag is false but not which, and a
    // flag missing from the expression is not tested at all. A new output flag has to be added
    // here by hand.
    EXPECT_TRUE(o.useGlobalCoordinates() && o.outputMicrocracks() && o.outputMcUsingGrid() &&
                o.outputMcGridGenerate() && o.outputMcGridDivideBySeam() && o.outputMcConnected() &&
                o.outputMcPropped() && o.outputMcUseSubGrid() && o.useThisApertureForConductivity() &&
                o.outputMcIncludeNaturalFractures() && o.outputMcIncludeOpenFractures() &&
                o.outputClustFractureArea() && o.outputStageFractureArea() && o.outputPressure() &&
                o.outputInjectionRate() && o.outputMicroseismicity() && o.outputJointNormalDisplacement() &&
                o.outputHistories() && o.outputMatrix() && o.outputFluidElements());
    EXPECT_EQ(o.outputMcGridEdge(), 4);
    // Only the lower corner is given: the maxima stay at the empty box's.
    EXPECT_EQ(o.outputMcGridExtent(), DCube(-90, -DBL_MAX, -15, -DBL_MAX, -45, -DBL_MAX));
    EXPECT_EQ(o.outputConnectivityThreshold(), 0.7);
    EXPECT_EQ(o.apertureForConductivity(), 0.0008);
    EXPECT_EQ(o.gridFileName(), QStringLiteral("grid.dat"));
    EXPECT_EQ(o.outputFluidElemFileName(), QStringLiteral("elements.csv"));
    // The time window runs from 10 to 2000, with the lower and the upper limit in separate
    // members.
    EXPECT_EQ(o.outputFilterFluidElemMinCreationTime(), 10);
    EXPECT_EQ(o.outputFilterFluidElemMaxCreationTime(), 2000);
}

// Guards against records that grow with each load. A reader that appends to a list without
// emptying it first passes every test that loads once and fails here.
TEST(DataFileLoad, ReadingAFileAgainGivesTheSameDescription) {
    ModelData model;
    BatchSimulation batch;
    ParametricStudyData study(&batch);
    ASSERT_FALSE(loadDataFile(fixturePath("complete.xml"), nullptr, &model, batch, &study).failed());
    // The reference is a model that was loaded a single time. It is read without a study, which
    // the load allows by a null pointer.
    ModelData once;
    BatchSimulation onceBatch;
    ASSERT_FALSE(loadDataFile(fixturePath("complete.xml"), nullptr, &once, onceBatch, nullptr).failed());
    ASSERT_FALSE(loadDataFile(fixturePath("complete.xml"), nullptr, &model, batch, &study).failed());
    // The helper lists the members that differ, so a failure names them. An empty list means that
    // the second load left nothing behind from the first.
    EXPECT_EQ(modelDifferences(once, model), QStringList());
    // The table has 2 rows; rows added on top of the old ones would give 4. The batch steps and
    // the study's materials are counted below because modelDifferences is given the two models and
    // nothing else.
    EXPECT_EQ(model.flowCalibrationFactors.size(), 2u);
    EXPECT_EQ(batch.items.size(), 1u);
    EXPECT_EQ(study.ppSetup().materials().size(), 1);
}

// A file without the sub-step and sub-grid items runs without fluid sub-steps and with a 1 cm
// sub-lattice, a new description's 20 cm and sub-steps notwithstanding; a file with them sets
// them, whatever the description held before.
TEST(DataFileLoad, SubStepsAndSubGridResolutionOfAFileThatOmitsThem) {
    const struct {
        const char* file;
        bool substeps;
        double resolution;  // cm
    } cases[] = {{"smallcube.xml", false, 1.0}, {"complete.xml", false, 5.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ModelData model;
        // Both members start with values that neither case expects, true and 20. A load that left
        // them alone would therefore fail for both files, and for smallcube.xml the values of 1 cm
        // and no sub-steps must come from the load itself.
        model.substepActive = true;
        model.subgridResolution = 20.0;
        BatchSimulation batch;
        ASSERT_FALSE(loadDataFile(fixturePath(c.file), nullptr, &model, batch, nullptr).failed());
        EXPECT_EQ(model.substepActive, c.substeps);
        EXPECT_EQ(model.subgridResolution, c.resolution);
    }
}

// A file that fails leaves the records as a load starts them, also after a good file.
TEST(DataFileLoad, BrokenFilesFailWithTheirMessageAndLeaveTheRecordsReset) {
    // The messages name the file by the path the load was given, so the expected texts are built
    // from the same call instead of a fixed path.
    const QString numberFile = fixturePath("broken_number.xml");
    const struct {
        const char* file;
        QStringList errors;
    } cases[] = {
        {"broken_malformed.xml",
         {QStringLiteral("Fraxo V1.0 File: Parse error at line 5, column 10:\nOpening and ending tag mismatch.")}},
        {"broken_root.xml",
         {QStringLiteral("Fraxo V1.0 File: Parse error at line 2, column 25:\nThis file is not a VERivaderad file.")}},
        {"broken_version.xml", {QStringLiteral("Fraxo V1.0 File: Parse error at line 2, column 29:\nVersion invalid")}},
        {"broken_missing_table.xml", {QStringLiteral("Unable to obtain 'material' static data from XML data")}},
        {"broken_number.xml",
         {QStringLiteral("File '%1', line 9: item 'density' holds '2,650', which is not a number.").arg(numberFile),
          QStringLiteral("File '%1', line 37: item 'seed value' holds '12 345', which is not a whole number.").arg(numberFile)}},
    };
    // The comparison uses reset() and not just a new object, because a load starts from values of
    // its own: it turns a new description's 20 cm sub-grid into 1 cm, for instance.
    ModelData fresh;
    fresh.reset();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ModelData model;
        BatchSimulation batch;
        ParametricStudyData study(&batch);
        // The records are filled from a good file first. Without this step they would be empty
        // anyway, and the checks below could not show that a failed load clears them.
        ASSERT_FALSE(loadDataFile(fixturePath("complete.xml"), nullptr, &model, batch, &study).failed());

        kavoro::RecordingOutput output;
        const DataFileReport report = loadDataFile(fixturePath(c.file), &output, &model, batch, &study);
        EXPECT_TRUE(report.failed());
        EXPECT_EQ(report.errors, c.errors);
        // The file name is wrapped in a string view so that the characters are compared. Two plain
        // character pointers compared with == would compare addresses.
        EXPECT_EQ(report.wrongVersion, std::string_view(c.file) == "broken_version.xml");
        EXPECT_EQ(modelDifferences(fresh, model), QStringList());
        EXPECT_TRUE(batch.items.empty());
        EXPECT_TRUE(batch.savedFilesDirectory.isEmpty());
        EXPECT_TRUE(study.ppSetup().materials().isEmpty());
        // The reset value is 15, while complete.xml sets 30, so a study that had kept the values
        // of the first load would be found out here.
        EXPECT_EQ(study.ppRun().noRealizations(), 15);
        // A parse that stopped is also reported to the output sink, once, and the report says
        // so, for a caller that prints both in one place.
        const QStringList sinkErrors = output.texts(kavoro::RecordingOutput::Kind::Error);
        // Parse errors are recognised by how their text begins. The messages about the missing
        // table and the bad numbers start differently, and for them nothing may reach the sink.
        const bool parseError = c.errors.first().startsWith(QLatin1String("Fraxo V1.0 File"));
        if (parseError)
            EXPECT_EQ(sinkErrors, c.errors);
        else
            EXPECT_TRUE(sinkErrors.isEmpty());
        // The flag has to agree with what the sink got. A caller that prints both the sink and the
        // report would otherwise show a parse error twice, or not at all.
        EXPECT_EQ(report.parseErrorSent, parseError);
    }
}

// A file beyond the bound of the program's inputs is refused with its size, unread (the file
// is sparse: nothing of it is written).
TEST(DataFileLoad, AFileBeyondTheInputBoundIsRefusedWithItsSize) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.xml"));
    QFile file(path);
    // One byte more than the bound of 1073741824 is the smallest size to be refused, so the test
    // also pins down which side of the limit is still allowed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(kavoro::kMaxInputFileBytes + 1));
    // The file is closed before the load opens the same path again.
    file.close();
    ModelData model;
    BatchSimulation batch;
    const DataFileReport report = loadDataFile(path, nullptr, &model, batch, nullptr);
    EXPECT_EQ(report.errors, QStringList{QStringLiteral("Unable to read '%1': it holds 1073741825 bytes, more than "
                                                        "any dataset (at most 1073741824 bytes).")
                                             .arg(path)});
}

// A document nested far deeper than any data file (a few hundred thousand levels overflowed
// the stack before) is refused by every reader of the tree with one clear report; a nesting
// as deep as the bound still parses.
TEST(DataFileLoad, DeeplyNestedDocumentsAreRefusedByEveryReader) {
    // Builds the test document by putting the given number of nested elements between the start
    // and the end tag of the root. With the root of v1, the element "a" and 2 levels it gives
    // <VRKMconfig><a><a></a></a></VRKMconfig>. The result is well formed, so the depth is the one
    // thing a reader can object to while parsing.
    const auto nested = [](const QByteArray& root, const QByteArray& element, int levels) {
        // The root is cut after its first closing bracket, so the root passed in must not have
        // such a bracket inside an attribute value.
        QByteArray xml = root.left(root.indexOf('>') + 1);
        const QByteArray open = "<" + element + ">";
        const QByteArray close = "</" + element + ">";
        // The size is known beforehand, and reserving it avoids repeated growth: for "group" a
        // level takes 7 + 8 bytes, which makes 4.5 million bytes for 300000 levels.
        xml.reserve(xml.size() + levels * (open.size() + close.size()) + root.size());
        for (int i = 0; i < levels; ++i) xml += open;
        for (int i = 0; i < levels; ++i) xml += close;
        return xml + root.mid(root.indexOf('>') + 1);
    };
    // The number in the text comes from the reader's constant, so the test follows when the bound
    // is changed.
    const QString tooDeep = QStringLiteral("Elements are nested more than %1 levels deep; no data file of this "
                                           "program is.")
                                .arg(XmlReader::kMaxNesting);
    // Gives the three readers one form of call: 0 reads a dataset, 1 a stage design and any other
    // number a simulation sequence. Buffer and records are new for each call, so nothing carries
    // over between documents.
    const auto load = [](int reader, const QByteArray& bytes) {
        QBuffer buffer;
        // The data is set while the buffer is closed, since QBuffer ignores setData on an open
        // device; the opening is left to the reader.
        buffer.setData(bytes);
        ModelData model;
        BatchSimulation batch;
        Param0StageDesign design;
        Param0SimSequence sequences;
        switch (reader) {
        case 0: return loadDataFile(buffer, QStringLiteral("deep.xml"), nullptr, &model, batch, nullptr);
        case 1: return loadStageDesignMergeFile(buffer, QStringLiteral("deep.xml"), nullptr, design);
        default: return loadSimSequenceMergeFile(buffer, QStringLiteral("deep.xml"), nullptr, sequences);
        }
    };
    // Two roots are used because documents of both forms have to be covered, one with a version
    // attribute and one with a different root name and no version.
    const QByteArray v2 = "<VERivaderad version=\"2.0.0\"></VERivaderad>";
    const QByteArray v1 = "<VRKMconfig></VRKMconfig>";
    for (int reader = 0; reader < 3; ++reader) {
        SCOPED_TRACE(reader);
        for (const QByteArray& root : {v2, v1}) {
            // The reference is bound to a temporary, whose lifetime the language extends to the
            // end of the loop body. The choice is made by comparing the bytes of the root.
            const QByteArray& element = root == v2 ? QByteArrayLiteral("group") : QByteArrayLiteral("a");
            const DataFileReport deep = load(reader, nested(root, element, 300000));
            // One error and no more: the reading must stop at the first element that is too deep
            // and not report the hundreds of thousands that follow.
            ASSERT_EQ(deep.errors.size(), 1);
            // The whole document is a single line, so the line is 1. The column is left open, as
            // it depends on the length of the root and of the element names.
            EXPECT_TRUE(deep.errors[0].startsWith(QStringLiteral("Fraxo V1.0 File: Parse error at line 1, column ")))
                << deep.errors[0].toStdString();
            EXPECT_TRUE(deep.errors[0].endsWith(QLatin1Char('\n') + tooDeep)) << deep.errors[0].toStdString();
            // The root and kMaxNesting - 1 levels below it: as deep as the bound allows.
            const DataFileReport bound = load(reader, nested(root, element, XmlReader::kMaxNesting - 1));
            // Other errors are accepted here, because the document has none of the tables that a
            // dataset needs. What counts is that none of them complains about the depth.
            for (const QString& e : bound.errors) EXPECT_FALSE(e.contains(tooDeep)) << e.toStdString();
            // One level more than in the call before: the root and kMaxNesting elements below it
            // make kMaxNesting + 1 levels, the smallest depth to be refused.
            const DataFileReport beyond = load(reader, nested(root, element, XmlReader::kMaxNesting));
            ASSERT_EQ(beyond.errors.size(), 1);
            EXPECT_TRUE(beyond.errors[0].endsWith(tooDeep)) << beyond.errors[0].toStdString();
        }
    }
}

// The root has the right name but no version attribute. The message gives no line and column,
// unlike that of broken_version.xml, which stops during the parse; both set wrongVersion, so a
// caller can treat the two alike.
TEST(DataFileLoad, AVersionOneFileIsParsedButRefused) {
    ModelData model;
    BatchSimulation batch;
    const DataFileReport report = loadDataFile(
        QByteArray("<VERivaderad><model><page>3</page></model></VERivaderad>"), QStringLiteral("old.xml"), nullptr, &model,
        batch, nullptr);
    EXPECT_EQ(report.errors, QStringList{QStringLiteral("XML Configuration file has an incorrect version.")});
    EXPECT_TRUE(report.wrongVersion);
}

// A file full of doubtful values still reads, and its list of notes stays readable.
TEST(DataFileLoad, ManyDoubtfulValuesAreCountedBeyondTheListedOnes) {
    // Each group gets a different name, "h0" to "h129", so that they count as 130 separate
    // histories with one unknown type each.
    QString histories;
    for (int i = 0; i < 130; ++i)
        histories += QStringLiteral("<group name=\"h%1\"><item name=\"type\">sway</item></group>").arg(i);
    ModelData model;
    BatchSimulation batch;
    const DataFileReport report = loadDataFile(
        datafiletesting::dataset(datafiletesting::requiredTables(),
                                 datafiletesting::mainPages() + datafiletesting::page("histories", histories)),
        QStringLiteral("doubtful.xml"), nullptr, &model, batch, nullptr);
    // Unknown types are warnings and not errors. This is the difference from values that are not
    // numbers, for which broken_number.xml is expected to fail.
    ASSERT_FALSE(report.failed()) << report.errors.join(QLatin1Char('\n')).toStdString();
    // Every history is kept, also the 30 whose notes are not listed one by one.
    EXPECT_EQ(model.histories.size(), 130u);
    // The filter picks the full notes by their wording. The closing line has no "history type" in
    // it, so 100 are left of the 130, and the remaining 30 are what that line counts.
    const QStringList doubtful = report.warnings.filter(QStringLiteral("history type"));
    ASSERT_EQ(doubtful.size(), 100);
    EXPECT_EQ(doubtful.first(), QStringLiteral("File 'doubtful.xml', line 1: item 'type' names the history type 'sway', "
                                               "which is unknown; the history has no type."));
    EXPECT_EQ(report.warnings.last(), QStringLiteral("30 further doubtful values were read as they stand."));
}

TEST(DataFileLoad, AFileThatCannotBeOpenedFails) {
    ModelData model;
    BatchSimulation batch;
    // The file name does not exist in the fixture folder, so the load has to fail while opening
    // and must not report an empty dataset.
    const DataFileReport report = loadDataFile(fixturePath("no such file.xml"), nullptr, &model, batch, nullptr);
    ASSERT_EQ(report.errors.size(), 1);
    // Just the beginning is compared, because the reason after the colon is not fixed by this
    // test.
    EXPECT_TRUE(report.errors[0].startsWith(QStringLiteral("Unable to open '%1' for reading: ").arg(fixturePath("no such file.xml"))));
}

// The built-in template describes a model like a freshly made description, apart from what
// a template must hold: its tables, a main block of its own and the defaults the reader
// applies.
TEST(DataFileLoad, TheTemplateReadsAsAFreshDescriptionWithItsTables) {
    // The path starts with a colon and so names a Qt resource built into the program, not a file
    // on disk. The name passed to the load separately is the one for its messages.
    QFile templateFile(QStringLiteral(":/zv/zvconfig.xml"));
    ModelData model;
    BatchSimulation batch;
    ParametricStudyData study(&batch);
    const DataFileReport report = loadDataFile(templateFile, QStringLiteral("zvconfig.xml"), nullptr, &model, batch, &study);
    ASSERT_FALSE(report.failed()) << report.messages().join(QLatin1Char('\n')).toStdString();
    // The template has to read without any warning, since its notes would otherwise come up with
    // every model that starts from it.
    EXPECT_TRUE(report.warnings.isEmpty()) << report.warnings.join(QLatin1Char('\n')).toStdString();

    // A plain new object is used here without reset(), in contrast to the test of the broken
    // files, because the template is compared with a description as the program creates it.
    const ModelData fresh;
    QStringList differing;
    // Each difference is cut at its first colon, which leaves the name of the member. The test
    // thus fixes which members differ, and the values that matter are checked one by one further
    // down.
    for (const QString& d : modelDifferences(fresh, model)) differing << d.section(QLatin1Char(':'), 0, 0);
    // The list works in both directions: a member that starts to differ from a new description
    // must be added here with its reason, and one that no longer differs must be taken out.
    const QStringList expected{
        // The resources a template carries.
        QStringLiteral("distributions"), QStringLiteral("stageDesigns"), QStringLiteral("rockProperties"),
        QStringLiteral("conductivityCurves"), QStringLiteral("fluidProperties"), QStringLiteral("flowCalibrationFactors"),
        QStringLiteral("clusterDesigns"), QStringLiteral("jointConditions"),
        // A new model is a cube of the template's rock with the default spring model, run by
        // the default MPI domain classes.
        QStringLiteral("modelType"), QStringLiteral("springModel"), QStringLiteral("material"),
        QStringLiteral("mpiDomain"), QStringLiteral("mpiDomainCommunicator"),
        // The template's principal stresses are horizontal and vertical, with no magnitude.
        QStringLiteral("sigma1"), QStringLiteral("sigma3"),
        // The template's proppant.
        QStringLiteral("proppantSettings.particleDiameter"), QStringLiteral("proppantSettings.particleDensity"),
        // Derived from the template's sub-grid corners on a block of size 0.
        QStringLiteral("subgridExtent"),
    };
    // Both lists are sorted, so neither the order of the comparison nor that of the groups above
    // matters.
    differing.sort();
    QStringList sortedExpected = expected;
    sortedExpected.sort();
    EXPECT_EQ(differing, sortedExpected);
    EXPECT_EQ(model.modelType, ModelData::CubeModel);
    EXPECT_EQ(model.springModel, QStringLiteral("Default Model"));
    EXPECT_EQ(model.material, "Test Rock");
    // Read as size, dip direction and dip angle: sigma1 has size 0, points towards 90 and is
    // horizontal with a dip of 0, while sigma3 is vertical with a dip of 90. The member sigma2 is
    // not in the list above, so it must equal that of a new description.
    EXPECT_EQ(model.sigma1, DVect(0, 90, 0));
    EXPECT_EQ(model.sigma3, DVect(0, 0, 90));
    EXPECT_EQ(model.proppantSettings.particleDiameter, 0.1);
    EXPECT_EQ(model.proppantSettings.particleDensity, 2000);
    // The block has no size yet, so the box derived from it shrinks to the origin on all three
    // axes.
    EXPECT_EQ(model.subgridExtent, DCube(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(model.distributions, (std::map<int, std::string>{{1, "Gauss"}, {2, "Log-Normal"}, {3, "Uniform"}}));
    // The template brings tables and defaults but no step to run, so a new project starts with an
    // empty batch.
    EXPECT_TRUE(batch.items.empty());
}

}  // namespace datafile_load_test
