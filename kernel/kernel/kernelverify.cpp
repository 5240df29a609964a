// Checks of a model description before a run: combinations that cannot run are errors, values
// that run badly are warnings.  The texts are the program's messages to the user.

#include "kernel/kernel.h"

#include "modeldata/boreholes.h"
#include "modeldata/jointsets.h"
#include "modeldata/modeldata.h"
#include "modeldata/seams.h"
#include "studies/batchsimulation.h"

#include <cmath>

namespace voduzavavedur {

namespace {

constexpr double kApertureThreshold = 1e-10;
constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kOrthogonalityTolerance = 1e-5;

// True when a joint set lets fluid through: an explicit fracture set always does; a
// statistical one is judged by its single joints when it holds any, else by its own aperture.
bool jointSetIsPermeable(const JointSet& set) {
    if (dynamic_cast<const JointSetRect*>(&set) || dynamic_cast<const JointSetFracman*>(&set)) return true;
    if (const auto* stat = dynamic_cast<const JointSetStat*>(&set); stat && !stat->singleJoints.empty()) {
        for (const JointSetStat& joint : stat->singleJoints)
            if (joint.getAperture().val() > kApertureThreshold) return true;
        return false;
    }
    return set.getAperture().val() > kApertureThreshold;
}

bool hasPermeablePath(const ModelData& model) {
    for (const JointSet* set : model.jointSets)
        if (jointSetIsPermeable(*set)) return true;
    for (const ZvBorehole& borehole : model.boreholes)
        for (const Segment& segment : borehole.segments)
            if (segment.type == Segment::OpenHole || segment.type == Segment::PerforationTunnels) return true;
    return false;
}

// Unit direction (x east, y north, z up) of a stress given as (magnitude, dip direction, dip),
// angles in degrees; a positive dip points downwards.
kavoro::DVect stressDirection(const kavoro::DVect& stress) {
    const double dipDirection = stress.y() * kDegreesToRadians;
    const double dip = stress.z() * kDegreesToRadians;
    kavoro::DVect e(std::sin(dipDirection) * std::cos(dip), std::cos(dipDirection) * std::cos(dip), -std::sin(dip));
    const double length = std::sqrt(e.x() * e.x() + e.y() * e.y() + e.z() * e.z());
    if (length != 0.0) e = kavoro::DVect(e.x() / length, e.y() / length, e.z() / length);
    return e;
}

double dot(const kavoro::DVect& a, const kavoro::DVect& b) { return a.x() * b.x() + a.y() * b.y() + a.z() * b.z(); }

// Empty when the three principal stresses are mutually orthogonal, else the error text.
QString checkInSituStresses(const ModelData& model) {
    const kavoro::DVect e1 = stressDirection(model.sigma1);
    const kavoro::DVect e2 = stressDirection(model.sigma2);
    const kavoro::DVect e3 = stressDirection(model.sigma3);
    if (std::fabs(dot(e1, e2)) > kOrthogonalityTolerance || std::fabs(dot(e2, e3)) > kOrthogonalityTolerance ||
        std::fabs(dot(e1, e3)) > kOrthogonalityTolerance)
        return QStringLiteral("The model contains invalid in-situ stress information. The directions of the "
                              "stresses must be orthogonal.");
    return {};
}

} // namespace

bool Kernel::verifyData(const ModelData* model, QStringList& errors, QStringList& warnings) const {
    const ModelData& m = *model;
    if (m.fluidFlowOption) {
        if (!hasPermeablePath(m))
            errors << QStringLiteral("The ''Activate Fluid Flow' option is selected in the 'Solution' tab. You must "
                                     "specify joint set(s) with aperture greater than zero.");
        if (m.fluidSettings.fluidType.isEmpty())
            errors << QStringLiteral("The ''Activate Fluid Flow' option is selected in the 'Solution' tab. You must "
                                     "select a 'Fluid type' on tab 'Features/Fluid'.");
        if (m.applyApertureCap == 1 && m.fixedApertureCap == 0.0)
            errors << QStringLiteral("The ''Activate Fluid Flow' and the 'Apply Fixed aperture cap' options are "
                                     "selected in the 'Solution' tab. You must specify a 'Fixed aperture cap' "
                                     "greater than ZERO");
    }
    if (m.looseNodeCriterion < 4)
        warnings << QStringLiteral("Loose node criterion is less than recommended value. Current value is %1.")
                        .arg(m.looseNodeCriterion);
    if (m.modelResolution <= 0.0)
        errors << QStringLiteral("Invalid model resolution. Particle size must be greater than 0 centimeters. "
                                 "Current value is %1")
                      .arg(m.modelResolution, 0, 'g', 6);
    if (m.gridEdge <= 0.0)
        errors << QStringLiteral("Invalid grid edge length. Grid edge must be greater than 0 centimeters. Current "
                                 "value is %1")
                      .arg(m.gridEdge, 0, 'g', 6);
    // Resolution is in cm (or ft), the grid edge in m (or ft).  The message speaks of 5 while
    // the threshold is 4; both are the program's long-standing behaviour.
    const double ratio = m.gridEdge / (m.modelResolution * (m.useFieldUnits ? 0.3048 : 0.01));
    if (ratio < 4.0)
        warnings << QStringLiteral("We recommend the grid edge to be at least 5 times the model resolution.\nThe "
                                   "current ratio is %1.\n")
                        .arg(ratio, 0, 'g', 6);
    if (m.calibrationMode) {
        if (m.calibrationVelocity == 0.0)
            errors << QStringLiteral("Field Z-Velocity in the Stress tab must be different from zero when you run in "
                                     "Calibration mode.");
    } else if (const QString stressError = checkInSituStresses(m); !stressError.isEmpty()) {
        errors << stressError;
    }
    bool injects = false;
    for (const ZvBorehole& borehole : m.boreholes) injects = injects || !borehole.injectionRates.empty();
    if (injects && m.proppantSettings.particleDensity <= 0.0)
        errors << QStringLiteral("Please enter a value for proppant density (Features/Proppant tab).");
    if (!m.simplifiedUsesSmallestYoungsModulus && m.simplifiedReferenceYoungsModulus == 0.0)
        errors << QStringLiteral("If 'Use model Young's Modulus minimum value' on (Solution/Fluid) tab) is unchecked, "
                                 "you must enter a value greater than ZERO for 'Reference Young's Modulus'.");
    if (m.subgridActive) {
        bool flatJoint = m.flatJointModelActive;
        for (const Seam* seam : m.seams)
            flatJoint = flatJoint || seam->getSpringModel() == QLatin1String("Flat Joint Model");
        if (flatJoint)
            errors << QStringLiteral("Unable to run with sub-lattice and flat joint active. You must unselect one of "
                                     "these options on the Solution/Mechanical Tab or in seams with flat joint "
                                     "selected.");
    }
    for (const ZvBorehole& borehole : m.boreholes) {
        if (borehole.radius == 0.0) {
            errors << QStringLiteral("Please enter a value for the radius of borehole '%1'").arg(borehole.name);
            break;
        }
    }
    return errors.isEmpty();
}

bool Kernel::verifyItemData(const ModelData* model, const BatchSimulationData* item, QStringList& errors,
                            QStringList& /*warnings*/) const {
    const FluidSettings& fluid = model->fluidSettings;
    if (model->fluidFlowOption && fluid.baseFluidType.compare(QLatin1String("NONE"), Qt::CaseInsensitive) != 0) {
        if (item->simplifiedToughnessDominatedRegimeFlag)
            errors << QStringLiteral("Cannot run 'Simplified Fluid Logic' when 'Base Fluid Type' is specified.");
        if (fluid.highViscosityFluidType.isEmpty())
            errors << QStringLiteral("When a 'Base Fluid Type' is specified you must selct a 'High Viscosity Fluid' "
                                     "type.");
    }
    return errors.isEmpty();
}

} // namespace voduzavavedur
