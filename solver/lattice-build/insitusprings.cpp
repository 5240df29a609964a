#include "lattice-build/insitusprings.h"

#include "driver/materialtable.h"
#include "lattice/flatjoint.h"
#include "lattice/jointprop.h"
#include "lattice/node.h"
#include "lattice/spring.h"

namespace voduzavavedur {

using kavoro::DVect;

namespace {

// The spring's force from field; the end nodes give its direction, elevation, resolution
// factor and material means.
DVect inSituForce(const SpringData& spring, const Node& n1, const Node& n2, const InSituSpringContext& c,
                  double referenceZ, const InSituStress& field) {
    const double rf = 0.5 * (n1.resolutionFactor() + n2.resolutionFactor());
    const MaterialRecord& m1 = (*c.materials)[static_cast<std::size_t>(n1.materialIndex())];
    const MaterialRecord& m2 = (*c.materials)[static_cast<std::size_t>(n2.materialIndex())];
    // The table holds the bulk modulus K and the shear modulus G: nu = (3K - 2G) / (2 (3K + G)).
    const double bulk = 0.5 * (m1.youngsModulus + m2.youngsModulus);
    const double shear = 0.5 * (m1.shearModulus + m2.shearModulus);
    const double nu = (3.0 * bulk - 2.0 * shear) / ((3.0 * bulk + shear) * 2.0);
    const double cf = nu < 0.5 ? 1.0 / (3.0 * (1.0 - 2.0 * nu)) : 0.0;

    const DVect d = n1.position() - n2.position();
    const double length = d.mag();
    DVect n = d / length;
    // A joint's plane decides the direction, turned to agree with the end-node order.
    if (const JointProp* joint = spring.joint()) n = n.dot(joint->normal) > 0.0 ? joint->normal : -joint->normal;

    const double area = spring.faceArea();
    const double zm = 0.5 * (n1.position().z() + n2.position().z()) - referenceZ;
    if (area != 0.0) return facetInSituForce(field, n, area, zm);
    const double k = cf * c.normalStiffnessConstant * c.resolution * rf;
    return elasticInSituForce(field, n, nu, k * length, zm);
}

void shareOverContacts(SpringData& spring) {
    FlatJoint* fj = spring.flatJoint();
    if (fj == nullptr || fj->contacts.empty()) return;
    const DVect each = spring.force() / double(fj->contacts.size());
    for (std::size_t i = 0; i < fj->contacts.size(); ++i) fj->contacts.setForce(i, each);
}

bool crossesOpenJoint(const SpringData& spring) { return spring.joint() != nullptr && spring.aperture() > 0.0; }

} // namespace

void applySeamStressToSpring(SpringData& spring, const Node& n1, const Node& n2, const InSituSpringContext& context,
                             double referenceZ, std::int32_t layer, const InSituStress& field) {
    if (crossesOpenJoint(spring)) return;
    if (n1.storedLayerValue() != layer && n2.storedLayerValue() != layer) return;
    spring.force() = inSituForce(spring, n1, n2, context, referenceZ, field);
    spring.addFlags(springflags::kSeamStressApplied);
    shareOverContacts(spring);
}

void applyModelStressToSpring(SpringData& spring, Node& n1, Node& n2, const InSituSpringContext& context,
                              const InSituStress& field) {
    n1.setSpringCount(n1.getIntValue() + 1);
    n2.setSpringCount(n2.getIntValue() + 1);
    if (spring.hasFlag(springflags::kSeamStressApplied) || crossesOpenJoint(spring)) return;
    spring.force() = inSituForce(spring, n1, n2, context, 0.0, field);
    shareOverContacts(spring);
}

} // namespace voduzavavedur
