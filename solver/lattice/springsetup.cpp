// The set-up of one spring visit of the force-displacement phase: stiffness, strengths,
// geometry and relative motion of the spring from its end nodes and their materials, and the
// one-time draw of the spring's spatial-variability multipliers.

#include "lattice/springsetup.h"

#include "lattice/springkernels.h"

#include "driver/materialtable.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "ostrel005_64/random.h"

#include <QLatin1String>
#include <QString>

#include <cmath>

namespace voduzavavedur {

namespace {

// Positions of the lattice constants read here.
constexpr int kBulkStiffnessFactor = 5;
constexpr int kPoissonParameter = 9;
constexpr int kStrengthFactor = 15;
constexpr int kToughnessFactor = 16;

constexpr double kSqrt3 = 1.7320508075688772;
constexpr double kTwoPi = 6.283185307179586;

// Keyed uniform variate in (0, 1]: the logarithm of the normal transform must not see 0.
double openUniform(quint64 key, quint64 counter, quint64 seed) {
    return 1.0 - kavoro::Random::UniformAt(key, counter, seed);
}

// One draw of mean 1 and deviation s by the named distribution (the names the property
// distributions accept).  The uniforms are keyed by spring id and draw number so that a
// spring's multipliers do not depend on which worker sets it up, or when.
double drawMultiplier(double s, const std::string& name, quint64 key, quint64 draw) {
    const QString n = QString::fromStdString(name);
    const quint64 seed = static_cast<quint64>(static_cast<qint64>(kavoro::Random::GetInfo()));
    const quint64 first = 2 * draw;
    if (n.compare(QLatin1String("Uniform"), Qt::CaseInsensitive) == 0)
        return 1.0 + (kavoro::Random::UniformAt(key, first, seed) - 0.5) * 2.0 * s * kSqrt3;
    // Box-Muller from two keyed uniforms.
    const double gauss = std::sqrt(-2.0 * std::log(openUniform(key, first, seed))) *
                         std::cos(kTwoPi * kavoro::Random::UniformAt(key, first + 1, seed));
    if (n.compare(QLatin1String("Gauss"), Qt::CaseInsensitive) == 0) return 1.0 + gauss * s;
    if (n.compare(QLatin1String("Log-Normal"), Qt::CaseInsensitive) == 0) {
        // The underlying normal whose log-normal has mean 1 and deviation s.
        const double sigma2 = std::log(1.0 + s * s);
        return std::exp(-0.5 * sigma2 + std::sqrt(sigma2) * gauss);
    }
    return 1.0;  // an unknown name gives the value without spread, as a property draw does
}

// The multiplier of one property: 1 without variation, else a draw, never negative.
double multiplier(double cv1, double cv2, const std::string& name, quint64 key, quint64 draw) {
    const double s = (cv1 + cv2) / 2.0;
    if (!(s > 0.0)) return 1.0;  // no variation; a negative or NaN deviation means no spread either
    const double value = drawMultiplier(s, name, key, draw);
    return value > 0.0 ? value : 0.0;
}

// The anisotropic correction of a stiffness or strength for a spring at cosine q to the
// anisotropy axis, with ratio the anisotropic-to-isotropic ratio of that property.
double anisotropyScale(double ratio, double q, double e) {
    const double q2 = q * q;
    return (((1.0 - e) * ratio - 2.0 * e) * q2 + (1.0 - (ratio + 2.0) * e) * (1.0 - q2)) / (1.0 - 3.0 * e);
}

// Above this share of the sum of its terms' sizes, the dot product of a joint normal with a
// spring's span has the sign of its dot product with the span's unit vector, whatever the
// rounding of either; the sums whose terms are too small or too large to keep their relative
// precision are left to the unit vector.
constexpr double kClearSenseShare = 1e-9;
constexpr double kClearSenseMin = 1e-250;
constexpr double kClearSenseMax = 1e250;

// True when a joint spring's visit may take d (end 1 minus end 2) for its normal: the kernel
// reads only the sense of the normal against the joint's, that sense is beyond doubt, the
// anisotropy correction (which reads the unit normal) does not apply and no thermal strain
// reads the length.
[[gnu::always_inline]] inline bool senseIsClear(const SpringMechRecord& record, const JointProp& joint,
                                                const kavoro::DVect& d, const MaterialRecord& m1,
                                                const MaterialRecord& m2) {
    if (record.thermalStrainOn || (m1.anisotropic && m2.anisotropic)) return false;
    const kavoro::DVect& n = joint.normal;
    const double x = n.x() * d.x();
    const double y = n.y() * d.y();
    const double z = n.z() * d.z();
    const double size = std::abs(x) + std::abs(y) + std::abs(z);
    return size > kClearSenseMin && size < kClearSenseMax && std::abs(x + y + z) > kClearSenseShare * size;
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

template <bool kStrengths = true>
[[gnu::always_inline]] inline void setUpMaterial(const LatticeMaterialParameters& rows, SpringMechRecord& record,
                                                 const SpringData& spring, const Node& n1, const Node& n2,
                                                 const std::vector<MaterialRecord>& materials,
                                                 const double* constants, double resolution) {
    const MaterialRecord& m1 = materials[static_cast<std::size_t>(n1.materialIndex())];
    const MaterialRecord& m2 = materials[static_cast<std::size_t>(n2.materialIndex())];
    const LatticeMaterialParameters::Row& p1 = rows.row(n1.materialIndex());
    const LatticeMaterialParameters::Row& p2 = rows.row(n2.materialIndex());
    const double o = (n1.resolutionFactor() + n2.resolutionFactor()) / 2.0;

    record.thermalExpansion =
        (p1[LatticeMaterialParameters::ThermalExpansion] + p2[LatticeMaterialParameters::ThermalExpansion]) / 2.0;
    if constexpr (kStrengths) record.strengthRatio = (m1.ucs + m2.ucs) / (m1.tensileStrength + m2.tensileStrength);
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

} // namespace

double springNormalStiffness(const LatticeMaterialParameters& rows, const SpringData& spring, const Node& n1,
                             const Node& n2, const std::vector<MaterialRecord>& materials, const double* constants,
                             double halfStiffnessFactor, double length) {
    return normalStiffnessOf(rows, spring, n1, n2, materials, constants, halfStiffnessFactor, length);
}

void setUpSpringMaterial(const LatticeMaterialParameters& rows, SpringMechRecord& record, const SpringData& spring,
                         const Node& n1, const Node& n2, const std::vector<MaterialRecord>& materials,
                         const double* constants, double resolution) {
    setUpMaterial(rows, record, spring, n1, n2, materials, constants, resolution);
}

template <bool kStrengths>
[[gnu::always_inline]] inline bool Lattice::setUpSpringBody(SpringMechRecord& record,
                                                            const std::vector<MaterialRecord>& materials,
                                                            const double* constants, double resolution) {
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

    if (spring.springModel() != nullptr) {
        // The model's own evaluation reads the end nodes from the record.
        record.node1 = n1;
        record.node2 = n2;
    }

    // Drawn once per spring and saved with it; a multiplier already set is never redrawn.
    if (spring.youngsModulusFactor() == 0.0 || spring.tensileStrengthFactor() == 0.0 || spring.ucsFactor() == 0.0 ||
        spring.fractureToughnessFactor() == 0.0) {
        const quint64 key = static_cast<quint64>(spring.id());
        const std::string& name = m1.variabilityDistribution;
        double e = spring.youngsModulusFactor();
        double t = spring.tensileStrengthFactor();
        double u = spring.ucsFactor();
        double k = spring.fractureToughnessFactor();
        if (e == 0.0) e = multiplier(m1.youngsModulusVariability, m2.youngsModulusVariability, name, key, 0);
        if (t == 0.0) t = multiplier(m1.tensileStrengthVariability, m2.tensileStrengthVariability, name, key, 1);
        if (u == 0.0) u = multiplier(m1.ucsVariability, m2.ucsVariability, name, key, 2);
        if (k == 0.0)
            k = multiplier(m1.fractureToughnessVariability, m2.fractureToughnessVariability, name, key, 3);
        spring.setVariabilityFactors(e, t, u, k);
    }

    const kavoro::DVect d = n1->position() - n2->position();
    record.relativeVelocity = n1->velocity() - n2->velocity();
    const kavoro::DVect& jointNormal = spring.springNormal();
    if (jointNormal.mag2() > 0.0) {
        record.length = d.mag();
        record.normal = jointNormal;
    } else if (!kStrengths && senseIsClear(record, *spring.joint(), d, m1, m2)) {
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

    setUpMaterial<kStrengths>(materialParameters_, record, spring, *n1, *n2, materials, constants, resolution);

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

bool Lattice::setUpSpring(SpringMechRecord& record, const std::vector<MaterialRecord>& materials,
                          const double* constants, double resolution) {
    return setUpSpringBody<true>(record, materials, constants, resolution);
}

bool Lattice::setUpJointSpring(SpringMechRecord& record, const std::vector<MaterialRecord>& materials,
                               const double* constants, double resolution) {
    return setUpSpringBody<false>(record, materials, constants, resolution);
}

} // namespace voduzavavedur
