// The model driver's block of the model-state file: its settings and state in one fixed
// order, and the material records.  The same calls write and read, the archive's direction
// deciding.

#include "driver/global.h"

#include "facade/archive.h"
#include "ostrel005_64/exception.h"

#include <QString>

namespace voduzavavedur {

namespace {

// More material records than any rock table holds: a larger count is a damaged file.
constexpr std::int32_t kMaxMaterialRecords = 100000;

void dbl(Archive& ar, double& v) { Archive::archiveDouble(ar, v); }
void flag(Archive& ar, bool& v) { Archive::archiveBool(ar, v); }
void int32(Archive& ar, int& v) {
    std::int32_t raw = v;
    Archive::archiveInt(ar, raw);
    v = raw;
}
void vec(Archive& ar, kavoro::DVect& v) { Archive::archiveVector3(ar, v); }

} // namespace

unsigned int Global::archive(ModelData*, Archive&) {
    // Every file carries the lattice, histories, fluid, wellbore and sub-lattice blocks after
    // the driver's own; the sub-lattice and wellbore blocks cannot be written or read yet, and
    // a file without them could never be read back.
    throw kavoro::Exception("The model-state file is not available in this version: "
                            "the sub-lattice and wellbore flow blocks cannot be written or read");
}

void Global::archiveDriverValues(Archive& ar, int restoredMajorVersion) {
    DriverValues& v = values_;
    auto& c = v.latticeConstants;
    std::int32_t count = materialCount();
    Archive::archiveInt(ar, count);
    if (!ar.storing()) {
        if (count < 0 || count > kMaxMaterialRecords)
            throw kavoro::Exception("Unable to restore model state: %1 material records", count);
        // The records themselves follow later in the block (archiveMaterials).
        materials_.assign(static_cast<std::size_t>(count), MaterialRecord());
    }
    dbl(ar, v.timeStep);
    dbl(ar, v.simulationTime);
    flag(ar, v.storedFlag2);
    flag(ar, v.hasCycled);
    vec(ar, v.modelBoxMin);
    vec(ar, v.modelBoxMax);
    vec(ar, v.latticeBoxMin);
    vec(ar, v.latticeBoxMax);
    vec(ar, v.storedVector);
    dbl(ar, v.storedValue1);
    dbl(ar, c[DriverValues::kResolution]);
    for (int k : {5, 6, 15, 7, 14, 2, 1, 3, 13, 4}) dbl(ar, c[static_cast<std::size_t>(k)]);
    flag(ar, v.storedFlag1);
    dbl(ar, v.storedValue2);
    dbl(ar, c[12]);
    dbl(ar, v.fluidResolution);
    dbl(ar, v.cavitationPressure);
    dbl(ar, c[9]);
    dbl(ar, c[10]);
    flag(ar, v.allowApertureChange);
    dbl(ar, v.maximumAperture);
    dbl(ar, v.clusterAverageCapFactor);
    int32(ar, v.clusterAverageUpdateInterval);
    int32(ar, v.applyApertureCap);
    int32(ar, v.apertureCapEffect);
    int32(ar, v.pressureDropUpdateInterval);
    dbl(ar, v.timeStepRatioSquared);
    dbl(ar, v.mechanicalTimeStep);
    flag(ar, v.calibrationMode);
    int32(ar, v.calibrationOption);
    dbl(ar, v.calibrationVelocity);
    dbl(ar, v.calibrationConfinement);
    for (double& f : v.storedValues) dbl(ar, f);
    flag(ar, v.calibrationSymmetry);
    dbl(ar, v.rockTemperature);
    dbl(ar, v.injectedFluidTemperature);
    flag(ar, v.thermalActive);
    int32(ar, v.fluidTimeStepUpdateInterval);
    dbl(ar, v.jiModeTolerance);
    flag(ar, v.jiModeActive);
    dbl(ar, v.fluidTimeStepFactor);
    flag(ar, v.fluidInitialised);
    dbl(ar, v.shearedVolume);
    dbl(ar, v.shearVolumeThreshold);
    int32(ar, v.removeTopValues);
    dbl(ar, v.stimulatedConductivityThreshold);
    flag(ar, v.trackStimulatedArea);
    flag(ar, v.trackClusterFractureArea);
    flag(ar, v.flatJointModelActive);
    int32(ar, v.flatJointContactPoints);
    dbl(ar, v.flatJointRadiusMultiplier);
    int32(ar, v.looseNodeCriterion);
    dbl(ar, v.gravity);
    dbl(ar, v.fluidJointFactor);
    dbl(ar, v.latencyRadiusMultiplier);
    dbl(ar, v.latencyTimeStepMultiplier);
    flag(ar, v.substepActive);
    int32(ar, v.substepMax);
    dbl(ar, v.fluidStepScale);
    dbl(ar, v.substepFactor);
    dbl(ar, v.proppantDensity);
    dbl(ar, v.packedProppantModulus);
    dbl(ar, v.proppant.packingFraction);
    dbl(ar, v.proppant.particleDiameter);
    dbl(ar, v.proppant.screenOutRatio);
    dbl(ar, v.minPrincipalStress);
    dbl(ar, c[0]);
    flag(ar, v.carterLeakOff);
    int32(ar, v.simplifiedActive);
    flag(ar, v.stimulatedUseApertureCap);
    dbl(ar, v.stimulatedApertureCap);
    int32(ar, v.permeabilityMethod);
    int32(ar, v.proppant.viscosityEffect);
    for (double& r : v.injectionReference) dbl(ar, r);
    std::uint32_t steps = v.stepCount;
    Archive::archiveUInt(ar, steps);
    v.stepCount = steps;
    std::uint32_t fluidSteps = v.fluidStepCount;
    Archive::archiveUInt(ar, fluidSteps);
    v.fluidStepCount = fluidSteps;
    // Values added by later versions; an older file keeps the values set before the restore.
    if (restoredMajorVersion > 1) dbl(ar, v.pressureDropRelaxationFactor);
    if (restoredMajorVersion > 2) {
        // The Voronoi constants again, as the build that wrote them set them.
        for (int k : {6, 5, 15, 16}) dbl(ar, c[static_cast<std::size_t>(k)]);
        dbl(ar, v.fluidJointFactor);
    }
    if (restoredMajorVersion > 3) dbl(ar, v.looseNodeApertureLimit);
}

void Global::archiveMaterials(Archive& ar, int restoredMinorVersion) {
    for (MaterialRecord& m : materials_) {
        Archive::archiveStdString(ar, m.name);
        for (double* d : {&m.density, &m.youngsModulus, &m.shearModulus, &m.value4, &m.value5, &m.ucs,
                          &m.tensileStrength, &m.value9, &m.value10, &m.damping, &m.porosity, &m.permeability,
                          &m.specificHeat, &m.thermalConductivity, &m.thermalExpansion, &m.fractureToughness})
            dbl(ar, *d);
        flag(ar, m.anisotropic);
        dbl(ar, m.biotsCoefficient);
        dbl(ar, m.stiffnessAnisotropyRatio);
        dbl(ar, m.strengthAnisotropyRatio);
        vec(ar, m.anisotropyNormal);
        Archive::archiveSymTensor(ar, m.permeabilityTensor);
        dbl(ar, m.youngsModulusVariability);
        dbl(ar, m.tensileStrengthVariability);
        dbl(ar, m.ucsVariability);
        dbl(ar, m.fractureToughnessVariability);
        // Files before minor version 7 have no Carter coefficients: they stay 0.
        if (restoredMinorVersion > 6) {
            dbl(ar, m.carterLeakOff);
            dbl(ar, m.carterSpurtLoss);
        }
    }
}

} // namespace voduzavavedur
