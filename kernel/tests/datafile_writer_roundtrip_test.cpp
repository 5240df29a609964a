// Dataset writer and reader together: a model description with non-default values on every
// page the writer fills is written, read back into a fresh description, and compared member
// by member.

#include "datafile/datafileload.h"
#include "datafile/zvdata2file.h"

#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tuple>
#include <typeinfo>

namespace datafile_writer_roundtrip_test {

using namespace voduzavavedur;

// ---- Member-by-member comparison ----

#define SAME(member) EXPECT_EQ(a.member, b.member) << where << ": " #member

// SAME pastes its argument after "a." and "b.", so a helper that uses it needs parameters or
// locals with exactly the names a, b and where. The argument can be a getter call as well as a
// field, as here. EXPECT_EQ records a mismatch and lets the helper go on, so one run lists several
// wrong members. The comparison is exact, with no tolerance for doubles, which is why the test
// values must fit the number form of the file.
void expectSame(const Distribution& a, const Distribution& b, const std::string& where) {
    SAME(val());
    SAME(stdDev());
    SAME(distribution());
}

// The name is compared along with the numbers, because the table in the model stores it twice: as
// the map key, which expectSameModel looks up, and as this member. The viscosities and the flow
// indices are both checked whatever newtonian says, so a fluid has to keep the values its current
// mode may not use.
void expectSame(const FluidProperty& a, const FluidProperty& b, const std::string& where) {
    SAME(name);
    SAME(density);
    SAME(bulkModulus);
    SAME(thermalConductivity);
    SAME(specificHeat);
    SAME(thermalExpansionCoefficient);
    SAME(flowConsistencyIndex);
    SAME(flowBehaviorIndex);
    SAME(flowConsistencyIndexStdDev);
    SAME(flowBehaviorIndexStdDev);
    SAME(lowerBoundViscosity);
    SAME(upperBoundViscosity);
    SAME(viscosity);
    SAME(viscosityStdDev);
    SAME(inertialFactor);
    SAME(newtonian);
    SAME(carterLeakOffCoefficient);
    SAME(carterSpurtLossCoefficient);
}

// Standard deviations come in two groups, the plain ones and the spatial ones, and a value that
// lands in the wrong group fails here because fillModel gives them different numbers, for instance
// 1e9 for youngsModulusStdDev and 2e9 for youngsModulusSpatialStdDev.
void expectSame(const RockProperty& a, const RockProperty& b, const std::string& where) {
    SAME(name);
    SAME(density);
    SAME(youngsModulus);
    SAME(youngsModulusStdDev);
    SAME(poissonsRatio);
    SAME(ucs);
    SAME(ucsStdDev);
    SAME(tensileStrength);
    SAME(tensileStrengthStdDev);
    SAME(damping);
    SAME(frictionAngle);
    SAME(permeability);
    SAME(porosity);
    SAME(thermalConductivity);
    SAME(specificHeat);
    SAME(thermalExpansionCoefficient);
    SAME(fractureToughness);
    SAME(fractureToughnessStdDev);
    SAME(anisotropyActive);
    SAME(anisotropyDipAngle);
    SAME(anisotropyDipDirection);
    SAME(anisotropyYoungsModulus);
    SAME(anisotropyTensileStrength);
    // These three are vectors and are compared whole, so one wrong component fails the entire
    // vector. The anisotropy values above are compared even when anisotropyActive is false.
    SAME(permeabilityK1);
    SAME(permeabilityK2);
    SAME(permeabilityK3);
    SAME(flatJointFrictionAngle);
    SAME(biotsCoefficient);
    SAME(youngsModulusSpatialStdDev);
    SAME(fractureToughnessSpatialStdDev);
    SAME(ucsSpatialStdDev);
    SAME(tensileStrengthSpatialStdDev);
    SAME(spatialVariabilityDistribution);
    SAME(carterLeakOffCoefficient);
    SAME(carterSpurtLossCoefficient);
}

// Holds the members that the joint set kinds share. It takes the base type, and expectSameJointSet
// or the JointSetStat overload calls it before looking at what belongs to one kind, so a new
// shared member needs adding just once, here.
void expectSameCommon(const JointSet& a, const JointSet& b, const std::string& where) {
    SAME(description);
    SAME(itemId);
    SAME(tensileStrength);
    SAME(cohesion);
    SAME(friction);
    SAME(normalStiffness);
    SAME(shearStiffness);
    SAME(dilationAngle);
    SAME(zeroDilationSlip);
    SAME(filename);
    SAME(impermeable);
    SAME(excludeFromSubLatticeCreation);
    SAME(usesGlobalCoordinate);
    // Only the statistical items carry a spread and a distribution name.
    SAME(getAperture().val());
}

// Serves both a statistical set and the single joints stored inside it. expectSameJointSet passes
// single as false; the loop at the end calls the function again with true for the entries of
// singleJoints, and that call returns early, so the recursion stops after one level.
void expectSame(const JointSetStat& a, const JointSetStat& b, const std::string& where, bool single) {
    expectSameCommon(a, b, where);
    SAME(referencePoint);
    SAME(label);
    SAME(crackInitialization);
    SAME(gap);
    SAME(fromWellTrajectoryBuild);
    // Each suffix extends the label, so a failure names its exact place. A wrong mean dip in the
    // second single joint of the first set is reported as "joint set 0 single 1 dip angle: val()".
    expectSame(a.dipAngle, b.dipAngle, where + " dip angle");
    expectSame(a.dipDirection, b.dipDirection, where + " dip direction");
    expectSame(a.radius, b.radius, where + " radius");
    // A single joint stops here. What follows describes a family of joints, such as spacing, count
    // and shape, and fillModel leaves those members unset in single joints. The aperture value of
    // a single joint has already been checked in expectSameCommon; just its spread and
    // distribution name are passed over.
    if (single)
        return;
    expectSame(a.getAperture(), b.getAperture(), where + " aperture");
    expectSame(a.spacing, b.spacing, where + " spacing");
    expectSame(a.areaRatio, b.areaRatio, where + " area ratio");
    SAME(number);
    SAME(translation);
    SAME(dipRotation);
    SAME(dipDirectionRotation);
    SAME(jointShape);
    SAME(length);
    SAME(width);
    // The sizes must match before the loop indexes both vectors. ASSERT_EQ returns from this
    // helper alone, not from the test: the caller carries on with the next joint set. It also
    // needs a function that returns void, which holds for the comparison helpers here.
    ASSERT_EQ(a.singleJoints.size(), b.singleJoints.size()) << where;
    for (std::size_t k = 0; k < a.singleJoints.size(); ++k)
        expectSame(a.singleJoints[k], b.singleJoints[k], where + " single " + std::to_string(k), true);
}

// The stiffness flag says whether the polygons carry stiffnesses worth comparing. The Fracman
// branch passes true and the rectangle branch passes false. Vertices are compared as a list, so
// the same polygon starting from another corner counts as different.
void expectSame(const QVector<FracturePolygon>& a, const QVector<FracturePolygon>& b, const std::string& where,
                bool stiffness) {
    ASSERT_EQ(a.size(), b.size()) << where;
    for (qsizetype k = 0; k < a.size(); ++k) {
        EXPECT_EQ(a[k].vertices, b[k].vertices) << where << " fracture " << k;
        EXPECT_EQ(a[k].aperture, b[k].aperture) << where << " fracture " << k;
        if (stiffness) {
            EXPECT_EQ(a[k].normalStiffness, b[k].normalStiffness) << where << " fracture " << k;
            EXPECT_EQ(a[k].shearStiffness, b[k].shearStiffness) << where << " fracture " << k;
        }
    }
}

// Picks the comparison by the dynamic type of the set. Both pointers must be non-null, since
// typeid on a dereferenced null pointer throws. The first cast that succeeds wins, so a class
// derived from a listed kind would be handled by its parent's branch, and a new kind needs a
// branch of its own to have more than its type compared.
void expectSameJointSet(const JointSet* pa, const JointSet* pb, const std::string& where) {
    // This has to come first. Once the dynamic types are known to be equal, a cast that works for
    // pa works for pb too, so the branches below can dereference the second cast without a null
    // check.
    ASSERT_EQ(typeid(*pa), typeid(*pb)) << where;
    if (const auto* s = dynamic_cast<const JointSetStat*>(pa)) {
        expectSame(*s, *dynamic_cast<const JointSetStat*>(pb), where, false);
    } else if (const auto* d = dynamic_cast<const JointSetDFN*>(pa)) {
        // The new names a and b refer to the derived type, which lets SAME reach members that the
        // base class does not have. The branches below repeat the pattern.
        const auto& a = *d;
        const auto& b = *dynamic_cast<const JointSetDFN*>(pb);
        expectSameCommon(a, b, where);
        SAME(referencePoint);
        ASSERT_EQ(a.triangles.size(), b.triangles.size()) << where;
        for (std::size_t k = 0; k < a.triangles.size(); ++k) {
            EXPECT_EQ(a.triangles[k].point1, b.triangles[k].point1) << where;
            EXPECT_EQ(a.triangles[k].point2, b.triangles[k].point2) << where;
        }
    } else if (const auto* f = dynamic_cast<const JointSetFracman*>(pa)) {
        const auto& a = *f;
        const auto& b = *dynamic_cast<const JointSetFracman*>(pb);
        expectSameCommon(a, b, where);
        SAME(translationX);
        SAME(translationY);
        SAME(translationZ);
        SAME(jointPropertyNames);
        // Passes true because Fracman polygons carry their own stiffnesses; fillModel gives its
        // polygon 3e9 and 2e9.
        expectSame(a.fractures, b.fractures, where, true);
    } else if (const auto* r = dynamic_cast<const JointSetRect*>(pa)) {
        const auto& a = *r;
        const auto& b = *dynamic_cast<const JointSetRect*>(pb);
        expectSameCommon(a, b, where);
        SAME(translationX);
        SAME(translationY);
        SAME(translationZ);
        // Passes false, so the stiffnesses of rectangle polygons are left out. fillModel passes
        // zeros for them.
        expectSame(a.fractures, b.fractures, where, false);
    } else if (const auto* x = dynamic_cast<const JointSetDXF*>(pa)) {
        const auto& a = *x;
        const auto& b = *dynamic_cast<const JointSetDXF*>(pb);
        expectSameCommon(a, b, where);
        SAME(translationX);
        SAME(translationY);
        SAME(translationZ);
        SAME(rotation);
        // The facet count is asserted before the loop, because an index past the end of the
        // shorter list would be out of range. Facets are matched by position, so their order in
        // the list counts.
        ASSERT_EQ(a.faces.facets.size(), b.faces.facets.size()) << where;
        for (qsizetype k = 0; k < a.faces.facets.size(); ++k) {
            EXPECT_EQ(a.faces.facets[k].v1, b.faces.facets[k].v1) << where;
            EXPECT_EQ(a.faces.facets[k].v3, b.faces.facets[k].v3) << where;
        }
    }
}

// The last parameter decides whether fromWellTrajectory is compared. The model's own domains use
// the default, true. Domains inside a simulation sequence pass false, so a difference in that one
// flag is accepted there, although fillModel sets it in the sequence's first domain too.
void expectSame(const ResolutionSpecification& a, const ResolutionSpecification& b, const std::string& where,
                bool withWellFlag = true) {
    SAME(originEast);
    SAME(originNorth);
    SAME(originUp);
    SAME(dip);
    SAME(dipDirection);
    SAME(thickness);
    SAME(shape);
    SAME(length);
    SAME(width);
    SAME(seamType);
    SAME(point1X);
    SAME(point1Y);
    SAME(point1Z);
    SAME(point2X);
    SAME(point2Y);
    SAME(point2Z);
    SAME(localResolution);
    SAME(usesGlobalCoordinate);
    SAME(usesFlatJointModel);
    SAME(flatJointRadiusMultiplier);
    SAME(flatJointContactPoints);
    SAME(name);
    if (withWellFlag) {
        SAME(fromWellTrajectory);
    }
}

// Used for the injection rows of a borehole. Rows of a pumping schedule have the same type, but
// expectSameModel compares those with tuples instead, so a new member of InjectionRate must be
// added in both places.
void expectSame(const InjectionRate& a, const InjectionRate& b, const std::string& where) {
    SAME(startTime);
    SAME(finishTime);
    SAME(initialRate);
    SAME(finalRate);
    SAME(initialProppantConcentration);
    SAME(finalProppantConcentration);
    SAME(fluidVolume);
    SAME(fluidType);
    SAME(proppantType);
    SAME(proppantSize);
    SAME(stageName);
}

// The include list and the cyclic table are compared as whole containers, so a missing, extra or
// altered entry fails the member as one mismatch.
void expectSame(const Cluster& a, const Cluster& b, const std::string& where) {
    SAME(originEast);
    SAME(originNorth);
    SAME(originUp);
    SAME(radius);
    SAME(distanceFromSegmentStart);
    SAME(initializationType);
    SAME(pressureLossActive);
    SAME(perforationCount);
    SAME(perforationDiameter);
    SAME(perforationFactor);
    SAME(dischargeCoefficient);
    SAME(shape);
    SAME(cylinderLength);
    SAME(selectFluidNodes);
    SAME(jointSetIncludeList);
    SAME(stageName);
    SAME(cyclicTable);
}

// Members for perforation tunnels, open holes and liners are compared regardless of the segment's
// type. A segment must therefore bring back the values of the kinds it is not currently using.
void expectSame(const Segment& a, const Segment& b, const std::string& where) {
    SAME(startEast);
    SAME(startNorth);
    SAME(startUp);
    SAME(endEast);
    SAME(endNorth);
    SAME(endUp);
    SAME(type);
    SAME(tunnelsPerLength);
    SAME(tunnelLength);
    SAME(tunnelPhasing);
    SAME(tunnelInitialOrientation);
    SAME(tunnelRadius);
    SAME(tunnelsPerPlane);
    SAME(vorstalActive);
    SAME(vorstalRemoveMaterial);
    SAME(vorstalCentralTunnelDistance);
    SAME(vorstalInclinedTunnelRadius);
    SAME(tunnelTipRadius);
    SAME(vorstalAngle);
    SAME(stageName);
    SAME(openHoleTopRadius);
    SAME(openHoleBottomRadius);
    SAME(measuredDepth);
    SAME(linerInstallInterface);
    SAME(linerInterfaceAperture);
    SAME(linerThickness);
    SAME(linerResolution);
    SAME(linerInstallCement);
    SAME(linerCementThickness);
    // Clusters are matched by position. The label grows with the nesting, so the second cluster of
    // the first segment in the first borehole shows up as "borehole 0 segment 0 cluster 1".
    ASSERT_EQ(a.clusters.size(), b.clusters.size()) << where;
    for (std::size_t k = 0; k < a.clusters.size(); ++k)
        expectSame(a.clusters[k], b.clusters[k], where + " cluster " + std::to_string(k));
}

// Compares a sequence from the simulation page or one from the resource table. withResolution is
// true for page sequences and false for resources, which have neither resolution domains nor well
// stages to compare.
void expectSame(const SimSequence& a, const SimSequence& b, const std::string& where, bool withResolution) {
    SAME(description);
    SAME(resetSubGrid);
    SAME(saveStatePhase3);
    SAME(saveStateProjectNamePhase3);
    SAME(saveStateResultsFilePhase3);
    SAME(resolutionGroupActive);
    SAME(relaxationGridFactorActive);
    SAME(fluidNodesSearchFactor);
    SAME(relaxationGridFactor);
    SAME(incrementCrackCounter);
    SAME(saveStatePhase1);
    SAME(saveStateProjectNamePhase1);
    SAME(saveStateResultsFilePhase1);
    SAME(equilibrateActive);
    SAME(elasticModePhase2);
    SAME(equilibrateTime);
    SAME(resetNodeDisplacement);
    SAME(saveStatePhase2);
    SAME(saveStateProjectNamePhase2);
    SAME(saveStateResultsFilePhase2);
    SAME(resetSubGridPhase2);
    SAME(equilibrateActivePhase4);
    SAME(elasticModePhase4);
    SAME(equilibrateTimePhase4);
    SAME(resetNodeDisplacementPhase4);
    SAME(resetPressure);
    SAME(uniformPressure);
    SAME(saveStatePhase4);
    SAME(saveStateProjectNamePhase4);
    SAME(saveStateResultsFilePhase4);
    SAME(allowApertureChange);
    SAME(resetSubGridPhase4);
    ASSERT_EQ(a.phases.size(), b.phases.size()) << where;
    for (qsizetype k = 0; k < a.phases.size(); ++k) {
        // The phases are called x and y because a and b already name the sequences here. SAME
        // therefore cannot be used, and the checks are written out in full.
        const InjectionSequence& x = a.phases[k];
        const InjectionSequence& y = b.phases[k];
        EXPECT_EQ(x.pumpingSchedule, y.pumpingSchedule) << where;
        EXPECT_EQ(x.fluidType, y.fluidType) << where;
        EXPECT_EQ(x.fluidTimeStepFactor, y.fluidTimeStepFactor) << where;
        EXPECT_EQ(x.startTime, y.startTime) << where;
        EXPECT_EQ(x.pumpingTime, y.pumpingTime) << where;
        EXPECT_EQ(x.toughnessDominatedRegime, y.toughnessDominatedRegime) << where;
        EXPECT_EQ(x.approximatePressureGradient, y.approximatePressureGradient) << where;
        EXPECT_EQ(x.addPluggingBalls, y.addPluggingBalls) << where;
        EXPECT_EQ(x.pluggingBallCount, y.pluggingBallCount) << where;
        // Well stages belong to page sequences. A resource is compared without them, in line with
        // fillModel, which clears them from the phases of its template.
        if (withResolution) {
            EXPECT_EQ(x.wellStages, y.wellStages) << where;
        }
    }
    if (!withResolution)
        return;
    // Domains inside a sequence are compared without their well-trajectory flag, hence the false
    // in the call below.
    ASSERT_EQ(a.resolutionSpecifications.size(), b.resolutionSpecifications.size()) << where;
    for (std::size_t k = 0; k < a.resolutionSpecifications.size(); ++k)
        expectSame(a.resolutionSpecifications[k], b.resolutionSpecifications[k], where + " resolution", false);
}

// Works in two parts: getters that both seam kinds share, then either the surface of a DXF seam or
// the shape, geometry and pressure of a parametric one. As with joint sets, the type check comes
// first so that the cast of pb cannot give null.
void expectSameSeam(const Seam* pa, const Seam* pb, const std::string& where) {
    ASSERT_EQ(typeid(*pa), typeid(*pb)) << where;
    const Seam& a = *pa;
    const Seam& b = *pb;
    SAME(getUsesGlobalCoordinate());
    SAME(getMaterial());
    SAME(getStressActive());
    SAME(getSigma1());
    SAME(getSigma2());
    SAME(getSigma3());
    SAME(getGradients());
    SAME(getContactPoints());
    SAME(getDiskRadiusMultiplier());
    if (const auto* dxf = dynamic_cast<const SeamDXF*>(pa)) {
        const SeamDXF& x = *dxf;
        const SeamDXF& y = *dynamic_cast<const SeamDXF*>(pb);
        EXPECT_EQ(x.fileName, y.fileName) << where;
        EXPECT_EQ(x.rotation, y.rotation) << where;
        EXPECT_EQ(x.translation, y.translation) << where;
        ASSERT_EQ(x.surface.facets.size(), y.surface.facets.size()) << where;
        for (qsizetype k = 0; k < x.surface.facets.size(); ++k)
            EXPECT_EQ(x.surface.facets[k].v2, y.surface.facets[k].v2) << where;
        // A DXF seam ends here. The getters below concern a seam given by origin, dip and extent
        // or by its own pressure, and fillModel sets none of them on its DXF seam.
        return;
    }
    // getShape takes an int variable, and each side gets its own so that neither call can disturb
    // the other. The check is on the two returned shapes.
    int shapeA = 0;
    int shapeB = 0;
    EXPECT_EQ(a.getShape(shapeA), b.getShape(shapeB)) << where;
    SAME(getOrigin());
    SAME(getSpringModel());
    SAME(getDip());
    SAME(getDipDirection());
    SAME(getThickness());
    SAME(getWidth());
    SAME(getLength());
    SAME(getSeamType());
    SAME(getExcavationState());
    SAME(getPoint1());
    SAME(getPoint2());
    SAME(getUsesDefaultResolution());
    SAME(getResolution());
    SAME(getPressureActive());
    SAME(getPressureType());
    SAME(getConstantPressure());
    SAME(getApplyPressureGradient());
    SAME(getPressureGradient());
    SAME(getGradientElevation());
    SAME(getCarterLeakoffActive());
}

// The top-level comparison, made page by page. It is not symmetric: a must be the model that was
// written and b the one that was loaded, because the expected resource list further down is worked
// out from a. A fatal mismatch in this function ends the comparison, while one inside a helper
// ends that helper alone.
void expectSameModel(const ModelData& a, const ModelData& b) {
    const std::string where = "model";
    // Tables.
    ASSERT_EQ(a.fluidProperties.size(), b.fluidProperties.size());
    // Equal sizes plus a check that b has each key of a together prove that both tables hold the
    // same keys, so no second loop over b is needed. The count must be asserted before at(), which
    // throws on a missing key and would hide which name was lost.
    for (const auto& [key, fluid] : a.fluidProperties) {
        ASSERT_EQ(b.fluidProperties.count(key), 1u) << key;
        expectSame(fluid, b.fluidProperties.at(key), "fluid " + key);
    }
    ASSERT_EQ(a.rockProperties.size(), b.rockProperties.size());
    for (const auto& [key, rock] : a.rockProperties) {
        ASSERT_EQ(b.rockProperties.count(key), 1u) << key;
        expectSame(rock, b.rockProperties.at(key), "rock " + key);
    }
    ASSERT_EQ(a.clusterDesigns.size(), b.clusterDesigns.size());
    // A design embeds a full cluster and a full joint, but the checks cover just the members that
    // a design gives a value to, the same ones fillModel sets. They are compared member by member
    // for that reason, instead of through the Cluster and JointSetStat overloads.
    for (const auto& [key, design] : a.clusterDesigns) {
        ASSERT_EQ(b.clusterDesigns.count(key), 1u) << key;
        const ClusterDesign& other = b.clusterDesigns.at(key);
        const std::string w = "cluster design " + key;
        EXPECT_EQ(design.name, other.name) << w;
        EXPECT_EQ(design.cluster.shape, other.cluster.shape) << w;
        EXPECT_EQ(design.cluster.dischargeCoefficient, other.cluster.dischargeCoefficient) << w;
        EXPECT_EQ(design.cluster.perforationCount, other.cluster.perforationCount) << w;
        EXPECT_EQ(design.cluster.perforationDiameter, other.cluster.perforationDiameter) << w;
        EXPECT_EQ(design.cluster.perforationFactor, other.cluster.perforationFactor) << w;
        EXPECT_EQ(design.cluster.pressureLossActive, other.cluster.pressureLossActive) << w;
        EXPECT_EQ(design.cluster.cylinderLength, other.cluster.cylinderLength) << w;
        EXPECT_EQ(design.cluster.radius, other.cluster.radius) << w;
        EXPECT_EQ(design.installJoint, other.installJoint) << w;
        EXPECT_EQ(design.jointRadiusFactor, other.jointRadiusFactor) << w;
        EXPECT_EQ(design.joint.description, other.joint.description) << w;
        EXPECT_EQ(design.joint.tensileStrength, other.joint.tensileStrength) << w;
        EXPECT_EQ(design.joint.friction, other.joint.friction) << w;
        EXPECT_EQ(design.joint.cohesion, other.joint.cohesion) << w;
        EXPECT_EQ(design.joint.normalStiffness, other.joint.normalStiffness) << w;
        EXPECT_EQ(design.joint.shearStiffness, other.joint.shearStiffness) << w;
        EXPECT_EQ(design.joint.dilationAngle, other.joint.dilationAngle) << w;
        EXPECT_EQ(design.joint.zeroDilationSlip, other.joint.zeroDilationSlip) << w;
        // Just the aperture value is checked. The distribution name and spread that fillModel
        // passes along with it may change in a round trip without failing the test.
        EXPECT_EQ(design.joint.getAperture().val(), other.joint.getAperture().val()) << w;
        EXPECT_EQ(design.installPressureHistory, other.installPressureHistory) << w;
        EXPECT_EQ(design.installPressureDropHistory, other.installPressureDropHistory) << w;
        EXPECT_EQ(design.installFlowRateHistory, other.installFlowRateHistory) << w;
        EXPECT_EQ(design.installFractureAreaHistory, other.installFractureAreaHistory) << w;
        EXPECT_EQ(design.installVolumeHistory, other.installVolumeHistory) << w;
    }
    // Comparing the key lists settles names and count in one step. It relies on both containers
    // listing their keys in the same, sorted order, so that the order of insertion makes no
    // difference.
    ASSERT_EQ(a.stageDesigns.keys(), b.stageDesigns.keys());
    for (const QString& key : a.stageDesigns.keys()) {
        // Indexing is fine without a presence check, because the key lists have just been found
        // equal. Both models are const, so a lookup cannot add an entry to either.
        const StageDesign& x = a.stageDesigns[key];
        const StageDesign& y = b.stageDesigns[key];
        const std::string w = "stage design " + key.toStdString();
        EXPECT_EQ(x.name, y.name) << w;
        EXPECT_EQ(x.clusterCount, y.clusterCount) << w;
        EXPECT_EQ(x.clusterDesignName, y.clusterDesignName) << w;
        EXPECT_EQ(x.clusterSpacing, y.clusterSpacing) << w;
        EXPECT_EQ(x.installVariableResolution, y.installVariableResolution) << w;
        EXPECT_EQ(x.resolutionDomain.localResolution, y.resolutionDomain.localResolution) << w;
        EXPECT_EQ(x.resolutionDomain.length, y.resolutionDomain.length) << w;
        EXPECT_EQ(x.resolutionDomain.thickness, y.resolutionDomain.thickness) << w;
        EXPECT_EQ(x.resolutionDomain.width, y.resolutionDomain.width) << w;
        EXPECT_EQ(x.resolutionDomain.dipDirection, y.resolutionDomain.dipDirection) << w;
        EXPECT_EQ(x.resolutionDipDirectionType, y.resolutionDipDirectionType) << w;
        EXPECT_EQ(x.createResolutionLayers, y.createResolutionLayers) << w;
        EXPECT_EQ(x.layerResolutionFactor, y.layerResolutionFactor) << w;
        EXPECT_EQ(x.resolutionLayerCount, y.resolutionLayerCount) << w;
        EXPECT_EQ(x.firstLayerDimension, y.firstLayerDimension) << w;
        EXPECT_EQ(x.layerDimensionFactor, y.layerDimensionFactor) << w;
        EXPECT_EQ(x.overrideWidth, y.overrideWidth) << w;
    }
    ASSERT_EQ(a.clusterColors.keys(), b.clusterColors.keys());
    for (const QString& key : a.clusterColors.keys()) {
        const ClusterColor& x = a.clusterColors[key];
        const ClusterColor& y = b.clusterColors[key];
        // std::tie builds a tuple of references, so the four channels are compared in one
        // expectation and a failure is reported once for the colour, with its key.
        EXPECT_EQ(std::tie(x.red, x.green, x.blue, x.alpha), std::tie(y.red, y.green, y.blue, y.alpha)) << key.toStdString();
    }
    ASSERT_EQ(a.pumpingSchedules.size(), b.pumpingSchedules.size());
    for (const auto& [key, s] : a.pumpingSchedules) {
        ASSERT_EQ(b.pumpingSchedules.count(key), 1u) << key;
        const PumpingSchedule& t = b.pumpingSchedules.at(key);
        EXPECT_EQ(s.name, t.name);
        EXPECT_EQ(s.fluidType, t.fluidType);
        EXPECT_EQ(s.fluidTimeStepFactor, t.fluidTimeStepFactor);
        // A schedule's rows form a time table, so they are matched by position. The numbers go in
        // one tuple and the names in a second, so a failure tells whether a value or a reference
        // was lost.
        ASSERT_EQ(s.rows.size(), t.rows.size());
        for (std::size_t r = 0; r < s.rows.size(); ++r) {
            const InjectionRate& x = s.rows[r];
            const InjectionRate& y = t.rows[r];
            EXPECT_EQ(std::tie(x.startTime, x.finishTime, x.initialRate, x.finalRate, x.initialProppantConcentration,
                               x.finalProppantConcentration, x.fluidVolume),
                      std::tie(y.startTime, y.finishTime, y.initialRate, y.finalRate, y.initialProppantConcentration,
                               y.finalProppantConcentration, y.fluidVolume))
                << key << " row " << r;
            EXPECT_EQ(std::tie(x.fluidType, x.proppantType, x.proppantSize, x.stageName),
                      std::tie(y.fluidType, y.proppantType, y.proppantSize, y.stageName))
                << key << " row " << r;
        }
    }
    ASSERT_EQ(a.conductivityCurves.keys(), b.conductivityCurves.keys());
    for (const QString& key : a.conductivityCurves.keys()) {
        // One name maps to a list of curves. Their order counts, since curve c of one list is
        // compared with curve c of the other whatever the concentrations are.
        const auto& x = a.conductivityCurves[key];
        const auto& y = b.conductivityCurves[key];
        ASSERT_EQ(x.size(), y.size());
        for (qsizetype c = 0; c < x.size(); ++c) {
            EXPECT_EQ(x[c].concentration, y[c].concentration);
            EXPECT_EQ(x[c].points, y[c].points);
        }
    }

    // Main rock and stresses.
    SAME(modelType);
    // From here on SAME works on the models themselves, through the parameters a and b and the
    // local label "model". A failure reads, for example, "model: azimuth".
    SAME(mpiDomainCommunicator);
    SAME(referencePoint);
    SAME(springModel);
    SAME(material);
    SAME(length);
    SAME(height);
    SAME(width);
    SAME(azimuth);
    SAME(stressTop);
    SAME(stressBottom);
    SAME(sigma1);
    SAME(sigma2);
    SAME(sigma3);
    SAME(sigma1Gradient);
    SAME(sigma2Gradient);
    SAME(sigma3Gradient);

    // Joint sets, in list order.
    ASSERT_EQ(a.jointSets.size(), b.jointSets.size());
    // Sets are matched by position, so the index in a message can be looked up in fillModel: 0 is
    // the statistical set, 1 the DFN set, 2 Fracman, 3 the rectangles and 4 the DXF set.
    for (std::size_t i = 0; i < a.jointSets.size(); ++i)
        expectSameJointSet(a.jointSets[i], b.jointSets[i], "joint set " + std::to_string(i));

    // Seams, domains, proppant, wells, boreholes, sequences and histories.
    ASSERT_EQ(a.seams.size(), b.seams.size());
    // Index 0 is the parametric seam of fillModel and index 1 the DXF seam.
    for (std::size_t i = 0; i < a.seams.size(); ++i)
        expectSameSeam(a.seams[i], b.seams[i], "seam " + std::to_string(i));
    ASSERT_EQ(a.resolutionSpecifications.size(), b.resolutionSpecifications.size());
    for (std::size_t i = 0; i < a.resolutionSpecifications.size(); ++i)
        expectSame(a.resolutionSpecifications[i], b.resolutionSpecifications[i], "resolution " + std::to_string(i));
    ASSERT_EQ(a.depletionSpecifications.size(), b.depletionSpecifications.size());
    for (std::size_t i = 0; i < a.depletionSpecifications.size(); ++i) {
        const DepletionSpecification& x = a.depletionSpecifications[i];
        const DepletionSpecification& y = b.depletionSpecifications[i];
        EXPECT_EQ(std::tie(x.name, x.originEast, x.originNorth, x.originUp, x.height, x.radius1, x.radius2, x.pressureDrop,
                           x.usesGlobalCoordinate, x.layerName),
                  std::tie(y.name, y.originEast, y.originNorth, y.originUp, y.height, y.radius1, y.radius2, y.pressureDrop,
                           y.usesGlobalCoordinate, y.layerName));
    }
    // The argument of SAME may be a path through a nested struct: it expands to
    // a.proppantSettings.particleDiameter against the same path in b. The fluid settings below use
    // this as well.
    SAME(proppantSettings.particleDiameter);
    SAME(proppantSettings.particleDensity);
    SAME(proppantSettings.maxNoLoadPackingFraction);
    SAME(proppantSettings.packedProppantModulus);
    SAME(proppantSettings.screenOutRatio);
    SAME(proppantSettings.conductivityVsStress);
    SAME(proppantSettings.settlingVelocityVsConcentration);
    SAME(proppantSettings.permeabilityCalculationMethod);
    SAME(proppantSettings.conductivityTableName);
    SAME(proppantSettings.proppantViscosityEffect);
    ASSERT_EQ(a.wellGeometries.size(), b.wellGeometries.size());
    for (const auto& [key, well] : a.wellGeometries) {
        ASSERT_EQ(b.wellGeometries.count(key), 1u) << key;
        const WellGeometry& other = b.wellGeometries.at(key);
        EXPECT_EQ(std::tie(well.name, well.radius, well.usesGlobalCoordinate, well.built, well.locationEast,
                           well.locationNorth, well.locationTop),
                  std::tie(other.name, other.radius, other.usesGlobalCoordinate, other.built, other.locationEast,
                           other.locationNorth, other.locationTop))
            << key;
        // Trajectory rows and stages are both ordered lists. The count is a fatal check in each
        // case, because the loops index both wells with the same k.
        ASSERT_EQ(well.segments.size(), other.segments.size()) << key;
        for (std::size_t k = 0; k < well.segments.size(); ++k) {
            const TvdMdSegment& x = well.segments[k];
            const TvdMdSegment& y = other.segments[k];
            EXPECT_EQ(std::tie(x.measuredDepth, x.trueVerticalDepth, x.azimuth, x.inclination, x.northing, x.easting),
                      std::tie(y.measuredDepth, y.trueVerticalDepth, y.azimuth, y.inclination, y.northing, y.easting))
                << key;
        }
        ASSERT_EQ(well.stages.size(), other.stages.size()) << key;
        for (qsizetype k = 0; k < well.stages.size(); ++k) {
            const StageMeasureDepth& x = well.stages[k];
            const StageMeasureDepth& y = other.stages[k];
            EXPECT_EQ(std::tie(x.stageName, x.stageDesignName, x.measuredDepth),
                      std::tie(y.stageName, y.stageDesignName, y.measuredDepth))
                << key;
        }
    }
    ASSERT_EQ(a.boreholes.size(), b.boreholes.size());
    for (std::size_t i = 0; i < a.boreholes.size(); ++i) {
        const ZvBorehole& x = a.boreholes[i];
        const ZvBorehole& y = b.boreholes[i];
        const std::string w = "borehole " + std::to_string(i);
        EXPECT_EQ(std::tie(x.name, x.radius, x.pressure, x.injectionRate, x.usesGlobalCoordinate),
                  std::tie(y.name, y.radius, y.pressure, y.injectionRate, y.usesGlobalCoordinate))
            << w;
        // These rows go through the InjectionRate overload, which names the wrong member. Their
        // label has the form "borehole 0 row 1".
        ASSERT_EQ(x.injectionRates.size(), y.injectionRates.size()) << w;
        for (std::size_t k = 0; k < x.injectionRates.size(); ++k)
            expectSame(x.injectionRates[k], y.injectionRates[k], w + " row " + std::to_string(k));
        ASSERT_EQ(x.segments.size(), y.segments.size()) << w;
        for (std::size_t k = 0; k < x.segments.size(); ++k)
            expectSame(x.segments[k], y.segments[k], w + " segment " + std::to_string(k));
    }
    ASSERT_EQ(a.simSequences.size(), b.simSequences.size());
    for (qsizetype i = 0; i < a.simSequences.size(); ++i)
        expectSame(a.simSequences[i], b.simSequences[i], "sequence " + std::to_string(i), true);
    // A load also files every page sequence among the resources.
    QStringList expectedResources = a.simSequenceTable.keys();
    // The loaded resource table is larger than the written one by the page sequences, so the
    // expected names are the written resources plus the page descriptions. With fillModel that is
    // "Template", then "Main run" and "Second". This presumes that no page sequence shares its
    // name with a resource, since a table cannot list one key twice.
    for (const SimSequence& sequence : a.simSequences)
        expectedResources << sequence.description;
    // Sorting puts the list in the order in which the table returns its keys. Here "Main run",
    // "Second", "Template" is the result; without the sort "Template" would come first and the
    // equality below would fail.
    expectedResources.sort();
    ASSERT_EQ(expectedResources, b.simSequenceTable.keys());
    // Content is compared just for the resources that were in the written model. The entries that
    // the load added are covered by name above, and the sequences they come from are compared in
    // the page list.
    for (const QString& key : a.simSequenceTable.keys())
        expectSame(a.simSequenceTable[key], b.simSequenceTable[key], "sequence resource " + key.toStdString(), false);
    ASSERT_EQ(a.histories.size(), b.histories.size());
    for (std::size_t i = 0; i < a.histories.size(); ++i) {
        const History& x = a.histories[i];
        const History& y = b.histories[i];
        // Both kinds of history go through the same full tuple. A point history must therefore
        // keep its cluster members at their defaults, and a cluster history its reference point.
        EXPECT_EQ(std::tie(x.type, x.name, x.referencePoint, x.clusterIndex, x.stimulatedAreaType, x.stimulatedAreaLayer,
                           x.accumulateByLayer, x.includePreExistingJoints, x.macrocrackAreaMethod, x.stageName,
                           x.fromWellTrajectory),
                  std::tie(y.type, y.name, y.referencePoint, y.clusterIndex, y.stimulatedAreaType, y.stimulatedAreaLayer,
                           y.accumulateByLayer, y.includePreExistingJoints, y.macrocrackAreaMethod, y.stageName,
                           y.fromWellTrajectory))
            << "history " << i;
    }

    // Solution page.
    SAME(modelResolution);
    // Most solution values are plain numbers and flags, where a lost entry would leave the default
    // in the loaded model. Such a loss shows up only if the written value is not the default, so a
    // member added here also needs a distinctive value in fillModel.
    SAME(seedValue);
    SAME(gridEdge);
    SAME(fluidInitConvergenceFactor);
    SAME(fluidFlowOption);
    SAME(matrixFlowOption);
    SAME(carterLeakOffOption);
    SAME(allowApertureChange);
    SAME(applyApertureCap);
    SAME(fixedApertureCap);
    SAME(clusterAverageCapFactor);
    SAME(clusterAverageUpdateInterval);
    SAME(pressureDropUpdateInterval);
    SAME(apertureCapEffect);
    SAME(calibrationVelocity);
    SAME(calibrationConfinementPressure);
    SAME(calibrationMode);
    SAME(calibrationSymmetry);
    SAME(calibrationBendingTest);
    SAME(calibrationAreaResolutionFactor);
    SAME(spin);
    SAME(useVoronoi);
    SAME(preserveInnerClusterSprings);
    SAME(initialRockTemperature);
    SAME(initialInjectedFluidTemperature);
    SAME(thermalActive);
    SAME(accumulatorConfig.mode);
    // LimitCount comes from the accumulator itself, so the loop covers a limit added later. The
    // macro prints the text "limits[k]" and not the number, so a failure has to be placed by its
    // values: fillModel stores 500 + k, and 502 means k is 2.
    for (int k = 0; k < kavoro::Accumulator::Config::LimitCount; ++k) {
        SAME(accumulatorConfig.limits[k]);
    }
    SAME(fluidTimeStepUpdateInterval);
    SAME(fluidTimeStepFactor);
    SAME(simplifiedMaximumTimeStep);
    SAME(simplifiedRelaxationFactor);
    SAME(simplifiedMaximumUnbalancedVolume);
    SAME(simplifiedMaximumMechanicalSteps);
    SAME(simplifiedFluidVelocityFactor);
    SAME(simplifiedUsesSmallestYoungsModulus);
    SAME(simplifiedReferenceYoungsModulus);
    SAME(simplifiedPressureDropRelaxationFactor);
    SAME(jiModeActive);
    SAME(jiModeTolerance);
    SAME(acousticEmissionActive);
    SAME(shearVolumeThreshold);
    SAME(removeTopValues);
    SAME(rollerFarFieldBoundary);
    SAME(stimulatedAreaConductivityThreshold);
    SAME(stimulatedAreaUseApertureCap);
    SAME(stimulatedAreaApertureCap);
    SAME(useFieldUnits);
    SAME(flatJointModelActive);
    SAME(flatJointContactPoints);
    SAME(flatJointRadiusMultiplier);
    SAME(looseNodeCriterion);
    SAME(deleteInitialLooseNodes);
    SAME(looseNodeApertureLimit);
    SAME(springFailureLatencyRadiusMultiplier);
    SAME(springFailureLatencyTimeStepMultiplier);
    SAME(gravity);
    SAME(substepActive);
    SAME(substepMaxValue);
    SAME(substepFactor);
    SAME(subgridActive);
    // The box is compared face by face through its getters, so a failure names the coordinate that
    // is wrong.
    SAME(subgridExtent.x1());
    SAME(subgridExtent.x2());
    SAME(subgridExtent.y1());
    SAME(subgridExtent.y2());
    SAME(subgridExtent.z1());
    SAME(subgridExtent.z2());
    SAME(subgridAddDxfSeamsWithNeighborInfo);
    SAME(subgridResolution);
    SAME(interpolationGridFactor);

    // Fluids page.
    SAME(fluidSettings.fluidType);
    SAME(fluidSettings.baseFluidType);
    SAME(fluidSettings.highViscosityFluidType);
    SAME(fluidSettings.boundaryPressureActive);
    SAME(fluidSettings.boundaryPressure);
    SAME(fluidSettings.uniformPressure);
    SAME(fluidSettings.gradientPressure);
    SAME(fluidSettings.fluidResolution);
    SAME(fluidSettings.fluidCavitationPressure);
    SAME(fluidSettings.applyPressureGradient);
    SAME(fluidSettings.pressureGradientElevation);
    SAME(fluidSettings.resetPressureType);

    // File information.
    SAME(userNotes);
    SAME(fileInformation);
}

#undef SAME

// A description in which every written value differs from its default.  Numbers have at most
// ten significant digits, which the file's number form keeps exactly.
void fillModel(ModelData& m) {
    // Names set in this function tie the pages together: "Gel" is used again by the schedule, its
    // rows, the phase and the fluid settings, "Granite" by the model and both seams, "Tight" by
    // the stage design, "Stage A" by the well and "Ramp" by the phase. A rename has to be made in
    // all those places.
    FluidProperty fluid;
    fluid.name = "Gel";
    fluid.density = 1010.5;
    fluid.bulkModulus = 2.1e9;
    fluid.thermalConductivity = 0.55;
    fluid.specificHeat = 4000.0;
    fluid.thermalExpansionCoefficient = 2.5e-4;
    fluid.flowConsistencyIndex = 0.3;
    fluid.flowBehaviorIndex = 0.7;
    fluid.flowConsistencyIndexStdDev = 0.01;
    fluid.flowBehaviorIndexStdDev = 0.02;
    fluid.lowerBoundViscosity = 0.002;
    fluid.upperBoundViscosity = 0.2;
    fluid.viscosity = 0.05;
    fluid.viscosityStdDev = 0.003;
    fluid.inertialFactor = 12.0;
    fluid.newtonian = false;
    fluid.carterLeakOffCoefficient = 1e-5;
    fluid.carterSpurtLossCoefficient = 2e-4;
    m.fluidProperties[fluid.name] = fluid;

    RockProperty rock;
    rock.name = "Granite";
    rock.density = 2650.0;
    rock.youngsModulus = 4.5e10;
    rock.youngsModulusStdDev = 1e9;
    rock.poissonsRatio = 0.21;
    rock.ucs = 180.0;
    rock.ucsStdDev = 5.0;
    rock.tensileStrength = 8e6;
    rock.tensileStrengthStdDev = 1e5;
    rock.damping = 0.2;
    rock.frictionAngle = 33.0;
    rock.permeability = 1e-18;
    rock.porosity = 2.5;
    rock.thermalConductivity = 2.9;
    rock.specificHeat = 790.0;
    rock.thermalExpansionCoefficient = 8e-6;
    rock.fractureToughness = 1.5e6;
    rock.fractureToughnessStdDev = 1e4;
    rock.anisotropyActive = true;
    rock.anisotropyDipAngle = 15.0;
    rock.anisotropyDipDirection = 120.0;
    rock.anisotropyYoungsModulus = 3e10;
    rock.anisotropyTensileStrength = 5e6;
    // The nine components of these vectors all differ from one another, so a swap of two
    // components, or of two whole vectors, cannot pass unnoticed.
    rock.permeabilityK1 = kavoro::DVect(1e-17, 80.0, 5.0);
    rock.permeabilityK2 = kavoro::DVect(2e-17, 10.0, 6.0);
    rock.permeabilityK3 = kavoro::DVect(3e-17, 20.0, 85.0);
    rock.flatJointFrictionAngle = 30.0;
    rock.biotsCoefficient = 0.8;
    rock.youngsModulusSpatialStdDev = 2e9;
    rock.fractureToughnessSpatialStdDev = 3e4;
    rock.ucsSpatialStdDev = 6.0;
    rock.tensileStrengthSpatialStdDev = 2e5;
    rock.spatialVariabilityDistribution = QStringLiteral("Uniform");
    rock.carterLeakOffCoefficient = 3e-6;
    rock.carterSpurtLossCoefficient = 4e-5;
    m.rockProperties[rock.name] = rock;

    ClusterDesign design;
    design.name = "Tight";
    design.cluster.shape = Cluster::Cylindrical;
    design.cluster.dischargeCoefficient = 0.7;
    design.cluster.perforationCount = 6;
    design.cluster.perforationDiameter = 0.012;
    design.cluster.perforationFactor = 0.5;
    design.cluster.pressureLossActive = true;
    design.cluster.cylinderLength = 1.5;
    design.cluster.radius = 0.4;
    // The joint is switched off, yet its members are filled in below and expectSameModel wants
    // them back. This checks that the joint's values are stored independently of the switch.
    design.installJoint = false;
    design.jointRadiusFactor = 2.0;
    design.joint.description = "Strong (0.90)";
    design.joint.tensileStrength = 1.5;
    design.joint.friction = 31.0;
    design.joint.cohesion = 2.5;
    design.joint.normalStiffness = 1e10;
    design.joint.shearStiffness = 5e9;
    design.joint.dilationAngle = 3.0;
    design.joint.zeroDilationSlip = 0.01;
    design.joint.aperture = Distribution(2e-4, 0.0, "gauss");
    design.installPressureHistory = true;
    design.installPressureDropHistory = true;
    design.installFlowRateHistory = true;
    design.installFractureAreaHistory = true;
    design.installVolumeHistory = true;
    m.clusterDesigns[design.name] = design;

    StageDesign stage;
    stage.name = "Stage A";
    stage.clusterCount = 4;
    stage.clusterDesignName = "Tight";
    stage.clusterSpacing = 12.5;
    // Off, like createResolutionLayers below, while the domain and layer values are still set. The
    // file has to keep them for a stage that does not use them at present.
    stage.installVariableResolution = false;
    stage.resolutionDomain.localResolution = 5.0;
    stage.resolutionDomain.length = 40.0;
    stage.resolutionDomain.thickness = 3.0;
    stage.resolutionDomain.width = 20.0;
    stage.resolutionDomain.dipDirection = 45.0;
    stage.resolutionDipDirectionType = StageDesign::UserInput;
    stage.createResolutionLayers = false;
    stage.layerResolutionFactor = 1.5;
    stage.resolutionLayerCount = 3;
    stage.firstLayerDimension = 2.0;
    stage.layerDimensionFactor = 1.25;
    stage.overrideWidth = true;
    m.stageDesigns[QStringLiteral("Stage A")] = stage;

    // The two entries are added with the higher key first and have no channel value in common, so
    // colours attached to the wrong key would be noticed.
    m.clusterColors[QStringLiteral("1-1-2")] = ClusterColor{10, 20, 30, 40};
    m.clusterColors[QStringLiteral("1-1-1")] = ClusterColor{50, 60, 70, 80};

    PumpingSchedule schedule;
    schedule.name = QStringLiteral("Ramp");
    schedule.fluidType = QStringLiteral("Gel");
    schedule.fluidTimeStepFactor = 0.5;
    // The rows differ in their numbers: row 0 runs from 0 to 5 with rates 0.01 to 0.02, row 1 from
    // 10 to 15 with rates 1.01 to 1.02. Their stage names are "Stage 1" and "Stage 2". A repeated,
    // dropped or swapped row therefore fails. The borehole below takes over the same rows.
    for (int r = 0; r < 2; ++r) {
        InjectionRate row;
        row.startTime = 10.0 * r;
        row.finishTime = 10.0 * r + 5.0;
        row.initialRate = 0.01 + r;
        row.finalRate = 0.02 + r;
        row.initialProppantConcentration = 100.0 + r;
        row.finalProppantConcentration = 200.0 + r;
        row.fluidVolume = 3.0 + r;
        row.fluidType = QStringLiteral("Gel");
        row.proppantType = QStringLiteral("Sand");
        row.proppantSize = QStringLiteral("40/70");
        row.stageName = QStringLiteral("Stage %1").arg(r + 1);
        schedule.rows.push_back(row);
    }
    m.pumpingSchedules["Ramp"] = schedule;

    ConductivityCurve curve;
    curve.concentration = 4.0;
    curve.points = {{5.0, 2e-13}, {10.0, 1e-13}};
    ConductivityCurve second;
    second.concentration = 1.0;
    second.points = {{5.0, 3e-13}};
    // The curve with concentration 4 stands before the one with 1, and they have two points and
    // one. A writer or reader that sorted the curves or assumed equal lengths would be caught.
    m.conductivityCurves[QStringLiteral("Ceramic")] = {curve, second};

    m.modelType = ModelData::CubeModel;
    m.mpiDomainCommunicator = QStringLiteral("OtherGhosts");
    m.referencePoint = kavoro::DVect(100.0, 200.0, -300.0);
    m.springModel = QStringLiteral("Brittle Model");
    m.material = "Granite";
    m.length = 50.0;
    m.height = 60.0;
    m.width = 70.0;
    m.azimuth = 12.5;
    // Top and bottom stresses, and the three principal stress vectors after them, differ in value,
    // so an exchange between two of them fails the comparison.
    m.stressTop = kavoro::DVect(-10.0, -11.0, -12.0);
    m.stressBottom = kavoro::DVect(-20.0, -21.0, -22.0);
    m.sigma1 = kavoro::DVect(30.0, 91.0, 1.0);
    m.sigma2 = kavoro::DVect(25.0, 2.0, 3.0);
    m.sigma3 = kavoro::DVect(20.0, 4.0, 88.0);
    m.sigma1Gradient = 0.025;
    m.sigma2Gradient = 0.02;
    m.sigma3Gradient = 0.015;

    // The joint sets are created with new because the model's list holds base pointers to several
    // kinds. This function hands the pointers to m.jointSets and does not delete them.
    auto* stat = new JointSetStat;
    stat->description = "Medium (0.50)";
    // A negative number on purpose of contrast: the other ids in this function are positive, 11 to
    // 14 for the sets and 101 to 103 for the single joints, so the sign has to survive too.
    stat->itemId = -3;
    stat->referencePoint = kavoro::DVect(1.0, 2.0, 3.0);
    stat->tensileStrength = 0.5;
    stat->cohesion = 0.7;
    stat->friction = 25.0;
    stat->normalStiffness = 2e10;
    stat->shearStiffness = 1e10;
    stat->dilationAngle = 2.0;
    stat->zeroDilationSlip = 0.002;
    stat->filename = QStringLiteral("set.txt");
    stat->usesGlobalCoordinate = true;   // a set with single joints is read as global
    stat->label = QStringLiteral("Family");
    stat->crackInitialization = true;
    stat->impermeable = true;
    stat->excludeFromSubLatticeCreation = true;
    stat->gap = 0.001;
    stat->fromWellTrajectoryBuild = true;
    stat->number = 7;
    // The distributions in this set use three different names, and each has a spread other than
    // zero. Value, spread and name are compared separately for each of them.
    stat->dipAngle = Distribution(60.0, 5.0, "Uniform");
    stat->dipDirection = Distribution(120.0, 10.0, "Log-Normal");
    stat->spacing = Distribution(2.0, 0.5, "Gauss");
    stat->areaRatio = Distribution(0.5, 0.1, "Gauss");
    stat->radius = Distribution(8.0, 1.0, "Uniform");
    stat->translation = kavoro::DVect(0.5, 0.25, 0.125);
    stat->dipRotation = 4.0;
    stat->dipDirectionRotation = 6.0;
    stat->jointShape = JointSetStat::Rectangular;
    stat->length = 9.0;
    stat->width = 4.5;
    // The loop derives the numbers from k, so neighbouring joints cannot be confused. For k = 2
    // the dip is 20, the dip direction 40, the radius 3, the aperture 0.002 and the reference
    // point (2, -2, 4).
    for (int k = 1; k <= 3; ++k) {
        JointSetStat single;
        single.label = QStringLiteral("Single %1").arg(k);
        single.itemId = 100 + k;
        single.description = "Weak= (0.10)";
        single.dipAngle = Distribution(10.0 * k, 0.0, QString());
        single.dipDirection = Distribution(20.0 * k, 0.0, QString());
        single.radius = Distribution(1.5 * k, 0.0, QString());
        single.aperture = Distribution(0.001 * k, 0.0, QString());
        single.referencePoint = kavoro::DVect(k, -k, 2.0 * k);
        single.usesGlobalCoordinate = true;
        // True for joints 1 and 3 and false for 2. The other flags set from k below are true for a
        // single joint each, so a flag that is dropped, or copied from a neighbour, shows up.
        single.crackInitialization = (k % 2) == 1;
        single.tensileStrength = 0.25 * k;
        single.friction = 20.0 + k;
        single.cohesion = 0.5 * k;
        single.normalStiffness = 1e9 * k;
        single.shearStiffness = 5e8 * k;
        single.dilationAngle = 1.0 * k;
        single.zeroDilationSlip = 0.001 * k;
        // Dividing by 1024.0 keeps this a floating-point division; with an integer 1024 the gap
        // would be 0 for k = 1 to 3. The results are exact in binary and short in decimal, for
        // example 1/1024 = 0.0009765625, so they stay within the ten digits the file keeps.
        single.gap = k / 1024.0;
        single.impermeable = k == 2;
        single.excludeFromSubLatticeCreation = k == 3;
        single.fromWellTrajectoryBuild = k == 1;
        stat->singleJoints.push_back(single);
    }

    auto* dfn = new JointSetDFN;
    dfn->itemId = 11;
    dfn->description = "Weak= (0.10)";
    dfn->referencePoint = kavoro::DVect(-1.0, -2.0, -3.0);
    dfn->aperture = Distribution(3e-4, 0.0, "gauss");
    dfn->usesGlobalCoordinate = true;
    // The two triangles differ in every point, with fractions and a negative coordinate among
    // them, so exchanged entries fail the comparison.
    dfn->triangles.push_back(DfnTriangle{kavoro::DVect(1.0, 2.0, 3.0), kavoro::DVect(4.0, 5.0, 6.5)});
    dfn->triangles.push_back(DfnTriangle{kavoro::DVect(-1.0, 0.5, 3.0), kavoro::DVect(7.0, 8.0, 9.0)});

    auto* fracman = new JointSetFracman;
    fracman->itemId = 12;
    fracman->tensileStrength = 0.3;
    fracman->jointPropertyNames = QStringList({"Aperture", "Kn"});
    fracman->translationX = 1.0;
    fracman->translationY = 2.0;
    fracman->translationZ = 3.0;
    // A triangle with an aperture and two stiffnesses. The rectangle set further down uses four
    // vertices, so polygons of both lengths go through the file.
    fracman->addFracture({kavoro::DVect(0, 0, 0), kavoro::DVect(1, 0, 0), kavoro::DVect(1, 1, 0)}, 1e-4, 3e9, 2e9);

    auto* rect = new JointSetRect;
    rect->itemId = 13;
    rect->friction = 28.0;
    rect->translationZ = -4.0;
    rect->addFracture({kavoro::DVect(0, 0, 1), kavoro::DVect(2, 0, 1), kavoro::DVect(2, 2, 1), kavoro::DVect(0, 2, 1)},
                      2e-4, 0.0, 0.0);

    auto* dxf = new JointSetDXF;
    dxf->itemId = 14;
    dxf->cohesion = 0.9;
    dxf->rotation = 30.0;
    dxf->translationX = 5.0;
    dxf->faces.addFace(kavoro::DVect(0, 0, 0), kavoro::DVect(1, 0, 0), kavoro::DVect(0, 1, 0));
    // The order of this list fixes the index in the failure messages. It also keeps the
    // statistical set in front, and the test of non-ASCII names changes that one through
    // jointSets.front().
    m.jointSets = {stat, dfn, fracman, rect, dxf};

    // Seams are filled through setters, in contrast to the plain members used elsewhere. Like the
    // joint sets, they are created with new and passed to the model's list as base pointers.
    auto* seam = new Seam;
    seam->setOrigin(kavoro::DVect(10.0, 20.0, -30.0));
    seam->setUsesGlobalCoordinate(true);
    seam->setMaterial("Granite");
    seam->setSpringModel(QStringLiteral("Flat Joint Model"));
    seam->setDip(35.0);
    seam->setDipDirection(200.0);
    seam->setThickness(4.0);
    seam->setWidth(50.0);
    seam->setLength(60.0);
    seam->setShape(Seam::Triangular);
    seam->setSeamType(Seam::ClosedVolume);
    seam->setExcavationState(2);
    seam->setPoint1(kavoro::DVect(1.0, 2.0, 3.0));
    seam->setPoint2(kavoro::DVect(4.0, 5.0, 6.0));
    seam->setStressActive(true);
    // The three stress vectors and the gradients have no vector in common, so a stress stored
    // under the wrong index is found.
    seam->setSigma1(kavoro::DVect(40.0, 10.0, 20.0));
    seam->setSigma2(kavoro::DVect(30.0, 100.0, 5.0));
    seam->setSigma3(kavoro::DVect(20.0, 190.0, 65.0));
    seam->setGradients(kavoro::DVect(0.01, 0.02, 0.03));
    seam->setContactPoints(4);
    seam->setDiskRadiusMultiplier(0.6);
    seam->setPressureActive(true);
    seam->setPressureType(-1);
    seam->setConstantPressure(3e6);
    seam->setApplyPressureGradient(true);
    seam->setPressureGradient(1e4);
    seam->setGradientElevation(-100.0);
    seam->setCarterLeakoffActive(true);
    auto* dxfSeam = new SeamDXF;
    dxfSeam->setUsesGlobalCoordinate(false);
    dxfSeam->setMaterial("Granite");
    dxfSeam->setStressActive(true);
    dxfSeam->setSigma2(kavoro::DVect(7.0, 8.0, 9.0));
    dxfSeam->setContactPoints(6);
    dxfSeam->setDiskRadiusMultiplier(0.7);
    // The test creates no file with this name. The facet is put into the surface directly two
    // lines below, so after the load it has to come from the dataset itself.
    dxfSeam->fileName = QStringLiteral("layer.dxf");
    dxfSeam->rotation = 15.0;
    dxfSeam->translation = kavoro::DVect(1.0, -1.0, 0.5);
    dxfSeam->surface.addFace(kavoro::DVect(0, 0, 0), kavoro::DVect(3, 0, 0), kavoro::DVect(0, 3, 1));
    m.seams = {seam, dxfSeam};

    ResolutionSpecification domain;
    domain.originEast = 1.0;
    domain.originNorth = 2.0;
    domain.originUp = -3.0;
    domain.dip = 10.0;
    domain.dipDirection = 20.0;
    domain.thickness = 5.0;
    domain.shape = ResolutionSpecification::Cylinder;
    domain.length = 30.0;
    domain.width = 15.0;
    domain.seamType = ResolutionSpecification::ClosedVolume;
    domain.point1X = 1.5;
    domain.point1Y = 2.5;
    domain.point1Z = 3.5;
    domain.point2X = 4.5;
    domain.point2Y = 5.5;
    domain.point2Z = 6.5;
    domain.localResolution = 5.0;
    domain.usesGlobalCoordinate = true;
    domain.flatJointRadiusMultiplier = 0.75;
    domain.flatJointContactPoints = 4;
    domain.name = QStringLiteral("Near well");
    domain.fromWellTrajectory = true;
    // A load switches the flat-joint model off in the model's own domains (with a note), so
    // only the sequence's copy carries it.
    m.resolutionSpecifications = {domain};
    // The assignment above has already copied the domain, so this change does not reach the
    // model's list. It does reach the copy that the sequence takes further down. Moving the line
    // up would make the model's domain differ after a load.
    domain.usesFlatJointModel = true;

    DepletionSpecification depletion;
    depletion.name = QStringLiteral("Drained");
    depletion.originEast = 5.0;
    depletion.originNorth = 6.0;
    depletion.originUp = -7.0;
    depletion.height = 8.0;
    depletion.radius1 = 9.0;
    depletion.radius2 = 10.0;
    depletion.pressureDrop = 2.5;
    depletion.usesGlobalCoordinate = true;
    depletion.layerName = QStringLiteral("Seam 1");
    m.depletionSpecifications = {depletion};

    // A reference, so the assignments go straight into the model and nothing has to be copied
    // back. The fluid settings further down are filled in the same way.
    ProppantSettings& p = m.proppantSettings;
    p.particleDiameter = 0.3;
    p.particleDensity = 2650.0;
    p.maxNoLoadPackingFraction = 0.6;
    p.packedProppantModulus = 500.0;
    p.screenOutRatio = 2.0;
    p.conductivityVsStress = {{1e-12, 5.0}, {5e-13, 20.0}};
    p.settlingVelocityVsConcentration = {{0.01, 100.0}};
    p.permeabilityCalculationMethod = 1;
    p.conductivityTableName = QStringLiteral("Ceramic");
    p.proppantViscosityEffect = 2;

    WellGeometry well;
    well.name = "W-1";
    well.radius = 0.1;
    well.usesGlobalCoordinate = true;
    well.built = true;
    well.locationEast = 100.0;
    well.locationNorth = 200.0;
    well.locationTop = 10.0;
    // The first row is all zeros and the second has values throughout, so a row of zeros must be
    // kept as a row and not be taken for an empty one.
    well.segments = {TvdMdSegment{0.0, 0.0, 0.0, 0.0, 0.0, 0.0}, TvdMdSegment{500.0, 480.0, 45.0, 30.0, 12.0, 13.0}};
    // The stages run from the greater depth to the smaller, 450 before 400, which would reveal a
    // sort by depth. Both use the design "Stage A" and are told apart by name.
    well.stages = {StageMeasureDepth{QStringLiteral("S1"), QStringLiteral("Stage A"), 450.0},
                   StageMeasureDepth{QStringLiteral("S2"), QStringLiteral("Stage A"), 400.0}};
    m.wellGeometries["W-1"] = well;

    ZvBorehole borehole;
    borehole.name = QStringLiteral("W1");
    borehole.radius = 0.15;
    borehole.pressure = 2e6;
    borehole.injectionRate = 0.05;
    borehole.usesGlobalCoordinate = true;
    borehole.injectionRates = schedule.rows;
    Segment segment;
    segment.startEast = 1.0;
    segment.startNorth = 2.0;
    segment.startUp = 3.0;
    segment.endEast = 4.0;
    segment.endNorth = 5.0;
    segment.endUp = 6.0;
    segment.type = Segment::PerforationTunnels;
    segment.tunnelsPerLength = 3.0;
    segment.tunnelLength = 0.5;
    segment.tunnelPhasing = 60.0;
    segment.tunnelInitialOrientation = 45.0;
    segment.tunnelRadius = 0.01;
    segment.tunnelsPerPlane = 2;
    // The segment is of the tunnel type, but the open-hole and liner members below are filled in
    // as well. The comparison expects them back whatever the type is.
    segment.vorstalActive = true;
    segment.vorstalRemoveMaterial = true;
    segment.vorstalCentralTunnelDistance = 0.25;
    segment.vorstalInclinedTunnelRadius = 0.02;
    segment.tunnelTipRadius = 0.005;
    segment.vorstalAngle = 30.0;
    segment.stageName = QStringLiteral("S1");
    segment.openHoleTopRadius = 0.2;
    segment.openHoleBottomRadius = 0.25;
    segment.measuredDepth = 450.0;
    segment.linerInstallInterface = true;
    segment.linerInterfaceAperture = 0.001;
    segment.linerThickness = 0.02;
    segment.linerResolution = 2.0;
    segment.linerInstallCement = true;
    segment.linerCementThickness = 0.03;
    // The two clusters share most values and differ in three: the east origin is 1 and 2, the
    // distance 0 and 2, and the perforation count 8 and 9. That is enough to detect an exchange or
    // a repeat.
    for (int k = 0; k < 2; ++k) {
        Cluster cluster;
        cluster.originEast = 1.0 + k;
        cluster.originNorth = 2.0;
        cluster.originUp = 3.0;
        cluster.radius = 0.5;
        cluster.distanceFromSegmentStart = 2.0 * k;
        cluster.initializationType = Cluster::ByInjectionRate;
        cluster.pressureLossActive = true;
        cluster.perforationCount = 8 + k;
        cluster.perforationDiameter = 0.015;
        cluster.perforationFactor = 0.75;
        cluster.dischargeCoefficient = 0.8;
        cluster.shape = Cluster::Cylindrical;
        cluster.cylinderLength = 2.0;
        cluster.selectFluidNodes = true;
        cluster.jointSetIncludeList = {3, 7};
        cluster.stageName = QStringLiteral("S1");
        cluster.cyclicTable = {{0.0, 1e6}, {60.0, 2e6}};
        segment.clusters.push_back(cluster);
    }
    // The second segment is left at its defaults and has no clusters. An empty cluster list has to
    // be read back empty, without taking clusters from the segment before it.
    borehole.segments = {segment, Segment{}};
    m.boreholes = {borehole};

    SimSequence sequence;
    sequence.description = QStringLiteral("Main run");
    sequence.resetSubGrid = true;
    sequence.saveStatePhase3 = false;
    sequence.saveStateProjectNamePhase3 = false;
    sequence.saveStateResultsFilePhase3 = true;
    sequence.resolutionGroupActive = false;
    // The first domain carries the flat-joint switch set above; the second keeps its defaults, so
    // the list tests a filled entry next to an untouched one.
    sequence.resolutionSpecifications = {domain, ResolutionSpecification{}};
    sequence.relaxationGridFactorActive = true;
    sequence.fluidNodesSearchFactor = 0.5;
    sequence.relaxationGridFactor = 1.5;
    sequence.incrementCrackCounter = false;
    sequence.saveStatePhase1 = false;
    sequence.saveStateProjectNamePhase1 = false;
    sequence.saveStateResultsFilePhase1 = true;
    sequence.equilibrateActive = false;
    sequence.elasticModePhase2 = true;
    sequence.equilibrateTime = 12.0;
    sequence.resetNodeDisplacement = true;
    sequence.saveStatePhase2 = false;
    sequence.saveStateProjectNamePhase2 = false;
    sequence.saveStateResultsFilePhase2 = true;
    sequence.resetSubGridPhase2 = true;
    sequence.equilibrateActivePhase4 = false;
    sequence.elasticModePhase4 = true;
    sequence.equilibrateTimePhase4 = 24.0;
    sequence.resetNodeDisplacementPhase4 = true;
    sequence.resetPressure = true;
    sequence.uniformPressure = 1.5;
    sequence.saveStatePhase4 = false;
    sequence.saveStateProjectNamePhase4 = false;
    sequence.saveStateResultsFilePhase4 = true;
    sequence.allowApertureChange = false;
    sequence.resetSubGridPhase4 = true;
    InjectionSequence phase;
    // Pairs of a borehole name and a stage name. Both refer to "W1", so the stage name is what
    // tells them apart.
    phase.wellStages = {{QStringLiteral("W1"), QStringLiteral("S1")}, {QStringLiteral("W1"), QStringLiteral("S2")}};
    phase.pumpingSchedule = QStringLiteral("Ramp");
    phase.fluidType = QStringLiteral("Gel");
    phase.fluidTimeStepFactor = 0.5;
    phase.startTime = 10.0;
    phase.pumpingTime = 600.0;
    phase.toughnessDominatedRegime = true;
    phase.approximatePressureGradient = true;
    phase.addPluggingBalls = true;
    phase.pluggingBallCount = 12;
    // As with the segments, a default phase follows the filled one, so values of the first must
    // not carry over into the second.
    sequence.phases = {phase, InjectionSequence{}};
    // A copy, so clearing its phases leaves the first sequence alone. It covers a sequence with no
    // phases at all, and it needs its own description because the load files page sequences by
    // that name.
    SimSequence secondSequence = sequence;
    secondSequence.description = QStringLiteral("Second");
    secondSequence.phases.clear();
    m.simSequences = {sequence, secondSequence};
    // Resources carry no resolution domains and no well stages.
    SimSequence resource = sequence;
    // The description must equal the key used in the table below, as both name the same resource.
    // The copy starts with everything the page sequence has, and the parts a resource does not
    // carry are removed next.
    resource.description = QStringLiteral("Template");
    resource.resolutionSpecifications.clear();
    // Iterates by reference, since a copy of each phase would leave the well stages in the
    // resource. The phases themselves stay, so their other values are still tested.
    for (InjectionSequence& ph : resource.phases)
        ph.wellStages.clear();
    m.simSequenceTable[QStringLiteral("Template")] = resource;

    // One history is tied to a point and the other to a cluster. Each leaves the members of the
    // other kind at their defaults, and the comparison checks those as well.
    History pointHistory;
    pointHistory.type = History::FluidPressure;
    pointHistory.name = QStringLiteral("p at centre");
    pointHistory.referencePoint = kavoro::DVect(1.0, 2.0, 3.0);
    History clusterHistory;
    clusterHistory.type = History::ClusterVolume;
    clusterHistory.name = QStringLiteral("volume");
    clusterHistory.clusterIndex = QStringLiteral("1-1-2");
    clusterHistory.stimulatedAreaType = 2;
    clusterHistory.stimulatedAreaLayer = 1;
    clusterHistory.accumulateByLayer = true;
    clusterHistory.includePreExistingJoints = true;
    clusterHistory.macrocrackAreaMethod = false;
    clusterHistory.stageName = QStringLiteral("S1");
    clusterHistory.fromWellTrajectory = true;
    m.histories = {pointHistory, clusterHistory};

    m.modelResolution = 20.0;
    m.seedValue = 42;
    m.gridEdge = 2.5;
    m.fluidInitConvergenceFactor = 0.5;
    m.fluidFlowOption = true;
    m.matrixFlowOption = true;
    m.carterLeakOffOption = true;
    m.allowApertureChange = false;
    m.applyApertureCap = 2;
    m.fixedApertureCap = 0.004;
    m.clusterAverageCapFactor = 1.5;
    m.clusterAverageUpdateInterval = 11;
    m.pressureDropUpdateInterval = 12;
    m.apertureCapEffect = 1;
    m.calibrationVelocity = 0.05;
    m.calibrationConfinementPressure = 1e6;
    m.calibrationMode = true;
    m.calibrationSymmetry = false;
    m.calibrationBendingTest = true;
    m.calibrationAreaResolutionFactor = 2.0;
    m.spin = false;
    m.useVoronoi = false;
    m.preserveInnerClusterSprings = true;
    m.initialRockTemperature = 80.0;
    m.initialInjectedFluidTemperature = 25.0;
    m.thermalActive = true;
    m.accumulatorConfig.mode = kavoro::Accumulator::Config::Integer;
    // Each limit gets a number of its own, starting at 500, so limits that are shifted by one
    // position are detected.
    for (int k = 0; k < kavoro::Accumulator::Config::LimitCount; ++k)
        m.accumulatorConfig.limits[k] = 500.0 + k;
    m.fluidTimeStepUpdateInterval = 3;
    m.fluidTimeStepFactor = 0.75;
    m.simplifiedMaximumTimeStep = 2.0;
    m.simplifiedRelaxationFactor = 0.9;
    m.simplifiedMaximumUnbalancedVolume = 0.1;
    m.simplifiedMaximumMechanicalSteps = 8;
    m.simplifiedFluidVelocityFactor = 1.25;
    m.simplifiedUsesSmallestYoungsModulus = false;
    m.simplifiedReferenceYoungsModulus = 2e10;
    m.simplifiedPressureDropRelaxationFactor = 0.001;
    m.jiModeActive = true;
    m.jiModeTolerance = 0.05;
    m.acousticEmissionActive = true;
    m.shearVolumeThreshold = 1e-6;
    m.removeTopValues = 9;
    m.rollerFarFieldBoundary = true;
    m.stimulatedAreaConductivityThreshold = 1e-14;
    m.stimulatedAreaUseApertureCap = true;
    m.stimulatedAreaApertureCap = 0.002;
    m.useFieldUnits = false;
    m.flatJointModelActive = true;
    m.flatJointContactPoints = 5;
    m.flatJointRadiusMultiplier = 0.75;
    m.looseNodeCriterion = 3;
    m.deleteInitialLooseNodes = false;
    m.looseNodeApertureLimit = 0.5;
    m.springFailureLatencyRadiusMultiplier = 6.0;
    m.springFailureLatencyTimeStepMultiplier = 7.0;
    m.gravity = 9.5;
    m.substepActive = false;
    m.substepMaxValue = 20;
    m.substepFactor = 0.5;
    m.subgridActive = true;
    // The extents are 1, 2 and 3 on the three axes with opposite signs at the two ends, so swapped
    // axes and swapped ends both fail.
    m.subgridExtent = kavoro::DCube(-1.0, 1.0, -2.0, 2.0, -3.0, 3.0);
    m.subgridAddDxfSeamsWithNeighborInfo = false;
    m.subgridResolution = 10.0;
    m.interpolationGridFactor = 3.0;

    FluidSettings& f = m.fluidSettings;
    f.fluidType = QStringLiteral("Gel");
    f.baseFluidType = QStringLiteral("Water");
    f.highViscosityFluidType = QStringLiteral("Gel");
    // Faces 0, 2, 4 and so on are active and the odd ones are not, but each face has a pressure:
    // 1e6 for face 0, 2e6 for face 1. The pressure of an inactive face must therefore be written
    // and read too.
    for (int face = 0; face < FluidSettings::FaceCount; ++face) {
        f.boundaryPressureActive[static_cast<std::size_t>(face)] = face % 2 == 0;
        f.boundaryPressure[static_cast<std::size_t>(face)] = 1e6 * (face + 1);
    }
    f.uniformPressure = 2e6;
    f.gradientPressure = 1e4;
    f.fluidResolution = 0.6;
    f.fluidCavitationPressure = 5e5;
    f.applyPressureGradient = true;
    f.pressureGradientElevation = -150.0;
    f.resetPressureType = 5;

    // The angle brackets and the ampersand have a meaning of their own in XML and come back only
    // if they are escaped. The three hex bytes are the euro sign in UTF-8, so fromUtf8 is needed
    // to build the text, and the line break checks that a note may span several lines.
    m.userNotes = QString::fromUtf8("Notes with <markup> & \xe2\x82\xac\nsecond line");
    m.fileInformation = QStringLiteral("written by the round-trip test");
}

// Fills a model, writes it, loads the file into a second model and compares the two. The temporary
// directory is removed together with its content when dir goes out of scope, so dir must live
// until the load is done.
TEST(ZvData2FileRoundTrip, WrittenDatasetReadsBackToTheSameDescription) {
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("roundtrip.xml"));
    ModelData original;
    fillModel(original);

