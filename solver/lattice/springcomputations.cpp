// The spring operations that compute rather than store: strengths, strain energy, matrix
// flow, fluid-joint quantities, the permeability share of a crack, labels and end-node tests.

#include "lattice/springcomputations.h"

#include "driver/global.h"
#include "driver/materialtable.h"
#include "fluid/fluidjoint.h"
#include "fluid/fluidproperties.h"
#include "fluid/ifjoint.h"
#include "fluid/seamporepressure.h"
#include "lattice/ilattice.h"
#include "lattice/imperialunits.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "sublattice/sblattice.h"
#include "ostrel005_64/symtensor.h"
#include "wellbore/icluster.h"

#include <cmath>

namespace voduzavavedur {

namespace {

// Positions of the lattice constants read here.
constexpr int kAreaConstant = 3;
// Multiplies Young's modulus times face area over length in openFluidJoint; a spring without a
// face, or with coincident ends, takes kStiffnessConstant with the material rows instead.
constexpr int kVoronoiStiffnessConstant = 5;
constexpr int kAnisotropyConstant = 9;
constexpr int kStiffnessConstant = 13;
// Scales both tensile strength and toughness of an intact spring with a face; kToughnessConstant
// then divides the toughness alone.
constexpr int kStrengthConstant = 15;
constexpr int kToughnessConstant = 16;

// A direction divided by its length, or left as it is when the length is exactly 0.
kavoro::DVect unitOrZero(const kavoro::DVect& v) {
    // The exact test only keeps the division from running on 0. Callers then hold a zero vector,
    // whose dot products are all 0, so a spring with coincident ends has no direction.
    const double length = v.mag();
    return length != 0.0 ? v / length : v;
}

// The index is not checked here, so it must be a valid position in the node array of the very
// lattice passed in.
const Node& endNode(const Lattice& lattice, std::int64_t index) {
    return *lattice.getNodes()[static_cast<NodeArray::Position>(index)];
}

// The bit and its exclusion are tested on the same node: a node carrying both does not count, yet
// the other end can still make the answer true. Callers with no exclusion pass 0 for unless, which
// relies on hasFlag(0) being false.
bool eitherHas(const Node& a, const Node& b, std::uint64_t bit, std::uint64_t unless) {
    auto has = [bit, unless](const Node& n) { return n.hasFlag(bit) && !n.hasFlag(unless); };
    return has(a) || has(b);
}

} // namespace

// Dereferences arg for quantity 1 alone, so arg may be null for the others. The unit flag reaches
// just aperture, conductivity and pressure; the remaining quantities come back the same in either
// system.
double fluidJointQuantity(const IFJoint& joint, bool imperial, const double* arg, int quantity) {
    switch (quantity) {
    case 0:
        return joint.getAperture(imperial);
    case 1:
        return joint.getConductivity(imperial, *arg);
    case 2:
        return joint.getProppantConcentration();
    case 3:
        return joint.getCappedAperture();
    case 4:
        return joint.getPressure(imperial);
    case 5:
        return joint.getProppantStress();
    case 6:
        return joint.getReferenceValue();
    case 7:
        return 1.0;
    default:
        return 0.0;
    }
}

// Adds w(I - d d^T) in the storage order xx, yy, zz, xy, xz, yz. With d = (0.6, 0.8, 0) and w = 1
// it adds 0.64, 0.36, 1, -0.48, 0, 0. It accumulates, so one tensor can gather many cracks and the
// caller must clear it beforehand.
void addCrackPermeability(kavoro::SymTensor& tensor, const kavoro::DVect& d, double w) {
    tensor[0] += (1.0 - d.x() * d.x()) * w;
    tensor[1] += (1.0 - d.y() * d.y()) * w;
    tensor[2] += (1.0 - d.z() * d.z()) * w;
    tensor[3] += -d.x() * d.y() * w;
    tensor[4] += -d.x() * d.z() * w;
    tensor[5] += -d.y() * d.z() * w;
}

// ---------------------------------------------------------------- SpringData

namespace {

// The strength of spring whose end nodes are entries of nodes, with the per-material rows of
// rows (see SpringData::computeStrength).
void springStrength(const SpringData& spring, const NodeArray& nodes, const LatticeMaterialParameters& rows,
                    const std::vector<MaterialRecord>& materials, const double* constants, double resolution,
                    double* tensile, double* toughness) {
    const Node& n1 = *nodes[static_cast<NodeArray::Position>(spring.end1())];
    const Node& n2 = *nodes[static_cast<NodeArray::Position>(spring.end2())];
    const int m1 = n1.materialIndex();
    const int m2 = n2.materialIndex();
    // Mean of the two ends, so a spring between factors 1 and 2 works with r = 1.5.
    const double r = (n1.resolutionFactor() + n2.resolutionFactor()) / 2.0;
    // The stored normal is used as it is; only the fallback direction is normalised.
    const kavoro::DVect d =
        spring.springNormal().mag() > 0.0 ? spring.springNormal() : unitOrZero(n1.position() - n2.position());

    const double s = spring.faceArea();
    // Springs with no face, with a joint or already broken take their strength from the
    // precomputed force rows, scaled by r^2 for tension and r^1.5 for toughness. Rows of 10 at
    // both ends and r = 2 give 20 * 4 * 0.5 = 40 and 20 * 2 * 1.414 * 0.5 = 28.3.
    if (s == 0.0 || spring.joint() != nullptr || spring.broken()) {
        using P = LatticeMaterialParameters;
        const P::Row& p1 = rows.row(m1);
        const P::Row& p2 = rows.row(m2);
        *tensile = (p1[P::TensileForce] + p2[P::TensileForce]) * r * r * 0.5;
        *toughness = (p1[P::ToughnessForce] + p2[P::ToughnessForce]) * r * std::sqrt(r) * 0.5;
    } else {
        // An intact spring with a face starts from the material's own strength and toughness,
        // averaged over the ends and multiplied by the face area, so here the size enters through
        // s. Only the toughness still needs the spring's length scale, r times resolution.
        const MaterialRecord& a = materials[static_cast<std::size_t>(m1)];
        const MaterialRecord& b = materials[static_cast<std::size_t>(m2)];
        *tensile = (a.tensileStrength + b.tensileStrength) * s * constants[kStrengthConstant] * 0.5;
        *toughness = (a.fractureToughness + b.fractureToughness) * s * constants[kStrengthConstant] /
                     (2.0 * constants[kToughnessConstant] * std::sqrt(r * resolution));
    }

    const MaterialRecord& a = materials[static_cast<std::size_t>(m1)];
    const MaterialRecord& b = materials[static_cast<std::size_t>(m2)];
    // Both ends must be anisotropic; a spring between an anisotropic and an isotropic material
    // keeps the strength found above.
    if (a.anisotropic && b.anisotropic) {
        // Strength across the anisotropy plane scales with the cosine t between the spring
        // and the plane's normal; toughness is left isotropic.
        const kavoro::DVect axis = (a.anisotropyNormal + b.anisotropyNormal).unit();
        const double t = d.dot(axis);
        const double ratio = (a.strengthAnisotropyRatio + b.strengthAnisotropyRatio) / 2.0;
        // The factor is exactly 1 for ratio = 1, whatever t is. With v = 0.1 and ratio = 0.5 it is
        // (0.45 - 0.2) / 0.7 = 0.357 for a spring along the plane's normal (t = 1) and (1 - 0.25)
        // / 0.7 = 1.071 for one lying in the plane (t = 0). The square of t makes the sign of d
        // irrelevant.
        const double v = constants[kAnisotropyConstant];
        *tensile *= (((1.0 - v) * ratio - 2.0 * v) * t * t + (1.0 - (2.0 + ratio) * v) * (1.0 - t * t)) /
                    (1.0 - 3.0 * v);
    }
}

} // namespace

void SpringData::computeStrength(const Lattice& lattice, const std::vector<MaterialRecord>& materials,
                                 const double* constants, double resolution, double* tensile,
                                 double* toughness) const {
    springStrength(*this, lattice.getNodes(), lattice.materialParameters(), materials, constants, resolution, tensile,
                   toughness);
}

// Takes its inputs from the Global instance. Both outputs are written on every path, as 0 when
// there is no lattice to compute from.
void SpringData::computeStrength(double* tensile, double* toughness) const {
    const Global* global = Global::instance;
    if (global == nullptr || global->lattice() == nullptr) {
        *tensile = 0.0;
        *toughness = 0.0;
        return;
    }
    // A sub-lattice spring's ends are nodes of the sub-lattice grid (whose resolution factors are
    // taken against the lattice's resolution); the material rows are the main lattice's, which
    // the sub-lattice shares.
    const Lattice* sub = global->subLattice();
    // This must be decided before the general call below, because end indices of a sub-lattice
    // spring would pick unrelated nodes out of the main lattice's array.
    if (isSubLatticeSpring()) {
        if (sub == nullptr) {
            *tensile = 0.0;
            *toughness = 0.0;
            return;
        }
        springStrength(*this, sub->getNodes(), global->lattice()->materialParameters(), global->materials(),
                       global->getLatticeConstants(), global->getResolution(), tensile, toughness);
        return;
    }
    computeStrength(*global->lattice(), global->materials(), global->getLatticeConstants(), global->getResolution(),
                    tensile, toughness);
}

// Returns true for a fluid spring even when tensor is null, so a caller can use it as a plain
// test. For a spring that is not fluid the tensor stays untouched.
bool SpringData::addPermeabilityContribution(ILattice* lattice, kavoro::SymTensor* tensor, const double* arg,
                                             bool cubic) const {
    if (!isFluidNode()) return false;
    const INode* n1 = lattice->getNode(static_cast<int>(getNode1Index()));
    const INode* n2 = lattice->getNode(static_cast<int>(getNode2Index()));
    // The spring's resolution: the mean resolution factor of its ends times the lattice's.
    const double resolution = Global::instance != nullptr ? Global::instance->getResolution() : 0.0;
    // End factors 1 and 3 with a resolution of 0.5 give e = 1. Without a Global instance the
    // resolution is 0, so e and the weight vanish and the tensor gains nothing.
    const double e = (n1->getResolutionFactor() + n2->getResolutionFactor()) / 2.0 * resolution;
    const double zero = 0.0;
    // Quantity 3 is the capped aperture, which does not read its argument; zero only fills the
    // parameter.
    const double b = getFluidQuantity(false, &zero, 3);
    // If the ends coincide d is the zero vector, and the crack then adds w to all three diagonal
    // terms and nothing off them.
    const kavoro::DVect d = unitOrZero(n2->getPosition(false) - n1->getPosition(false));
    if (tensor != nullptr) {
        // The cubic form needs the aperture alone: b = 0.002 and e = 3 give 8e-9 * 9 / 12 = 6e-9.
        // The other form asks the joint for its conductivity and passes arg on, so arg must point
        // to a value there.
        const double w = cubic ? b * b * b * e * e / 12.0 : getFluidQuantity(false, arg, 1) * e * e;
        addCrackPermeability(*tensor, d, w);
    }
    return true;
}

// Computes the strain energy from the current force, stores it in the spring and returns the
// change since the stored value. Each call therefore alters the spring, and a second call with the
// same force returns 0.
double SpringData::computeStiffnessRatio(const Lattice& lattice, double scale) {
    using P = LatticeMaterialParameters;
    const Node& n1 = endNode(lattice, end1());
    const Node& n2 = endNode(lattice, end2());
    // The two row stiffnesses are summed, not averaged: 4 and 6 with a scale of 0.5 give kn = 5,
    // their mean.
    const double kn = (lattice.materialParameters().row(n1.materialIndex())[P::NormalStiffness] +
                       lattice.materialParameters().row(n2.materialIndex())[P::NormalStiffness]) *
                      scale;
    const kavoro::DVect along = unitOrZero(n1.position() - n2.position());
    kavoro::DVect d = along;
    if (joint() != nullptr) {
        d = joint()->normal;
        // Turns the joint's normal to the same side as the line from end 2 to end 1, so fn has the
        // same sign sense with and without a joint. The energy is the same either way, since fn is
        // squared and d * fn does not change under a flip.
        if (d.dot(along) <= 0.0) d = -d;
    }
    // Splits the force into its part along d and the remainder, which is the shear. A force (3, 4,
    // 0) with d = (1, 0, 0) gives fn = 3 and fs2 = 16.
    const double fn = force().dot(d);
    const double fs2 = (force() - d * fn).mag2();
    // Springs without a face are stiffer in tension than in shear.
    const double shearToNormal = faceArea() != 0.0 ? 1.0 : 0.1;
    // With fn = 3, fs2 = 16 and kn = 10 this is (0.9 + 1.6) * 0.5 = 1.25 for a spring with a face,
    // and (0.9 + 16) * 0.5 = 8.45 for one without.
    const double energy = (fn * fn / kn + fs2 / (shearToNormal * kn)) * 0.5;
    // Must be read before the new energy overwrites it.
    const double previous = strainEnergy();
    setStrainEnergy(energy);
    // A stored energy of exactly 0 counts as no earlier state, so the first loaded call only
    // records a baseline.
    return previous == 0.0 ? 0.0 : energy - previous;
}

// ---------------------------------------------------------------- SpringML

double SpringML::getFluidQuantity(bool imperial, const double* arg, int quantity) const {
    const IFJoint* joint = getFJoint();
    // Quantity 7 is also 0 here, while an existing joint answers 1, which makes it a test for the
    // presence of a joint.
    if (joint == nullptr) return 0.0;
    return fluidJointQuantity(*joint, imperial, arg, quantity);
}

// The cluster of end 1 wins; end 2 is asked only when end 1 belongs to none.
std::string SpringML::getLabel(ILattice* lattice) const {
    ICluster* cluster = lattice->getNode(static_cast<int>(end1()))->getConnectivityPath();
    if (cluster == nullptr) cluster = lattice->getNode(static_cast<int>(end2()))->getConnectivityPath();
    if (cluster == nullptr) return "None";
    return cluster->getPrintableIndex().toLatin1().toStdString();
}

double SpringML::getMatrixFlowRate(bool imperial) const {
    // The flow coefficient is that of the fluid network's current fluid: without a network,
    // or before a fluid is chosen, no fluid moves through the matrix.
    const Global* global = Global::instance;
    const Lattice* lattice = global != nullptr ? global->lattice() : nullptr;
    const FluidJoint* network = global != nullptr ? global->fluidNetwork() : nullptr;
    if (lattice == nullptr || network == nullptr) return 0.0;
    const FluidTable& fluids = network->fluids();
    // The index must be in range before modelFluid is asked for the current fluid's coefficient.
    if (fluids.fluidIndex() < 0 || fluids.fluidIndex() >= fluids.count()) return 0.0;
    return imperial::flowRate(getMatrixFlowRateSI(*lattice, fluids.modelFluid().flowCoefficient), imperial);
}

// The sign follows the pressure at end 1 minus that at end 2, so swapping the ends reverses the
// result.
double SpringML::getMatrixFlowRateSI(const Lattice& lattice, double flowCoefficient) const {
    using P = LatticeMaterialParameters;
    const Node& n1 = endNode(lattice, end1());
    const Node& n2 = endNode(lattice, end2());
    const kavoro::DVect between = n1.position() - n2.position();
    const double length = between.mag();
    if (length == 0.0) return 0.0;
    const double r = (n1.resolutionFactor() + n2.resolutionFactor()) / 2.0;
    // Folds the r^2 scaling and the half of the mean into one factor: r = 2 gives f = 2, and
    // permeabilities 3 and 5 then give 16, their mean 4 times r^2.
    const double f = r * r * 0.5;
    const P::Row& a = lattice.materialParameters().row(n1.materialIndex());
    const P::Row& b = lattice.materialParameters().row(n2.materialIndex());
    const double gradient = (n1.meanPressure() - n2.meanPressure()) / length;
    // One anisotropic end is enough to need the tensor form, which reads tensor components from
    // both rows, including a row whose own flag is 0.
    if (a[P::AnisotropyFlag] == 0.0 && b[P::AnisotropyFlag] == 0.0)
        return 12.0 * flowCoefficient * ((a[P::Permeability] + b[P::Permeability]) * f) * gradient;
    const kavoro::DVect d = between / length;
    // Component of the averaged, scaled tensor. It is projected on the spring as d.K.d, with
    // off-diagonal terms doubled by symmetry; for d = (1, 0, 0) only k(0) remains.
    auto k = [&](int component) {
        const std::size_t i = P::PermeabilityTensor + static_cast<std::size_t>(component);
        return (a[i] + b[i]) * f;
    };
    // Tensor components in storage order xx, yy, zz, xy, xz, yz.
    const double along = k(0) * d.x() * d.x() + k(1) * d.y() * d.y() + k(2) * d.z() * d.z() +
                         2.0 * (d.x() * (k(3) * d.y() + k(4) * d.z()) + k(5) * d.y() * d.z());
    return 12.0 * flowCoefficient * along * gradient;
}

// Does nothing when the spring already has a joint or there is no network. Without a Global
// instance the joint is still created, but force and bulk factor keep their values.
void SpringML::openFluidJoint(Lattice& lattice, FluidJoint* network, bool connect, const double* aperture) {
    if (joint() != nullptr || network == nullptr) return;
    if (const Global* global = Global::instance) {
        using P = LatticeMaterialParameters;
        const Node& n1 = endNode(lattice, end1());
        const Node& n2 = endNode(lattice, end2());
        const double* constants = global->getLatticeConstants();
        const double r = (n1.resolutionFactor() + n2.resolutionFactor()) / 2.0;
        const double s = faceArea();
        const double length = (n1.position() - n2.position()).mag();
        double k = 0.0;
        // Moduli 20 and 30, s = 2, length = 4 and a constant of 1 give k = 50 * 0.5 * 0.5 = 12.5.
        // The length test guards the division and sends coincident ends to the other branch.
        if (s != 0.0 && length != 0.0) {
            const std::vector<MaterialRecord>& materials = global->materials();
            k = (materials[static_cast<std::size_t>(n1.materialIndex())].youngsModulus +
                 materials[static_cast<std::size_t>(n2.materialIndex())].youngsModulus) *
                (s / length) * constants[kVoronoiStiffnessConstant] * 0.5;
        } else {
            k = constants[kStiffnessConstant] * 0.5 *
                (lattice.materialParameters().row(n1.materialIndex())[P::NormalStiffness] +
                 lattice.materialParameters().row(n2.materialIndex())[P::NormalStiffness]) *
                r;
        }
        // The opened spring carries nothing; the fluid network sees it by its stiffness over
        // its share of the lattice's cross-section.
        force() = kavoro::DVect();
        const double resolution = global->getResolution();
        const double area = constants[kAreaConstant] * resolution * resolution * r * r;
        // With a zero area the earlier bulk factor stays in place.
        if (area != 0.0) setBulkFactor(k / area);
    }
    // Called last, so that the network receives the spring with its force cleared and its bulk
    // factor set.
    network->createFJointAtSpring(this, &lattice, false, connect, aperture);
}

// End 1 alone decides the layer and the depth; end 2 is not consulted. The value in out is written
// only when the answer is true.
bool SpringML::getLayerPorePressure(const Lattice& lattice, const std::vector<SeamPorePressure>& seams,
                                    double* out) const {
    if (seams.empty()) return false;
    const Node& n1 = endNode(lattice, end1());
    if (!n1.isInLayer()) return false;
    const int layer = n1.getLayerIndex();
    // The layer index is used directly as a position in seams, so a layer beyond the list counts
    // as having no pore pressure.
    if (layer < 0 || layer >= static_cast<int>(seams.size())) return false;
    const SeamPorePressure& seam = seams[static_cast<std::size_t>(layer)];
    if (!seam.active) return false;
    *out = seam.at(n1.position().z());
    return true;
}

bool SpringML::anyEndNodeFlag32(const Lattice& lattice) const {
    return eitherHas(endNode(lattice, end1()), endNode(lattice, end2()), nodeflags::kFlag32, 0);
}

// Fixed Z counts without exception, whereas the Y and X tests below skip nodes that are also fixed
// in Z.
bool SpringML::anyEndNodeFlag18(const Lattice& lattice) const {
    return eitherHas(endNode(lattice, end1()), endNode(lattice, end2()), nodeflags::kFixedVelocityZ, 0);
}

// An end fixed in both Y and Z does not count, but the spring still qualifies if its other end is
// fixed in Y and not in Z.
bool SpringML::anyEndNodeFlag17(const Lattice& lattice) const {
    return eitherHas(endNode(lattice, end1()), endNode(lattice, end2()), nodeflags::kFixedVelocityY,
                     nodeflags::kFixedVelocityZ);
}

bool SpringML::anyEndNodeFlag16(const Lattice& lattice) const {
    return eitherHas(endNode(lattice, end1()), endNode(lattice, end2()), nodeflags::kFixedVelocityX,
                     nodeflags::kFixedVelocityZ);
}

} // namespace voduzavavedur
