// The records that the model description holds: the defaults that the data-file reader relies
// on for items missing from a file, and the record operations with behaviour.

#include "fieldtable.h"

#include "modeldata/modeldata.h"

#include <gtest/gtest.h>

using namespace voduzavavedur;
using fieldtable::expectRows;
using kavoro::DVect;

// The records are default-constructed with no reader involved, so a failure here points at a
// member's initial value and not at parsing. The defaults act together: an item left out of a data
// file ends up with the number in these rows.
TEST(RecordDefaults, RockAndFluidMaterials) {
    RockProperty rock;
    // The two friction angles are separate defaults, 25.0 and 26.565, and must not be merged into
    // one constant. The permeability vectors are not all zero either: K1 carries 90 in its second
    // component and K3 in its third, so clearing all three would break two rows.
    expectRows(rock,
               {
                   FIELD(RockProperty, density, 0.0),
                   FIELD(RockProperty, damping, 0.1),
                   FIELD(RockProperty, frictionAngle, 25.0),
                   FIELD(RockProperty, thermalConductivity, 3.0),
                   FIELD(RockProperty, specificHeat, 800.0),
                   FIELD(RockProperty, thermalExpansionCoefficient, 1e-6),
                   FIELD(RockProperty, fractureToughness, 1000000.0),
                   FIELD(RockProperty, anisotropyActive, false),
                   FIELD(RockProperty, permeabilityK1, DVect(0, 90, 0)),
                   FIELD(RockProperty, permeabilityK2, DVect(0, 0, 0)),
                   FIELD(RockProperty, permeabilityK3, DVect(0, 0, 90)),
                   FIELD(RockProperty, flatJointFrictionAngle, 26.565),
                   FIELD(RockProperty, biotsCoefficient, 1.0),
                   FIELD(RockProperty, spatialVariabilityDistribution, QString("gauss")),
                   FIELD(RockProperty, carterLeakOffCoefficient, 0.0),
               },
               "rock");
    FluidProperty fluid;
    // Both viscosity bounds equal the viscosity itself, so the default range is the single value
    // 0.001; code that raises viscosity to 0.01 and leaves the bounds alone puts it outside them.
    // The two deviations start equal to their means, not at zero. A flow index of 1 agrees with
    // the newtonian flag, since a power-law fluid with index 1 is Newtonian.
    expectRows(fluid,
               {
                   FIELD(FluidProperty, density, 0.0),
                   FIELD(FluidProperty, conductivityFactor, 83.333),
                   FIELD(FluidProperty, flowBehaviorIndex, 1.0),
                   FIELD(FluidProperty, flowBehaviorIndexStdDev, 1.0),
                   FIELD(FluidProperty, lowerBoundViscosity, 0.001),
                   FIELD(FluidProperty, upperBoundViscosity, 0.001),
                   FIELD(FluidProperty, viscosity, 0.001),
                   FIELD(FluidProperty, viscosityStdDev, 0.001),
                   FIELD(FluidProperty, newtonian, true),
               },
               "fluid");
}