    ZvData2File writer(&original);
    QFile file(fileName);
    BatchSimulation batch;
    // A fatal check, because without a written file the load below would test nothing. The error
    // text of the writer is added to the message when the check fails.
    ASSERT_TRUE(writer.writeBd(&file, batch, nullptr)) << writer.errorString().toStdString();

    ModelData reread;
    BatchSimulation rereadBatch;
    // The target is a newly built model and the batch is a separate object, so a value can match
    // only if it came through the file or is a default. Written values that equal the default
    // would prove nothing, which is the reason for the unusual numbers in fillModel.
    const DataFileReport report = loadDataFile(fileName, nullptr, &reread, rereadBatch, nullptr);
    // Just a failed load stops the test. Messages on a load that succeeded are accepted, and are
    // printed only when the load fails.
    ASSERT_FALSE(report.failed()) << report.messages().join(QLatin1Char('\n')).toStdString();
    expectSameModel(original, reread);
}

// Names as the dialogs and the reader hold them: QString::toStdString, so UTF-8.  A save and
// a load give every one of them back as typed, and the names that refer to each other (a
// material to its rock, a joint set to its joint condition, a stage to its cluster design)
// still match.
TEST(ZvData2FileRoundTrip, NamesOutsideAsciiReadBackAsTyped) {
    // Turns UTF-8 bytes into the std::string form described above by way of QString. In the
    // literals below, a hex escape runs on for as long as hex digits follow, so a literal is split
    // where the next letter is one, as before the final e of the fluid name.
    const auto typed = [](const char* utf8) { return QString::fromUtf8(utf8).toStdString(); };
    const std::string rockName = typed("Gr\xc3\xa8s ros\xc3\xa9");
    // Led by U+FEFF, as a name copied from a file that begins with a byte-order mark.
    const std::string fluidName = (QChar(0xFEFF) + QString::fromUtf8("Eau sal\xc3\xa9" "e")).toStdString();
    const std::string designName = typed("\xc3\x89troit");
    const std::string condition = typed("Tr\xc3\xa8s faible (0,01)");
    const std::string stageName = typed("\xc3\x89tape \xe2\x85\xa1");   // Roman numeral two, outside Latin-1

    ModelData original;
    fillModel(original);
    // Copies an existing entry and adds it under the new name, leaving "Granite" in the table.
    // That entry is still needed: the second seam goes on using it, while the model and the first
    // seam switch to the new name.
    RockProperty rock = original.rockProperties.begin()->second;
    rock.name = rockName;
    original.rockProperties[rockName] = rock;
    original.material = rockName;
    original.seams.front()->setMaterial(rockName);
    FluidProperty fluid = original.fluidProperties.begin()->second;
    fluid.name = fluidName;
    original.fluidProperties[fluidName] = fluid;
    // fillModel does not set this list. It holds the condition the first joint set had so far and
    // the new one, which that set and the new cluster design now refer to.
    original.jointConditions = {"Medium (0.50)", condition};
    original.jointSets.front()->description = condition;
    ClusterDesign design = original.clusterDesigns.begin()->second;
    design.name = designName;
    design.joint.description = condition;
    original.clusterDesigns[designName] = design;
    // The stage design takes a new name and also points to the new cluster design, so a reference
    // between two non-ASCII names is tested. The table is keyed by QString, hence the conversion
    // back from UTF-8 when the entry is stored.
    StageDesign stage = original.stageDesigns.first();
    stage.name = stageName;
    stage.clusterDesignName = designName;
    original.stageDesigns[QString::fromStdString(stageName)] = stage;

    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("names.xml")));
    ZvData2File writer(&original);
    BatchSimulation batch;
    ASSERT_TRUE(writer.writeBd(&file, batch, nullptr)) << writer.errorString().toStdString();

    ModelData reread;
    BatchSimulation rereadBatch;
    const DataFileReport report = loadDataFile(file.fileName(), nullptr, &reread, rereadBatch, nullptr);
    ASSERT_FALSE(report.failed()) << report.messages().join(QLatin1Char('\n')).toStdString();
    expectSameModel(original, reread);
    // expectSameModel does not look at the joint conditions, so they are compared here, including
    // their order.
    EXPECT_EQ(reread.jointConditions, original.jointConditions);
    // These checks use the local strings and not the members of original. They show that the names
    // equal what was typed at the start, where expectSameModel shows just that the two models
    // agree.
    EXPECT_EQ(reread.material, rockName);
    EXPECT_EQ(reread.seams.front()->getMaterial(), rockName);
    EXPECT_EQ(reread.jointSets.front()->description, condition);
}

}  // namespace datafile_writer_roundtrip_test
