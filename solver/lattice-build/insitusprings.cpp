#include "lattice-build/insitusprings.h"

#include "driver/materialtable.h"
#include "lattice/flatjoint.h"
#include "lattice/jointprop.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "sublattice/nodesb.h"

namespace voduzavavedur {

using kavoro::DVect;

namespace {

// What the loading reads of a spring's end nodes: its unit direction (a joint's normal, turned
// to agree with the end-node order), length and mean resolution factor.
struct SpringSpan {
    DVect n;
    double length = 0.0;
    double rf = 0.0;
};

SpringSpan spanOf(const SpringData& spring, const Node& n1, const Node& n2) {
    SpringSpan span;
    span.rf = 0.5 * (n1.resolutionFactor() + n2.resolutionFactor());
    const DVect d = n1.position() - n2.position();
    span.length = d.mag();
    span.n = d / span.length;
    if (const JointProp* joint = spring.joint())
        span.n = span.n.dot(joint->normal) > 0.0 ? joint->normal : -joint->normal;
    return span;
}

// The spring's force from field; the end nodes give its elevation and material means.
DVect inSituForce(const SpringData& spring, const Node& n1, const Node& n2, const SpringSpan& span,
                  const InSituSpringContext& c, double referenceZ, const InSituStress& field) {
    const MaterialRecord& m1 = (*c.materials)[static_cast<std::size_t>(n1.materialIndex())];
    const MaterialRecord& m2 = (*c.materials)[static_cast<std::size_t>(n2.materialIndex())];
    // The table holds the bulk modulus K and the shear modulus G: nu = (3K - 2G) / (2 (3K + G)).
    const double bulk = 0.5 * (m1.youngsModulus + m2.youngsModulus);
    const double shear = 0.5 * (m1.shearModulus + m2.shearModulus);
    const double nu = (3.0 * bulk - 2.0 * shear) / ((3.0 * bulk + shear) * 2.0);
    const double cf = nu < 0.5 ? 1.0 / (3.0 * (1.0 - 2.0 * nu)) : 0.0;

    const double area = spring.faceArea();
    const double zm = 0.5 * (n1.position().z() + n2.position().z()) - referenceZ;
    if (area != 0.0) return facetInSituForce(field, span.n, area, zm);
    const double k = cf * c.normalStiffnessConstant * c.resolution * span.rf;
    return elasticInSituForce(field, span.n, nu, k * span.length, zm);
}

// A sub-lattice spring starts from the pore pressure its nodes lost to a depletion: the Biot
// share of that drop pushes along the spring over its pore-pressure area, as a depletion loads
// a lattice spring, and the spring's pore pressure falls by the drop.
void addDepletionLoad(SpringData& spring, const Node& n1, const Node& n2, const SpringSpan& span,
                      const InSituSpringContext& c) {
    if (!spring.isSubLatticeSpring()) return;
    const auto* a = dynamic_cast<const NodeSB*>(&n1);
    const auto* b = dynamic_cast<const NodeSB*>(&n2);
    if (a == nullptr || b == nullptr) return;
    const double drop = 0.5 * (a->depletionPressure() + b->depletionPressure());
    const MaterialRecord& m1 = (*c.materials)[static_cast<std::size_t>(n1.materialIndex())];
    const MaterialRecord& m2 = (*c.materials)[static_cast<std::size_t>(n2.materialIndex())];
    const double biot = 0.5 * (m1.biotsCoefficient + m2.biotsCoefficient);
    const double area = porePressureArea(spring.faceArea(), c.resolution, span.length, span.rf);
    spring.force() += span.n * (biot * area * drop);
    spring.setPorePressure(spring.porePressure() - drop);
}

// The spring's force from field, with the depletion load of a sub-lattice spring.
void loadSpring(SpringData& spring, const Node& n1, const Node& n2, const InSituSpringContext& c, double referenceZ,
                const InSituStress& field) {
    const SpringSpan span = spanOf(spring, n1, n2);
    spring.force() = inSituForce(spring, n1, n2, span, c, referenceZ, field);
    addDepletionLoad(spring, n1, n2, span, c);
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
    loadSpring(spring, n1, n2, context, referenceZ, field);
    spring.addFlags(springflags::kSeamStressApplied);
    shareOverContacts(spring);
}

void applyModelStressToSpring(SpringData& spring, Node& n1, Node& n2, const InSituSpringContext& context,
                              const InSituStress& field) {
    n1.setSpringCount(n1.getIntValue() + 1);
    n2.setSpringCount(n2.getIntValue() + 1);
    loadModelStressOnSpring(spring, n1, n2, context, field);
}

void loadModelStressOnSpring(SpringData& spring, const Node& n1, const Node& n2, const InSituSpringContext& context,
                             const InSituStress& field) {
    if (spring.hasFlag(springflags::kSeamStressApplied) || crossesOpenJoint(spring)) return;
    loadSpring(spring, n1, n2, context, 0.0, field);
    shareOverContacts(spring);
}

} // namespace voduzavavedur
