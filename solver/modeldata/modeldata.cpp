#include "modeldata/modeldata.h"

#include "geometry/cadlayer.h"
#include "geometry/dxfdata.h"

namespace voduzavavedur {

ModelData::ModelData() = default;

// Deletes what reset() would delete; the remaining members go with the object.
ModelData::~ModelData() { releaseOwnedElements(); }

void ModelData::releaseOwnedElements() {
    for (JointSet* set : jointSets) delete set;
    jointSets.clear();
    for (Seam* seam : seams) delete seam;
    seams.clear();
    for (CADLayer* layer : cadLayers) delete layer;
    cadLayers.clear();
    if (dxfData != nullptr) dxfData->clear();
}

// Every member is reset from a freshly constructed description, except that a reset one has the
// default spring model named and runs without fluid sub-steps and with a 1 cm sub-lattice until
// a data file says otherwise (a new one names no spring model and has sub-steps on and 20 cm).
// Only the members that the reader refills itself keep their values.
void ModelData::reset() {
    releaseOwnedElements();

    auto keptCalibrationFactors = std::move(flowCalibrationFactors);
    auto keptClusterColors = std::move(clusterColors);
    auto keptUserNotes = std::move(userNotes);
    auto keptFileInformation = std::move(fileInformation);
    const bool keptPreserveInnerClusterSprings = preserveInnerClusterSprings;
    const bool keptThermalActive = thermalActive;
    DXFData* const keptDxfData = dxfData;

    // The fresh description owns nothing and borrows no DXF data, so moving it in cannot leak
    // or delete anything twice.
    *this = ModelData();
    springModel = QStringLiteral("Default Model");
    substepActive = false;
    subgridResolution = 1.0;

    flowCalibrationFactors = std::move(keptCalibrationFactors);
    clusterColors = std::move(keptClusterColors);
    userNotes = std::move(keptUserNotes);
    fileInformation = std::move(keptFileInformation);
    preserveInnerClusterSprings = keptPreserveInnerClusterSprings;
    thermalActive = keptThermalActive;
    dxfData = keptDxfData;
}

void ModelData::resetFluidDefaults() { fluidSettings = FluidSettings(); }

QList<QPair<QString, double>> ModelData::stageStartTimes() const {
    QList<QPair<QString, double>> times;
    for (const ZvBorehole& borehole : boreholes)
        for (const InjectionRate& row : borehole.injectionRates)
            if (!row.stageName.isEmpty()) times.append({row.stageName, row.startTime});
    return times;
}

} // namespace voduzavavedur