TEST(RecordDefaults, BoreholesSegmentsClustersAndRows) {
    ZvBorehole borehole;
    // Exact comparison of doubles works here because the value is stored and not computed.
    EXPECT_EQ(borehole.radius, 0.2);
    // A new borehole has a radius but no geometry and no schedule, so code that takes the first
    // segment or rate must check for an empty list.
    EXPECT_TRUE(borehole.segments.empty());
    EXPECT_TRUE(borehole.injectionRates.empty());

    Segment segment;
    // The tunnel counts start at 1 and the orientation at 90, so a segment cleared to zeros is not
    // the same as a default one.
    expectRows(segment,
               {
                   FIELD(Segment, type, 0),
                   FIELD(Segment, tunnelsPerLength, 1.0),
                   FIELD(Segment, tunnelsPerPlane, 1),
                   FIELD(Segment, tunnelInitialOrientation, 90.0),
                   FIELD(Segment, tunnelPhasing, 0.0),
                   FIELD(Segment, linerInstallCement, false),
               },
               "segment");

    Cluster cluster;
    // The perforation count, diameter, factor and discharge coefficient are filled in although
    // pressureLossActive is false, so turning on that flag alone leaves none of them at zero. The
    // initialization type starts at 2, not at the zero that shape has.
    expectRows(cluster,
               {
                   FIELD(Cluster, initializationType, 2),
                   FIELD(Cluster, perforationCount, 12),
                   FIELD(Cluster, perforationDiameter, 0.01),
                   FIELD(Cluster, perforationFactor, 0.807249),
                   FIELD(Cluster, dischargeCoefficient, 0.89),
                   FIELD(Cluster, pressureLossActive, false),
                   FIELD(Cluster, shape, 0),
               },
               "cluster");

    InjectionRate row;
    // The reserved flags do not share a default: the first is true, the other two false. The fluid
    // type is an empty string, and Qt's comparison treats a null QString and an empty one as
    // equal.
    expectRows(row,
               {
                   FIELD(InjectionRate, startTime, 0.0),
                   FIELD(InjectionRate, fluidType, QString()),
                   FIELD(InjectionRate, reservedFlag1, true),
                   FIELD(InjectionRate, reservedFactor, 1.0),
                   FIELD(InjectionRate, reservedFlag2, false),
                   FIELD(InjectionRate, reservedFlag3, false),
               },
               "injection row");
}

TEST(RecordDefaults, SchedulesAndSequences) {
    PumpingSchedule schedule;
    EXPECT_EQ(schedule.fluidTimeStepFactor, 1.0);
    EXPECT_TRUE(schedule.rows.empty());

    InjectionSequence phase;
    // An unset phase holds the word "none", while an injection row starts with an empty fluid
    // type, so an isEmpty() check does not detect a phase without a fluid.
    expectRows(phase,
               {
                   FIELD(InjectionSequence, fluidType, QString("none")),
                   FIELD(InjectionSequence, fluidTimeStepFactor, 1.0),
                   FIELD(InjectionSequence, addPluggingBalls, false),
                   FIELD(InjectionSequence, pluggingBallCount, 0),
               },
               "phase");

    using S = SimSequence;
    SimSequence sequence;
    // For all four phases the state and project-name flags start on and the results-file flags
    // off. The relaxation factor of 0.0 is paired with an inactive flag, so switching the flag on
    // requires setting the factor too.
    expectRows(sequence,
               {
                   FIELD(S, resolutionGroupActive, true), FIELD(S, equilibrateActive, true),
                   FIELD(S, equilibrateActivePhase4, true), FIELD(S, saveStatePhase1, true),
                   FIELD(S, saveStatePhase2, true), FIELD(S, saveStatePhase3, true),
                   FIELD(S, saveStatePhase4, true), FIELD(S, saveStateProjectNamePhase1, true),
                   FIELD(S, saveStateProjectNamePhase2, true), FIELD(S, saveStateProjectNamePhase3, true),
                   FIELD(S, saveStateProjectNamePhase4, true), FIELD(S, saveStateResultsFilePhase1, false),
                   FIELD(S, saveStateResultsFilePhase2, false), FIELD(S, saveStateResultsFilePhase3, false),
                   FIELD(S, saveStateResultsFilePhase4, false), FIELD(S, fluidNodesSearchFactor, 0.25),
                   FIELD(S, relaxationGridFactor, 0.0), FIELD(S, relaxationGridFactorActive, false),
                   FIELD(S, incrementCrackCounter, true), FIELD(S, allowApertureChange, true),
                   FIELD(S, resetPressure, false), FIELD(S, resetSubGrid, false),
               },
               "sequence");
}

