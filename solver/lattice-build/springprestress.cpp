// Two passes over the finished springs before the first step: the initial forces of the
// model's in-situ stress, and the bulk factor that the fluid network reads from springs that
// cross a joint or hold a fluid joint.  Each visits every spring once, in list order.

#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "lattice-build/insitusprings.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "pelmar005_64/ikerneloutput.h"

#include <algorithm>

namespace voduzavavedur {

namespace {

constexpr int kNormalStiffnessConstant = 5;
constexpr int kStiffnessConstant = 13;
constexpr int kPressureAreaConstant = 0;

} // namespace

void Lattice::applyInSituStress(Global& global, const ModelData& model, bool noInSituStress) {
    const InSituStress field = noInSituStress ? InSituStress{} : materialInSituStress(model, model.useFieldUnits);
    const InSituSpringContext context{&global.materials(), global.getResolution(),
                                      global.values().latticeConstants[kNormalStiffnessConstant]};
    Node* const* node = nodes_.constData();
    for (SpringML* spring : springs_)
        applyModelStressToSpring(*spring, *node[spring->end1()], *node[spring->end2()], context, field);
}

void Lattice::resetBulkModulus(const Global& global) {
    if (output_ != nullptr)
        output_->progress(kavoro::IKernelOutput::ProgressBegin, QStringLiteral("Bulk Modulus Reset"));
    if (LatticeInterface::me_ != nullptr) (void)LatticeInterface::me_->checkGuiEvents();
    const double resolution = global.getResolution();
    const double res2 = resolution * resolution;
    const double half = 0.5 * global.values().latticeConstants[kStiffnessConstant];
    const double pressureAreaFactor = global.values().latticeConstants[kPressureAreaConstant];
    Node* const* node = nodes_.constData();
    for (SpringML* spring : springs_) {
        const JointProp* joint = spring->joint();
        if (joint == nullptr && spring->fluidJoint() == nullptr) continue;
        const Node& a = *node[spring->end1()];
        const Node& b = *node[spring->end2()];
        const double rf = 0.5 * (a.resolutionFactor() + b.resolutionFactor());
        const double kn1 = materialParameters_.row(a.materialIndex())[LatticeMaterialParameters::NormalStiffness];
        const double kn2 = materialParameters_.row(b.materialIndex())[LatticeMaterialParameters::NormalStiffness];
        // The lattice's own normal stiffness spread over the area the pore pressure acts on:
        // the spring's share of area (r rf)^2, scaled by the joint's area factor where the
        // joint gives one; for a joint's Voronoi spring its facet, but no less than the
        // pressure-area share of that area (as the joint kernel has it).
        double denominator = res2 * rf * rf;
        if (joint != nullptr && joint->areaFactor > 0.0) denominator *= joint->areaFactor;
        if (joint != nullptr && spring->faceArea() != 0.0) {
            const double facet = spring->faceArea() * (joint->areaFactor > 0.0 ? joint->areaFactor : 1.0);
            denominator = std::max(facet, pressureAreaFactor * denominator);
        }
        spring->setBulkFactor(half * rf * (kn1 + kn2) / denominator + spring->jointNormalStiffness());
    }
    if (output_ != nullptr) output_->progress(kavoro::IKernelOutput::ProgressEnd, QString());
    if (LatticeInterface::me_ != nullptr) (void)LatticeInterface::me_->checkGuiEvents();
}

} // namespace voduzavavedur
