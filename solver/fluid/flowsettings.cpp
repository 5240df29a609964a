/*
 * Gathers the flow parameters into one settings value: the driver's global values first, then,
 * when a model is given, the entries that its description replaces or alone supplies.
 */
#include "fluid/flowsettings.h"

#include "driver/global.h"
#include "modeldata/modeldata.h"
#include "modeldata/unitconversion.h"

namespace voduzavavedur {

FlowSettings FlowSettings::fromModel(const Global& global, const ModelData* model) {
    const DriverValues& v = global.values();
    FlowSettings s;
    s.gravity = v.gravity;
    s.allowApertureChange = v.allowApertureChange;
    s.apertureCapMode = v.applyApertureCap;
    s.relativeCapFactor = v.clusterAverageCapFactor;
    s.apertureCapEffect = v.apertureCapEffect;
    s.apertureLimit = v.maximumAperture;
    s.maxProppantFraction = v.maxPackingFraction;
    s.proppantEffectMode = v.proppant.viscosityEffect;
    // Must be set before the model block, which scales it: a resolution of 0.5 and a model factor
    // of 0.4 give a fluid resolution of 0.2.
    s.resolution = global.getResolution();
    s.fluidResolution = v.fluidResolution;
    s.fluidJointFactor = v.fluidJointFactor;
    s.cavitationPressure = v.cavitationPressure;
    s.fluidTimeStepFactor = v.fluidTimeStepFactor;
    s.maxFluidTimeStep = v.maxFluidTimeStep;
    s.subLatticeActive = global.subLatticeActive();
    s.subLatticeResolution = global.getSubLatticeResolution();
    s.carterLeakOff = v.carterLeakOff;
    // With a null model, the fixed aperture cap and matrix flow keep their FlowSettings defaults,
    // and the driver's fluid resolution and cavitation pressure stand.
    if (model != nullptr) {
        const bool field = model->useFieldUnits;
        // Field units are converted to SI only for dimensional model values; the driver's are
        // copied unchanged.
        s.fixedApertureCap = field ? units::SmallLength.toSI(model->fixedApertureCap) : model->fixedApertureCap;
        s.matrixFlow = model->matrixFlowOption;
        // The driver derives both from the description in the same way.
        s.fluidResolution = s.resolution * model->fluidSettings.fluidResolution;
        const double cavitation = model->fluidSettings.fluidCavitationPressure;
        s.cavitationPressure = field ? units::Pressure.toSI(cavitation) : cavitation;
    }
    return s;
}

} // namespace voduzavavedur