TEST(RecordDefaults, DesignsPlaceOneClusterWithAWeakJoint) {
    StageDesign stage;
    // Layers are on by default, and each one multiplies the previous resolution by the layer
    // factor: a base of 6 gives one layer at 6 * 1.33 = 7.98. The default base resolution is 0.0,
    // which stays 0 under any factor, so it has to be set first. The nested domain's seam type is
    // 1 here, whereas a ResolutionSpecification on its own starts at 0.
    expectRows(stage,
               {
                   FIELD(StageDesign, clusterCount, 1),
                   FIELD(StageDesign, installVariableResolution, true),
                   FIELD(StageDesign, createResolutionLayers, true),
                   FIELD(StageDesign, resolutionLayerCount, 1),
                   FIELD(StageDesign, layerResolutionFactor, 1.33),
                   FIELD(StageDesign, firstLayerDimension, 1.0),
                   FIELD(StageDesign, layerDimensionFactor, 1.0),
                   FIELD(StageDesign, overrideWidth, false),
                   FIELD(StageDesign, resolutionDomain.seamType, 1),
                   FIELD(StageDesign, resolutionDomain.flatJointContactPoints, 3),
                   FIELD(StageDesign, resolutionDomain.localResolution, 0.0),
               },
               "stage design");

    ClusterDesign design;
    // The joint description is compared as exact text, including the equals sign and the space
    // after it. The nested cluster must show the same 12 perforations of 0.01 as a Cluster built
    // on its own.
    expectRows(design,
               {
                   FIELD(ClusterDesign, installJoint, true),
                   FIELD(ClusterDesign, jointRadiusFactor, 1.0),
                   FIELD(ClusterDesign, joint.description, std::string("Weak= (0.10)")),
                   FIELD(ClusterDesign, joint.label, QString("Built-in")),
                   FIELD(ClusterDesign, installPressureHistory, false),
                   FIELD(ClusterDesign, installPressureDropHistory, false),
                   FIELD(ClusterDesign, installFlowRateHistory, false),
                   FIELD(ClusterDesign, installFractureAreaHistory, false),
                   FIELD(ClusterDesign, installVolumeHistory, false),
                   FIELD(ClusterDesign, cluster.perforationCount, 12),
                   FIELD(ClusterDesign, cluster.perforationDiameter, 0.01),
               },
               "cluster design");

    // A copied design carries its own joint.
    ClusterDesign copy = design;
    // The changes are made after the copy, so a joint held through a shared pointer would show
    // them in the source design and fail both checks below.
    copy.joint.description = "Strong (0.90)";
    // The source list starts empty; after this append the copy holds one id and the source must
    // still hold none.
    copy.joint.seamIds.append(4);
    EXPECT_EQ(design.joint.description, "Weak= (0.10)");
    EXPECT_TRUE(design.joint.seamIds.isEmpty());
}

TEST(RecordDefaults, HistoriesAndDomains) {
    History history;
    // The stimulated-area layer starts at -1, which is not a valid list index, so it must be
    // tested before use as one; 0 would select a first layer. Of the four flags only
    // macrocrackAreaMethod starts true.
    expectRows(history,
               {
                   FIELD(History, type, 0),
                   FIELD(History, name, QString()),
                   FIELD(History, referencePoint, DVect(0, 0, 0)),
                   FIELD(History, stimulatedAreaType, 0),
                   FIELD(History, stimulatedAreaLayer, -1),
                   FIELD(History, accumulateByLayer, false),
                   FIELD(History, includePreExistingJoints, false),
                   FIELD(History, macrocrackAreaMethod, true),
                   FIELD(History, fromWellTrajectory, false),
               },
               "history");

    ResolutionSpecification domain;
    // The flat-joint multiplier and contact points have values even though usesFlatJointModel is
    // false. The seam type of 0 is the record's own default, which StageDesign replaces with 1 in
    // its nested domain.
    expectRows(domain,
               {
                   FIELD(ResolutionSpecification, shape, 0),
                   FIELD(ResolutionSpecification, seamType, 0),
                   FIELD(ResolutionSpecification, localResolution, 0.0),
                   FIELD(ResolutionSpecification, usesFlatJointModel, false),
                   FIELD(ResolutionSpecification, flatJointRadiusMultiplier, 0.5),
                   FIELD(ResolutionSpecification, flatJointContactPoints, 3),
                   FIELD(ResolutionSpecification, name, QString()),
               },
               "resolution domain");

    DepletionSpecification depletion;
    // A default depletion has a zero pressure drop and names no layer, so both have to be filled
    // in before it describes a change.
    EXPECT_EQ(depletion.pressureDrop, 0.0);
    EXPECT_FALSE(depletion.usesGlobalCoordinate);
    EXPECT_TRUE(depletion.layerName.isEmpty());
}
