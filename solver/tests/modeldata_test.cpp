// The model description: defaults after construction and after a reset, what a reset keeps,
// and the ownership of joint sets, seams, CAD layers and the borrowed DXF data.

#include "fieldtable.h"

#include "geometry/cadlayer.h"
#include "geometry/dxfdata.h"
#include "modeldata/modeldata.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <type_traits>

namespace modeldata_test {

using namespace voduzavavedur;
using fieldtable::Row;

// Defaults of every option of the description, as the model layout gives them.
std::vector<Row<ModelData>> optionDefaults() {
    using M = ModelData;
    // The table is built anew on each call, so a test may overwrite expected values in its own
    // copy without disturbing the others. Members of nested settings and elements of fixed arrays
    // get rows of their own, and a failure then names the exact element. An array element without
    // a row, such as the Top or East boundary, is not checked through this table.
    return {
        FIELD(M, modelType, 0),
        FIELD(M, mpiDomain, QString()),
        FIELD(M, mpiDomainCommunicator, QString()),
        FIELD(M, useCadLayers, false),
        FIELD(M, referencePoint, kavoro::DVect(0, 0, 0)),
        FIELD(M, springModel, QString()),
        FIELD(M, material, std::string()),
        FIELD(M, stressTop, kavoro::DVect(0, 0, 0)),
        FIELD(M, stressBottom, kavoro::DVect(0, 0, 0)),
        FIELD(M, sigma1, kavoro::DVect(0, 0, 0)),
        FIELD(M, sigma2, kavoro::DVect(0, 0, 0)),
        FIELD(M, sigma3, kavoro::DVect(0, 0, 0)),
        FIELD(M, sigma1Gradient, 0.0),
        FIELD(M, sigma2Gradient, 0.0),
        FIELD(M, sigma3Gradient, 0.0),
        FIELD(M, length, 0.0),
        FIELD(M, height, 0.0),
        FIELD(M, width, 0.0),
        FIELD(M, azimuth, 0.0),
        FIELD(M, modelResolution, 0.0),
        FIELD(M, fluidInitConvergenceFactor, 1.0),
        FIELD(M, allowApertureChange, true),
        FIELD(M, applyApertureCap, 0),
        FIELD(M, clusterAverageCapFactor, 0.0),
        FIELD(M, clusterAverageUpdateInterval, 10),
        FIELD(M, pressureDropUpdateInterval, 10),
        FIELD(M, fixedApertureCap, 0.0),
        FIELD(M, apertureCapEffect, 0),
        FIELD(M, jointAngleTolerance, 10.0),
        FIELD(M, fluidTimeStepUpdateInterval, 1),
        FIELD(M, fluidTimeStepFactor, 1.0),
        FIELD(M, simplifiedMaximumTimeStep, 1.0),
        FIELD(M, simplifiedRelaxationFactor, 1.0),
        FIELD(M, simplifiedMaximumUnbalancedVolume, 0.05),
        FIELD(M, simplifiedMaximumMechanicalSteps, 5),
        FIELD(M, simplifiedFluidVelocityFactor, 1.0),
        FIELD(M, simplifiedUsesSmallestYoungsModulus, true),
        FIELD(M, simplifiedReferenceYoungsModulus, 0.0),
        FIELD(M, simplifiedPressureDropRelaxationFactor, 0.0001),
        FIELD(M, jiModeActive, false),
        FIELD(M, jiModeTolerance, 0.0),
        FIELD(M, looseNodeCriterion, 4),
        FIELD(M, deleteInitialLooseNodes, true),
        FIELD(M, looseNodeApertureLimit, 1.0),
        FIELD(M, calibrationVelocity, 0.0),
        FIELD(M, calibrationConfinementPressure, 0.0),
        FIELD(M, calibrationMode, false),
        FIELD(M, calibrationSymmetry, true),
        FIELD(M, driverOption, 1),
        FIELD(M, calibrationBendingTest, false),
        FIELD(M, calibrationAreaResolutionFactor, 1.0),
        FIELD(M, gridEdge, 0.0),
        FIELD(M, fluidFlowOption, false),
        FIELD(M, matrixFlowOption, false),
        FIELD(M, carterLeakOffOption, false),
        FIELD(M, fluidTimeStepMultiplierActive, false),
        FIELD(M, fluidTimeStepMultiplier, 10.0),
        FIELD(M, fluidSettings.fluidType, QString("Water")),
        FIELD(M, fluidSettings.baseFluidType, QString("NONE")),
        FIELD(M, fluidSettings.highViscosityFluidType, QString("YF125FlexD")),
        FIELD(M, fluidSettings.boundaryPressureActive[FluidSettings::North], false),
        FIELD(M, fluidSettings.boundaryPressureActive[FluidSettings::Bottom], false),
        FIELD(M, fluidSettings.boundaryPressure[FluidSettings::North], 0.0),
        FIELD(M, fluidSettings.boundaryPressure[FluidSettings::Bottom], 0.0),
        FIELD(M, fluidSettings.uniformPressure, 0.0),
        FIELD(M, fluidSettings.gradientPressure, 0.0),
        FIELD(M, fluidSettings.fluidResolution, 0.8),
        FIELD(M, fluidSettings.fluidCavitationPressure, 1000000.0),
        FIELD(M, fluidSettings.applyPressureGradient, false),
        FIELD(M, fluidSettings.pressureGradientElevation, 0.0),
        FIELD(M, fluidSettings.resetPressureType, 0),
        FIELD(M, proppantSettings.particleDiameter, 0.0),
        FIELD(M, proppantSettings.particleDensity, 0.0),
        FIELD(M, proppantSettings.maxNoLoadPackingFraction, 0.0),
        FIELD(M, proppantSettings.packedProppantModulus, 0.0),
        FIELD(M, proppantSettings.screenOutRatio, 1.0),
        FIELD(M, proppantSettings.permeabilityCalculationMethod, 0),
        FIELD(M, proppantSettings.conductivityTableName, QString()),
        FIELD(M, proppantSettings.proppantViscosityEffect, 1),
        FIELD(M, spin, true),
        FIELD(M, useVoronoi, true),
        FIELD(M, initialRockTemperature, 0.0),
        FIELD(M, initialInjectedFluidTemperature, 0.0),
        FIELD(M, accumulatorConfig.mode, 0),
        FIELD(M, accumulatorConfig.limits[0], 1000.0),
        FIELD(M, accumulatorConfig.limits[1], 1000.0),
        FIELD(M, accumulatorConfig.limits[2], 1000.0),
        FIELD(M, accumulatorConfig.limits[3], 1000.0),
        FIELD(M, accumulatorConfig.limits[4], 1000.0),
        FIELD(M, accumulatorConfig.limits[5], 1e20),
        FIELD(M, accumulatorConfig.limits[6], 1e20),
        FIELD(M, cadLayerText, QString()),
        FIELD(M, acousticEmissionActive, false),
        FIELD(M, shearVolumeThreshold, 0.0),
        FIELD(M, removeTopValues, 5),
        FIELD(M, rollerFarFieldBoundary, false),
        FIELD(M, stimulatedAreaConductivityThreshold, 0.0),
        FIELD(M, stimulatedAreaUseApertureCap, false),
        FIELD(M, stimulatedAreaApertureCap, 0.0),
        FIELD(M, useFieldUnits, false),
        FIELD(M, flatJointModelActive, false),
        FIELD(M, flatJointContactPoints, 3),
        FIELD(M, flatJointRadiusMultiplier, 0.5),
        FIELD(M, gravity, 9.81),
        FIELD(M, seedValue, 0),
        FIELD(M, springFailureLatencyRadiusMultiplier, 5.0),
        FIELD(M, springFailureLatencyTimeStepMultiplier, 5.0),
        FIELD(M, substepActive, true),
        FIELD(M, substepMaxValue, 10),
        FIELD(M, substepFactor, 1.0),
        FIELD(M, interpolationGridFactor, 2.0),
        FIELD(M, subgridActive, false),
        FIELD(M, subgridResolution, 20.0),
        FIELD(M, subgridAddDxfSeamsWithNeighborInfo, true),
        FIELD(M, subgridExtent, kavoro::DCube(DBL_MAX, -DBL_MAX, DBL_MAX, -DBL_MAX, DBL_MAX, -DBL_MAX)),
        FIELD(M, lastJointSetId, 0),
        FIELD(M, lastItemId, 0),
    };
}

// Options that a reset leaves as they are: the data-file reader sets them itself.
std::vector<Row<ModelData>> optionsKeptByReset() {
    using M = ModelData;
    // The expected column holds for a new description. The test of what a reset keeps overwrites
    // it with the changed values before comparing, so the same rows serve both cases.
    return {
        FIELD(M, preserveInnerClusterSprings, false),
        FIELD(M, thermalActive, false),
        FIELD(M, userNotes, QString()),
        FIELD(M, fileInformation, QString()),
    };
}

// Container sizes of a description, one counter per container that a reset empties.
struct Container {
    // Streamed into the failure message, because the size check runs in a loop and would otherwise
    // not tell which container was left over.
    const char* name;
    // The common result type is std::size_t. Entries for Qt containers cast explicitly because
    // their size() is signed, while the standard containers already return an unsigned size.
    std::function<std::size_t(const ModelData&)> size;
    // Adds one element to an empty container, so the size goes from 0 to 1 and a reset that misses
    // this container leaves a count the check can see.
    std::function<void(ModelData&)> fill;
};

// Adding a container to this table covers it in three places at once: it is checked empty in a new
// description, filled by dirtyEverything() and checked empty after a reset. For maps the size
// counts keys, so the one curve appended under "Sand" gives size 1 through the key that operator[]
// creates. The joint set, seam and layer are allocated with new and handed over to the
// description, which deletes them.
std::vector<Container> containersEmptiedByReset() {
    return {
        {"distributions", [](const ModelData& m) { return m.distributions.size(); },
         [](ModelData& m) { m.distributions[1] = "Gauss"; }},
        {"stageDesigns", [](const ModelData& m) { return std::size_t(m.stageDesigns.size()); },
         [](ModelData& m) { m.stageDesigns.insert("S", StageDesign()); }},
        {"rockProperties", [](const ModelData& m) { return m.rockProperties.size(); },
         [](ModelData& m) { m.rockProperties["Granite"] = RockProperty(); }},
        {"conductivityCurves", [](const ModelData& m) { return std::size_t(m.conductivityCurves.size()); },
         [](ModelData& m) { m.conductivityCurves["Sand"].append(ConductivityCurve()); }},
        {"fluidProperties", [](const ModelData& m) { return m.fluidProperties.size(); },
         [](ModelData& m) { m.fluidProperties["Water"] = FluidProperty(); }},
        {"pumpingSchedules", [](const ModelData& m) { return m.pumpingSchedules.size(); },
         [](ModelData& m) { m.pumpingSchedules["P"] = PumpingSchedule(); }},
        {"clusterDesigns", [](const ModelData& m) { return m.clusterDesigns.size(); },
         [](ModelData& m) { m.clusterDesigns["C"] = ClusterDesign(); }},
        {"wellGeometries", [](const ModelData& m) { return m.wellGeometries.size(); },
         [](ModelData& m) { m.wellGeometries["W"] = WellGeometry(); }},
        {"simSequenceTable", [](const ModelData& m) { return std::size_t(m.simSequenceTable.size()); },
         [](ModelData& m) { m.simSequenceTable.insert("T", SimSequence()); }},
        {"simSequences", [](const ModelData& m) { return std::size_t(m.simSequences.size()); },
         [](ModelData& m) { m.simSequences.append(SimSequence()); }},
        {"histories", [](const ModelData& m) { return m.histories.size(); },
         [](ModelData& m) { m.histories.push_back(History()); }},
        {"boreholes", [](const ModelData& m) { return m.boreholes.size(); },
         [](ModelData& m) { m.boreholes.push_back(ZvBorehole()); }},
        {"jointConditions", [](const ModelData& m) { return m.jointConditions.size(); },
         [](ModelData& m) { m.jointConditions.push_back("Weak= (0.10)"); }},
        {"resolutionSpecifications", [](const ModelData& m) { return m.resolutionSpecifications.size(); },
         [](ModelData& m) { m.resolutionSpecifications.push_back(ResolutionSpecification()); }},
        {"depletionSpecifications", [](const ModelData& m) { return m.depletionSpecifications.size(); },
         [](ModelData& m) { m.depletionSpecifications.push_back(DepletionSpecification()); }},
        {"conductivityVsStress",
         [](const ModelData& m) { return std::size_t(m.proppantSettings.conductivityVsStress.size()); },
         [](ModelData& m) { m.proppantSettings.conductivityVsStress.append({1.0, 2.0}); }},
        {"settlingVelocityVsConcentration",
         [](const ModelData& m) { return std::size_t(m.proppantSettings.settlingVelocityVsConcentration.size()); },
         [](ModelData& m) { m.proppantSettings.settlingVelocityVsConcentration.append({1.0, 2.0}); }},
        {"jointSets", [](const ModelData& m) { return m.jointSets.size(); },
         [](ModelData& m) { m.jointSets.push_back(new JointSetStat()); }},
        {"seams", [](const ModelData& m) { return m.seams.size(); }, [](ModelData& m) { m.seams.push_back(new Seam()); }},
        {"cadLayers", [](const ModelData& m) { return std::size_t(m.cadLayers.size()); },
         [](ModelData& m) { m.cadLayers.append(new CADLayer(QStringLiteral("L1"))); }},
    };
}

// A description with every option, kept or not, changed and every container filled.
void dirtyEverything(ModelData& m) {
    // Both option tables have to be changed here. If the kept options stayed at their defaults,
    // the test could not tell a value that survived the reset from one that was set back to its
    // default.
    for (const auto& r : optionDefaults()) r.dirty(m);
    for (const auto& r : optionsKeptByReset()) r.dirty(m);
    for (const auto& c : containersEmptiedByReset()) c.fill(m);
    // These two containers survive a reset, so they are filled here and not through the container
    // table, whose entries must end up empty. The numbers differ from one another, which lets the
    // later check tell the members apart.
    m.flowCalibrationFactors.push_back({0.6, 4.3});
    m.clusterColors.insert("1-1-1", ClusterColor{10, 20, 30, 40});
}

// Records that count their destructions, to see each owned element deleted exactly once.
int jointSetsDestroyed = 0;
int seamsDestroyed = 0;
int layersDestroyed = 0;

// The override on the destructor compiles only if the base destructor is virtual. That is what
// lets a delete through the base pointer held by the description reach this counter.
struct CountedJointSet : JointSetStat {
    ~CountedJointSet() override { ++jointSetsDestroyed; }
};
// Derives from SeamDXF, while the container table adds plain Seam objects. Both go into the same
// list, so the count also covers deletion of a derived seam through the list's pointer type.
struct CountedSeam : SeamDXF {
    ~CountedSeam() override { ++seamsDestroyed; }
};
// Counts in the same way for the CAD layers, which sit in a Qt list that does not delete the
// objects its pointers refer to. The deletion has to come from the description.
struct CountedLayer : CADLayer {
    ~CountedLayer() override { ++layersDestroyed; }
};
// Stands in for the borrowed DXF data. The description sees it through its dxfData pointer, so
// calls arrive here by virtual dispatch and can be counted without changing what they do.
struct CountingDxfData : DXFData {
    int clears = 0;
    void clear() override {
        ++clears;
        // Forwards to the base so that the layers are really emptied. Without this call the count
        // would be right, but the check that dxf.layers is empty would fail.
        DXFData::clear();
    }
};

// The counters are globals shared by all tests of the program, so a test that compares them with
// fixed numbers has to call this before it creates its first counted element.
void resetCounters() { jointSetsDestroyed = seamsDestroyed = layersDestroyed = 0; }

// Ownership of each new element passes to m with the push, and nothing here keeps a pointer to it.
// A count of 0 leaves that container as it was, which the heap test uses to give its two batches
// different contents.
void addOwnedElements(ModelData& m, int jointSets, int seams, int layers) {
    for (int i = 0; i < jointSets; ++i) m.jointSets.push_back(new CountedJointSet());
    for (int i = 0; i < seams; ++i) m.seams.push_back(new CountedSeam());
    for (int i = 0; i < layers; ++i) m.cadLayers.append(new CountedLayer());
}

// Descriptions are never copied; a copy would share the owned elements.
static_assert(!std::is_copy_constructible_v<ModelData> && !std::is_copy_assignable_v<ModelData>);

TEST(ModelData, NewDescriptionHoldsTheLayoutDefaults) {
    ModelData m;
    // The kept options are checked for a new description too. This is the one place where their
    // expected column is used as written in the table.
    fieldtable::expectRows(m, optionDefaults(), "new");
    fieldtable::expectRows(m, optionsKeptByReset(), "new");
    for (const auto& c : containersEmptiedByReset()) EXPECT_EQ(c.size(m), 0u) << c.name;
    EXPECT_TRUE(m.flowCalibrationFactors.empty());
    EXPECT_TRUE(m.clusterColors.isEmpty());
    EXPECT_EQ(m.dxfData, nullptr);
    // The default extent has each lower bound at DBL_MAX and each upper bound at -DBL_MAX. Such an
    // inverted box counts as empty, and the check keeps that meaning tied to the values in the
    // table.
    EXPECT_TRUE(m.subgridExtent.isEmpty());
}

// A reset description comes back to the constructor's values, except that it names the default
// spring model and runs without fluid sub-steps and with a 1 cm sub-lattice until a data file
// says otherwise.
TEST(ModelData, ResetRestoresTheConstructorDefaults) {
    ModelData m;
    dirtyEverything(m);
    // Guards the test itself. An option still equal to its default here would pass the comparison
    // after the reset even if reset() never touched it, so the test stops and names the row.
    for (const auto& r : optionDefaults()) ASSERT_FALSE(r.get(m) == r.expected) << "not dirtied: " << r.name;

    m.reset();

    // A fresh copy of the table, in which three rows are changed to the values that a reset gives
    // instead of the constructor's.
    auto afterReset = optionDefaults();
    int differing = 0;
    for (auto& r : afterReset) {
        // The comma operator ties the count to the replaced row: both run, or neither does. The
        // same holds for the next two lines.
        if (r.name == "springModel") r.expected = QStringLiteral("Default Model"), ++differing;
        if (r.name == "substepActive") r.expected = false, ++differing;
        if (r.name == "subgridResolution") r.expected = 1.0, ++differing;
    }
    // A renamed or removed row would match none of the names above, and its replacement would be
    // skipped silently. Counting the matches turns that into a failure here, before a misleading
    // mismatch is reported further down.
    ASSERT_EQ(differing, 3);
    fieldtable::expectRows(m, afterReset, "reset");
    for (const auto& c : containersEmptiedByReset()) EXPECT_EQ(c.size(m), 0u) << c.name;
}

TEST(ModelData, ResetKeepsWhatTheReaderRefillsItself) {
    ModelData m;
    dirtyEverything(m);
    auto kept = optionsKeptByReset();
    // The changed values are read back from the description, so the test need not know what
    // dirty() writes for each type. It must happen before the reset, or the comparison would check
    // the values against themselves.
    for (auto& r : kept) r.expected = r.get(m);

    m.reset();

    fieldtable::expectRows(m, kept, "reset");
    // Asserted, not just expected, because the next line reads element 0 and must not do so on an
    // empty container.
    ASSERT_EQ(m.flowCalibrationFactors.size(), 1u);
    EXPECT_EQ(m.flowCalibrationFactors[0], std::make_pair(0.6, 4.3));
    ASSERT_EQ(m.clusterColors.size(), 1);
    // 40 is the last of the four values given in dirtyEverything(), so the entry came through the
    // reset down to its last member.
    EXPECT_EQ(m.clusterColors.value("1-1-1").alpha, 40);
}

TEST(ModelData, ResetFluidDefaultsRestoresOnlyTheFluidSettings) {
    ModelData m;
    m.fluidSettings.fluidType = "Slickwater";
    // Top and East have no rows in the option table, so this test also covers boundary elements
    // that the table leaves out.
    m.fluidSettings.boundaryPressureActive[FluidSettings::Top] = true;
    m.fluidSettings.boundaryPressure[FluidSettings::East] = 5.0e6;
    m.fluidSettings.fluidResolution = 0.3;
    m.fluidSettings.resetPressureType = 5;
    // Acts as the witness outside the fluid settings. It differs from the default 9.81, so a call
    // that reset the whole description would show up in the last check.
    m.gravity = 32.2;

    m.resetFluidDefaults();

    EXPECT_EQ(m.fluidSettings.fluidType, "Water");
    EXPECT_FALSE(m.fluidSettings.boundaryPressureActive[FluidSettings::Top]);
    EXPECT_EQ(m.fluidSettings.boundaryPressure[FluidSettings::East], 0.0);
    EXPECT_EQ(m.fluidSettings.fluidResolution, 0.8);
    EXPECT_EQ(m.fluidSettings.resetPressureType, 0);
    EXPECT_EQ(m.gravity, 32.2);
}

TEST(ModelData, ResetDeletesOwnedElementsOnceAndClearsTheBorrowedDxfData) {
    // Declared before the inner block so that it outlives the description, whose destructor still
    // calls clear() on it.
    CountingDxfData dxf;
    dxf.layers.append(new DXFLayer{QStringLiteral("FAULT"), true, {}, {}, {}});
    resetCounters();
    {
        // The inner block ends the description's life before the second group of checks, which
        // look at what its destructor did.
        ModelData m;
        m.dxfData = &dxf;
        addOwnedElements(m, 3, 2, 4);

        m.reset();

        EXPECT_EQ(jointSetsDestroyed, 3);
        EXPECT_EQ(seamsDestroyed, 2);
        EXPECT_EQ(layersDestroyed, 4);
        EXPECT_TRUE(m.jointSets.empty());
        EXPECT_TRUE(m.seams.empty());
        EXPECT_TRUE(m.cadLayers.isEmpty());
        // The reset empties the borrowed data but keeps the pointer to it, so the destructor can
        // find the same object again.
        EXPECT_EQ(m.dxfData, &dxf);
        EXPECT_EQ(dxf.clears, 1);
        EXPECT_TRUE(dxf.layers.isEmpty());

        // Elements added after the reset belong to the description as before.
        addOwnedElements(m, 1, 1, 1);
    }
    // Destruction deletes only what was added since, and clears the DXF data once more.
    EXPECT_EQ(jointSetsDestroyed, 4);
    // The totals are sums of both batches: 3 + 1 joint sets, 2 + 1 seams and 4 + 1 layers. A
    // higher number would mean that elements already deleted by the reset were deleted again.
    EXPECT_EQ(seamsDestroyed, 3);
    EXPECT_EQ(layersDestroyed, 5);
    EXPECT_EQ(dxf.clears, 2);
    // The DXF data outlives the description and stays usable.
    dxf.layers.append(new DXFLayer{QStringLiteral("AFTER"), true, {}, {}, {}});
    // The count is 1 because the destructor had emptied the list before, so the layer just
    // appended is its sole entry.
    EXPECT_EQ(dxf.layers.size(), 1);
}

TEST(ModelData, DestructionWithoutDxfDataDeletesOwnedElements) {
    resetCounters();
    {
        // No DXF data is attached, so dxfData keeps its null default and the destructor has to get
        // past it and still delete the elements.
        ModelData m;
        addOwnedElements(m, 2, 1, 3);
    }
    EXPECT_EQ(jointSetsDestroyed, 2);
    EXPECT_EQ(seamsDestroyed, 1);
    EXPECT_EQ(layersDestroyed, 3);
}

// Temporary descriptions live on the heap and are deleted by their user.
TEST(ModelData, HeapDescriptionIsDeletedWithItsElements) {
    resetCounters();
    auto* m = new ModelData();
    addOwnedElements(*m, 1, 2, 0);
    m->reset();
    // The second batch differs from the first. The reset deletes one joint set and two seams, the
    // delete below another joint set and one layer, which gives the totals 2, 2 and 1.
    addOwnedElements(*m, 1, 0, 1);
    delete m;
    EXPECT_EQ(jointSetsDestroyed, 2);
    EXPECT_EQ(seamsDestroyed, 2);
    EXPECT_EQ(layersDestroyed, 1);
}

}  // namespace modeldata_test
