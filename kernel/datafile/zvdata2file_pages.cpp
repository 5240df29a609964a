// The settings pages ("Solution", "fluids") of the dataset writer.

#include "datafile/zvdata2file.h"

#include "modeldata/modeldata.h"

#include <functional>
#include <utility>

namespace voduzavavedur {

// ---- Settings pages ----

bool ZvData2File::writeSolutionPage() {
    // Works in two steps: build a table from item name to setter, then walk the page and run the
    // setter that matches each item. Only a failed page lookup gives false. A table entry with no
    // item on the page is skipped silently, and an item with no table entry keeps its content.
    QDomNode properties;
    if (!findPageProperties(properties, "Solution"))
        return false;
    // The setters below keep references into this model, so it must stay alive and in place until
    // the walk is finished.
    const ModelData& m = *model_;
    using Limit = kavoro::Accumulator::Config::Limit;
    // The mode needs a named int because the setter stores a reference to its value and runs
    // later. Passing the cast directly would bind that reference to a temporary that is gone
    // before the page is walked.
    const int determinism = static_cast<int>(m.accumulatorConfig.mode);
    // The two corners are held in local arrays for the same reason: their setters capture them by
    // reference. The order x, y, z is the order handed to setElementVector, with x1, y1, z1 in the
    // lower corner and x2, y2, z2 in the upper.
    const double lower[3] = {m.subgridExtent.x1(), m.subgridExtent.y1(), m.subgridExtent.z1()};
    const double upper[3] = {m.subgridExtent.x2(), m.subgridExtent.y2(), m.subgridExtent.z2()};

    // One writer per item name; the page is walked once and each known item set from it.
    using Setter = std::function<void(const QDomNode&)>;
    // Each helper wraps one value in a setter for its type. The capture refers to the object
    // passed in, not to a copy, so the value is read when the setter runs. Arguments must
    // therefore outlive the walk; a computed value has to be stored in a variable first.
    auto d = [this](const double& v) { return Setter([this, &v](const QDomNode& n) { setElementDouble(n, v); }); };
    auto i = [this](const int& v) { return Setter([this, &v](const QDomNode& n) { setElementInt(n, v); }); };
    auto b = [this](const bool& v) { return Setter([this, &v](const QDomNode& n) { setElementBool(n, v); }); };
    // The limit is looked up by enumerator while the table is being built, so a wrong enumerator
    // would put another accumulator's limit under the name without any error.
    auto limit = [&](Limit which) { return d(m.accumulatorConfig.limits[which]); };
    // The table is rebuilt on each call and must not become static: its setters hold this object's
    // pointer and references to locals, which would be stale on the next call. The names are
    // lookup keys and have to equal the item names letter for letter, units and unusual spellings
    // included. To add a setting, add a line with the helper that fits the field's type.
    const std::pair<const char*, Setter> items[] = {
        {"model resolution (cm)", d(m.modelResolution)},
        {"seed value", i(m.seedValue)},
        {"grid edge", d(m.gridEdge)},
        {"fluid initi. convergence factor", d(m.fluidInitConvergenceFactor)},
        {"fluid flow option", b(m.fluidFlowOption)},
        {"matrix flow option", b(m.matrixFlowOption)},
        {"carter leak-off option", b(m.carterLeakOffOption)},
        {"allow aperture change", b(m.allowApertureChange)},
        {"apply aperture cap", i(m.applyApertureCap)},
        {"fixed aperture cap", d(m.fixedApertureCap)},
        {"cluster average cap factor", d(m.clusterAverageCapFactor)},
        {"cluster average update interval", i(m.clusterAverageUpdateInterval)},
        {"pressure drop update interval", i(m.pressureDropUpdateInterval)},
        {"aperture cap effect", i(m.apertureCapEffect)},
        {"calibration velocity", d(m.calibrationVelocity)},
        {"calibration confinement pressure", d(m.calibrationConfinementPressure)},
        {"calibration mode", b(m.calibrationMode)},
        {"calibration symmetry", b(m.calibrationSymmetry)},
        {"calibration bending test", b(m.calibrationBendingTest)},
        {"calibration area resolution factor", d(m.calibrationAreaResolutionFactor)},
        {"spin", b(m.spin)},
        {"use voronoi", b(m.useVoronoi)},
        {"preserve inner cluster spring intact", b(m.preserveInnerClusterSprings)},
        {"initial rock temperature", d(m.initialRockTemperature)},
        {"initial injected fluid temperature", d(m.initialInjectedFluidTemperature)},
        {"thermal active", b(m.thermalActive)},
        {"deterministic behavior type", i(determinism)},
        {"64-bit integer average pipe length accumulator limit", limit(Limit::AveragePipeLength)},
        {"64-bit integer unbalanced flow rate accumulator limit", limit(Limit::UnbalancedFlowRate)},
        {"64-bit integer maximum flow rate accumulator limit", limit(Limit::MaximumFlowRate)},
        {"64-bit integer flow rate accumulator limit", limit(Limit::FlowRate)},
        {"64-bit integer proppant conc. increment accumulator limit", limit(Limit::ProppantConcIncrement)},
        {"64-bit integer nodal forces accumulator limit", limit(Limit::NodalForces)},
        {"64-bit integer moment accumulator limit", limit(Limit::Moment)},
        {"fluid time step update interval", i(m.fluidTimeStepUpdateInterval)},
        {"fluid time step factor", d(m.fluidTimeStepFactor)},
        {"simplified maximum time step", d(m.simplifiedMaximumTimeStep)},
        {"simplified relaxation factor", d(m.simplifiedRelaxationFactor)},
        {"simplified maximum unbalanced volume", d(m.simplifiedMaximumUnbalancedVolume)},
        {"simplified maximum number of mehanical steps", i(m.simplifiedMaximumMechanicalSteps)},
        {"simplified fluid velocity factor", d(m.simplifiedFluidVelocityFactor)},
        {"simplified uses smallest model young's modules", b(m.simplifiedUsesSmallestYoungsModulus)},
        {"simplified reference young's modulus", d(m.simplifiedReferenceYoungsModulus)},
        {"simplified pressure drop relaxation factor", d(m.simplifiedPressureDropRelaxationFactor)},
        {"j-i mode active", b(m.jiModeActive)},
        {"j-i mode tolerance", d(m.jiModeTolerance)},
        {"acoustic emission active", b(m.acousticEmissionActive)},
        {"shear volume threshold", d(m.shearVolumeThreshold)},
        {"remove top values", i(m.removeTopValues)},
        {"roller far field boundary", b(m.rollerFarFieldBoundary)},
        {"stimulated area history conductivity threshold", d(m.stimulatedAreaConductivityThreshold)},
        {"stimulated area history use this aperture cap", b(m.stimulatedAreaUseApertureCap)},
        {"stimulated area history aperture cap", d(m.stimulatedAreaApertureCap)},
        {"use field units", b(m.useFieldUnits)},
        {"flat joint model active", b(m.flatJointModelActive)},
        {"flat joint model number of contact points", i(m.flatJointContactPoints)},
        {"flat joint model disk radius multiplier", d(m.flatJointRadiusMultiplier)},
        {"loose node criterion", i(m.looseNodeCriterion)},
        {"delete initial loose nodes", b(m.deleteInitialLooseNodes)},
        {"loose node aperture limit", d(m.looseNodeApertureLimit)},
        {"spring failure latency radius multiplier", d(m.springFailureLatencyRadiusMultiplier)},
        {"spring failure latency time step multiplier", d(m.springFailureLatencyTimeStepMultiplier)},
        {"gravity", d(m.gravity)},
        {"substep active", b(m.substepActive)},
        {"substep max value", i(m.substepMaxValue)},
        {"substep factor", d(m.substepFactor)},
        {"subgrid active", b(m.subgridActive)},
        {"subgrid extent lower", Setter([this, &lower](const QDomNode& n) { setElementVector(n, lower); })},
        {"subgrid extent upper", Setter([this, &upper](const QDomNode& n) { setElementVector(n, upper); })},
        {"subgrid add dxf seams with neighbor info", b(m.subgridAddDxfSeamsWithNeighborInfo)},
        {"subgrid resolution", d(m.subgridResolution)},
        {"intepolation grid factor", d(m.interpolationGridFactor)},
    };
    // The page drives the loop, so the order of the table has no effect on the document.
    for (QDomNode item = properties.firstChild(); !item.isNull(); item = item.nextSibling()) {
        const QString name = nameOf(item);
        // Every key in the table is non-empty, so a node without a name could not match; skipping
        // it just saves the search.
        if (name.isEmpty())
            continue;
        // A linear search is run for each item. Both the page and the table are walked within this
        // one call, so no index is kept.
        for (const auto& [itemName, set] : items) {
            if (name == QLatin1String(itemName)) {
                set(item);
                // The first match ends the search, so a second table entry with the same name
                // would never run.
                break;
            }
        }
    }
    return true;
}

// Fluid settings are a single record, so there is no empty case to return early for and the page
// must be present. Fixed names are tried first, and the names built from the six faces are tried
// only for what is left.
bool ZvData2File::writeFluidsPage() {
    QDomNode properties;
    if (!findPageProperties(properties, "fluids"))
        return false;
    const FluidSettings& f = model_->fluidSettings;
    // The position in this array is also the index into boundaryPressureActive and
    // boundaryPressure, so its order must follow theirs. Reordering it would write pressures under
    // the wrong face without any error. The size is tied to FaceCount: more names than that would
    // not compile, while fewer would leave null entries.
    static const char* const kFaces[FluidSettings::FaceCount] = {"north", "south", "east", "west", "top", "bottom"};
    for (QDomNode item = properties.firstChild(); !item.isNull(); item = item.nextSibling()) {
        const QString name = nameOf(item);
        if (name == QLatin1String("Fluid Type"))
            setElementText(item, f.fluidType);
        else if (name == QLatin1String("base fluid type"))
            setElementText(item, f.baseFluidType);
        else if (name == QLatin1String("high viscosity fluid type"))
            setElementText(item, f.highViscosityFluidType);
        else if (name == QLatin1String("uniform pressure dsb"))
            setElementDouble(item, f.uniformPressure);
        else if (name == QLatin1String("fluid cavitation pressure"))
            setElementDouble(item, f.fluidCavitationPressure);
        else if (name == QLatin1String("fluid resolution dsb"))
            setElementDouble(item, f.fluidResolution);
        else if (name == QLatin1String("apply pressure gradient"))
            setElementBool(item, f.applyPressureGradient);
        else if (name == QLatin1String("gradient pressure"))
            setElementDouble(item, f.gradientPressure);
        else if (name == QLatin1String("pressure gradient elevation"))
            setElementDouble(item, f.pressureGradientElevation);
        else if (name == QLatin1String("reset pressure type"))
            setElementInt(item, f.resetPressureType);
        else {
            // Each face owns two items, a flag and a pressure. For "east dsb" the prefixes of
            // faces 0 and 1 do not match, face 2 gives "east" and the item receives
            // boundaryPressure[2]; "east checkbox" would receive boundaryPressureActive[2]. The
            // loop runs on after a match, which is harmless because the prefixes differ. A name
            // that fits no face leaves the item unchanged.
            for (int face = 0; face < FluidSettings::FaceCount; ++face) {
                const QString prefix = QString::fromLatin1(kFaces[face]);
                if (name == prefix + QStringLiteral(" checkbox"))
                    setElementBool(item, f.boundaryPressureActive[static_cast<std::size_t>(face)]);
                else if (name == prefix + QStringLiteral(" dsb"))
                    setElementDouble(item, f.boundaryPressure[static_cast<std::size_t>(face)]);
            }
        }
    }
    // Reached even when some or all of the known items were absent from the page, so true does not
    // mean that every setting was written.
    return true;
}

} // namespace voduzavavedur
