#pragma once
// The parts of a spring visit that the joint and flat-joint visits build in whole, so that a
// visit sets up, updates and stores its spring in one body: the set-up (Lattice::setUpSpringBody
// and the material helpers it builds in, also the body of the lattice's own set-up entries),
// the choice of the slot a visit fills and the store into it.

#include "driver/latticematerialparameters.h"
#include "driver/materialtable.h"
#include "lattice/ispringmodel.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "lattice/springforcegather.h"
#include "lattice/springkernels.h"

#include <cmath>
#include <vector>

namespace voduzavavedur {

namespace springsetup {

// Positions of the lattice constants read here.
inline constexpr int kBulkStiffnessFactor = 5;
inline constexpr int kPoissonParameter = 9;
inline constexpr int kStrengthFactor = 15;
inline constexpr int kToughnessFactor = 16;

// Draws the variability multipliers of spring that are still 0 from the deviations of the end
// materials m1 and m2 (m1's distribution), keyed by key: the spring's id in the whole model
// (Lattice::breakOrderId), so that a decomposed run draws what one process draws.
void drawVariabilityFactors(SpringData& spring, const MaterialRecord& m1, const MaterialRecord& m2, quint64 key);

// The anisotropic correction of a stiffness or strength for a spring at cosine q to the
// anisotropy axis, with ratio the anisotropic-to-isotropic ratio of that property.
inline double anisotropyScale(double ratio, double q, double e) {
    const double q2 = q * q;
    return (((1.0 - e) * ratio - 2.0 * e) * q2 + (1.0 - (ratio + 2.0) * e) * (1.0 - q2)) / (1.0 - 3.0 * e);
}

// Above this share of the sum of its terms' sizes, the dot product of a joint normal with a
// spring's span has the sign of its dot product with the span's unit vector, whatever the
// rounding of either; the sums whose terms are too small or too large to keep their relative
// precision are left to the unit vector.
inline constexpr double kClearSenseShare = 1e-9;
inline constexpr double kClearSenseMin = 1e-250;
inline constexpr double kClearSenseMax = 1e250;

// True when a joint spring's visit may take d (end 1 minus end 2) for its normal: the kernel
// reads only the sense of the normal against the joint's, that sense is beyond doubt, the
// anisotropy correction (which reads the unit normal, for a spring whose end materials are
// both anisotropic: bothAnisotropic) does not apply and no thermal strain reads the length.
[[gnu::always_inline]] inline bool senseIsClear(const SpringMechRecord& record, const JointProp& joint,
                                                const kavoro::DVect& d, bool bothAnisotropic) {
    if (record.thermalStrainOn || bothAnisotropic) return false;
    const kavoro::DVect& n = joint.normal;
    const double x = n.x() * d.x();
    const double y = n.y() * d.y();
    const double z = n.z() * d.z();
    const double size = std::abs(x) + std::abs(y) + std::abs(z);
    return size > kClearSenseMin && size < kClearSenseMax && std::abs(x + y + z) > kClearSenseShare * size;
}

// As above, for end materials m1 and m2.
[[gnu::always_inline]] inline bool senseIsClear(const SpringMechRecord& record, const JointProp& joint,
                                                const kavoro::DVect& d, const MaterialRecord& m1,
                                                const MaterialRecord& m2) {
    return senseIsClear(record, joint, d, m1.anisotropic && m2.anisotropic);
}

// The bodies of springNormalStiffness and setUpSpringMaterial, built into the spring visit
// below, which would otherwise reach them through the library's exported entries for every
// spring.
[[gnu::always_inline]] inline double normalStiffnessOf(const LatticeMaterialParameters& rows,
                                                       const SpringData& spring, const Node& n1, const Node& n2,
                                                       const std::vector<MaterialRecord>& materials,
                                                       const double* constants, double halfStiffnessFactor,
                                                       double length) {
    const double o = (n1.resolutionFactor() + n2.resolutionFactor()) / 2.0;
    const LatticeMaterialParameters::Row& p1 = rows.row(n1.materialIndex());
    const LatticeMaterialParameters::Row& p2 = rows.row(n2.materialIndex());
    const double faceArea = spring.faceArea();
    if (faceArea != 0.0 && spring.joint() == nullptr && !spring.broken()) {
        const MaterialRecord& m1 = materials[static_cast<std::size_t>(n1.materialIndex())];
        const MaterialRecord& m2 = materials[static_cast<std::size_t>(n2.materialIndex())];
        // The record's Young's modulus slot holds the bulk modulus.
        return (m1.youngsModulus + m2.youngsModulus) * (faceArea / length) * constants[kBulkStiffnessFactor] / 2.0;
    }
    return (p1[LatticeMaterialParameters::NormalStiffness] + p2[LatticeMaterialParameters::NormalStiffness]) *
           halfStiffnessFactor * o;
}

// The two ends' mean thermal expansion, and the ratio of their summed compressive to summed
// tensile strengths.
[[gnu::always_inline]] inline double meanThermalExpansion(const LatticeMaterialParameters::Row& p1,
                                                          const LatticeMaterialParameters::Row& p2) {
    return (p1[LatticeMaterialParameters::ThermalExpansion] + p2[LatticeMaterialParameters::ThermalExpansion]) / 2.0;
}
[[gnu::always_inline]] inline double meanStrengthRatio(const MaterialRecord& m1, const MaterialRecord& m2) {
    return (m1.ucs + m2.ucs) / (m1.tensileStrength + m2.tensileStrength);
}

// With kMeans the record's mean thermal expansion and (with kStrengths) strength ratio too;
// the spring visit makes those itself, before a spring model sees the record.
template <bool kStrengths = true, bool kMeans = true>
[[gnu::always_inline]] inline void setUpMaterial(const LatticeMaterialParameters& rows, SpringMechRecord& record,
                                                 const SpringData& spring, const Node& n1, const Node& n2,
                                                 const std::vector<MaterialRecord>& materials,
                                                 const double* constants, double resolution) {
    const MaterialRecord& m1 = materials[static_cast<std::size_t>(n1.materialIndex())];
    const MaterialRecord& m2 = materials[static_cast<std::size_t>(n2.materialIndex())];
    const LatticeMaterialParameters::Row& p1 = rows.row(n1.materialIndex());
    const LatticeMaterialParameters::Row& p2 = rows.row(n2.materialIndex());
    const double o = (n1.resolutionFactor() + n2.resolutionFactor()) / 2.0;

    if constexpr (kMeans) {
        record.thermalExpansion = meanThermalExpansion(p1, p2);
        if constexpr (kStrengths) record.strengthRatio = meanStrengthRatio(m1, m2);
    }
    record.area = record.areaScale * o * o;

    const double faceArea = spring.faceArea();
    const bool facePath = faceArea != 0.0 && spring.joint() == nullptr && !spring.broken();
    record.normalStiffness =
        normalStiffnessOf(rows, spring, n1, n2, materials, constants, record.halfStiffnessFactor, record.length);
    if constexpr (!kStrengths) {
        // A joint's springs never take the facet path: their stiffness is the lattice form.
    } else if (!facePath) {
        record.tensileStrengthForce =
            (p1[LatticeMaterialParameters::TensileForce] + p2[LatticeMaterialParameters::TensileForce]) * o * o / 2.0;
        record.toughnessForce =
            (p1[LatticeMaterialParameters::ToughnessForce] + p2[LatticeMaterialParameters::ToughnessForce]) * o *
            std::sqrt(o) / 2.0;
    } else {
        record.latticeStiffness = (p1[LatticeMaterialParameters::NormalStiffness] +
                                   p2[LatticeMaterialParameters::NormalStiffness]) *
                                  record.halfStiffnessFactor * o;
        record.tensileStrengthForce =
            (m1.tensileStrength + m2.tensileStrength) * faceArea * constants[kStrengthFactor] / 2.0;
        record.toughnessForce = (m1.fractureToughness + m2.fractureToughness) * faceArea *
                                constants[kStrengthFactor] /
                                (constants[kToughnessFactor] * 2.0 * std::sqrt(o * resolution));
    }

    if (m1.anisotropic && m2.anisotropic) {
        const double e = constants[kPoissonParameter];
        const double q = (m1.anisotropyNormal + m2.anisotropyNormal).unit().dot(record.normal);
        const double a = (m1.stiffnessAnisotropyRatio + m2.stiffnessAnisotropyRatio) / 2.0;
        const double b = (m1.strengthAnisotropyRatio + m2.strengthAnisotropyRatio) / 2.0;
        record.normalStiffness *= anisotropyScale(a, q, e);
        if constexpr (kStrengths) record.tensileStrengthForce *= anisotropyScale(b, q, e);
    }

    record.shearModulus = (m1.shearModulus + m2.shearModulus) / 2.0;
}

} // namespace springsetup

template <bool kStrengths>
[[gnu::always_inline]] inline bool Lattice::setUpSpringBody(SpringMechRecord& record,
                                                            const std::vector<MaterialRecord>& materials,
                                                            const double* constants, double resolution,
                                                            Node** ends) {
    SpringML& spring = *record.spring;
    if (spring.isInactive()) return false;
    Node* n1 = nodes_[static_cast<NodeArray::Position>(spring.getNode1Index())];
    Node* n2 = nodes_[static_cast<NodeArray::Position>(spring.getNode2Index())];
    // Springs on the boundary of a removed core keep working; the others of such nodes do not.
    if (!spring.hasFlag(springflags::kCoreBoundary) &&
        (n1->hasFlag(nodeflags::kCoreRemoved) || n2->hasFlag(nodeflags::kCoreRemoved)))
        return false;

    const MaterialRecord& m1 = materials[static_cast<std::size_t>(n1->materialIndex())];
    const MaterialRecord& m2 = materials[static_cast<std::size_t>(n2->materialIndex())];

    record.thermalExpansion = springsetup::meanThermalExpansion(materialParameters_.row(n1->materialIndex()),
                                                                materialParameters_.row(n2->materialIndex()));
    if constexpr (kStrengths) record.strengthRatio = springsetup::meanStrengthRatio(m1, m2);
    if (ISpringModel* model = spring.springModel()) [[unlikely]] {
        // The model's own evaluation reads the end nodes from the record.  The model sees the
        // record with its means and may change any member of it: the thermal expansion and the
        // strength ratio it leaves are the ones the kernels read, and the scales it leaves
        // make the stiffness and strengths below.
        record.node1 = n1;
        record.node2 = n2;
        if constexpr (!kStrengths) record.strengthRatio = springsetup::meanStrengthRatio(m1, m2);
        model->setUpSpring(record, rotationalDof_, materials, materialParameters_);
    }

    // Drawn once per spring and saved with it; a multiplier already set is never redrawn.  The
    // draw follows from the spring's id in the whole model, which a decomposed run keeps as the
    // spring's global id while it numbers its springs by their places in the rank's list (a
    // spring without a global id draws from its own).
    if (spring.variabilityFactorPending()) [[unlikely]] {
        const std::int64_t wholeModelId = breakOrderId(spring);
        springsetup::drawVariabilityFactors(spring, m1, m2,
                                            wholeModelId >= 0 ? static_cast<quint64>(wholeModelId) : spring.getId());
    }

    const kavoro::DVect d = n1->position() - n2->position();
    record.relativeVelocity = n1->velocity() - n2->velocity();
    const kavoro::DVect& jointNormal = spring.springNormal();
    if (jointNormal.mag2() > 0.0) {
        record.length = d.mag();
        record.normal = jointNormal;
    } else if (!kStrengths && springsetup::senseIsClear(record, *spring.joint(), d, m1, m2)) {
        // The joint kernel reads the spring's normal only for its sense against the joint
        // plane, which d gives as well as its unit vector does; without thermal strain the
        // length is not read either.
        record.normal = d;
    } else {
        record.length = d.mag();
        // The unit vector of d; coincident nodes give a zero normal: no normal force.
        record.normal = record.length > 0.0 ? d / record.length : d;
    }
    record.shearForce = kavoro::DVect();
    record.normalForce = 0.0;
    record.previousNormalForce = 0.0;

    springsetup::setUpMaterial<kStrengths, false>(materialParameters_, record, spring, *n1, *n2, materials, constants,
                                                   resolution);
    if (ends != nullptr) {
        ends[0] = n1;
        ends[1] = n2;
    }

    if (!rotationalDof_ || spring.flatJoint() != nullptr) return true;
    const JointProp* joint = spring.joint();
    const kavoro::DVect h = joint != nullptr ? joint->normal * (d.dot(joint->normal) / 2.0) : d / 2.0;
    record.leverArm = h;
    if (spring.faceArea() != 0.0 && joint == nullptr && !spring.broken()) {
        // A facet's force acts at its centroid, not at the midpoint of the nodes.
        record.contactArm1 = n1->position() - spring.contactPoint();
        record.contactArm2 = spring.contactPoint() - n2->position();
        record.relativeVelocity -=
            n1->angularVelocity().cross(record.contactArm1) + n2->angularVelocity().cross(record.contactArm2);
    } else {
        record.relativeVelocity -= (n1->angularVelocity() + n2->angularVelocity()).cross(h);
    }
    return true;
}

inline SpringForceGather* Lattice::directSlotGather(const SpringMechRecord& record) const {
    if (record.position < 0 || jointKernelSettings_.perSpringApplication()) return nullptr;
    return activeForceGather_;
}

inline void Lattice::storeVisitedForce(SpringForceGather& gather, const SpringMechRecord& record,
                                       const kavoro::DVect& force, const kavoro::DVect& moment1,
                                       const kavoro::DVect& moment2) {
    SpringML& spring = *record.spring;
    if (spring.isInactive()) return;
    // The slot holds the force on end 2; the gather gives end 1 its negative.  Without
    // moments the slot leaves the moments alone.
    gather.store(record.position, spring.getNode1Index(), spring.getNode2Index(), force, moment1, moment2);
    if (record.thermalStrainOn) spring.setTemperatureChange(0.0);
}

} // namespace voduzavavedur
