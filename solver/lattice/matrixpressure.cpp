// Chunk bodies that other passes drive: the three bodies of the matrix pore-pressure step
// (reset, gather, diffuse) and the load of closed Voronoi springs from the accumulated
// displacement of their end nodes.

#include "lattice/matrixpressure.h"

#include "driver/global.h"
#include "driver/materialtable.h"
#include "fluid/fjoint.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spinlock.h"
#include "lattice/spring.h"

namespace voduzavavedur {

namespace {

// Positions of the lattice constants read here.
constexpr int kVoronoiStiffnessConstant = 5;
// Slot for springs that carry a JointProp in loadVoronoiSprings; the springs without one scale
// with slot 5 instead.
constexpr int kStiffnessConstant = 13;

bool coreRemoved(const Node& node) { return node.hasFlag(nodeflags::kCoreRemoved); }

// The mean of the two materials' permeability along u: u^T K u with K the mean tensor when
// either material is anisotropic, else the mean isotropic permeability.
double permeabilityAlong(const LatticeMaterialParameters::Row& a, const LatticeMaterialParameters::Row& b,
                         const kavoro::DVect& u) {
    using P = LatticeMaterialParameters;
    // One anisotropic material is enough to send the pair to the tensor, and then the tensor slots
    // of both rows are averaged, those of the isotropic partner included.
    if (a[P::AnisotropyFlag] == 0.0 && b[P::AnisotropyFlag] == 0.0)
        return (a[P::Permeability] + b[P::Permeability]) / 2.0;
    // The sum is a mean permeability only for a unit u. With xx = 2, yy = 1, xy = 0.5, the rest
    // zero and u = (0.6, 0.8, 0) it gives 0.72 + 0.64 + 0.48 = 1.84; the factor 2 stands for the
    // mirrored off-diagonal terms.
    auto k = [&](int component) {
        const std::size_t i = P::PermeabilityTensor + static_cast<std::size_t>(component);
        return (a[i] + b[i]) / 2.0;
    };
    // Tensor components in storage order xx, yy, zz, xy, xz, yz.
    return k(0) * u.x() * u.x() + k(1) * u.y() * u.y() + k(2) * u.z() * u.z() +
           2.0 * (k(3) * u.x() * u.y() + k(4) * u.x() * u.z() + k(5) * u.y() * u.z());
}

} // namespace

// The order is fixed: the gather adds to sums that the reset has cleared, and the diffusion reads
// means that are right only once every spring has been gathered.
void Lattice::runMatrixPressurePass(const MatrixPressureSettings& settings) {
    nodes_.runParallel([this](NodeArray::Position first, NodeArray::Position end) { resetNodePressureSums(first, end); });
    springs_.runParallel([this, &settings](SpringList::Position first, SpringList::Position end) {
        gatherNodePressures(first, end, settings);
    });
    springs_.runParallel([this, &settings](SpringList::Position first, SpringList::Position end) {
        diffuseMatrixPressure(first, end, settings);
    });
}

void Lattice::resetNodePressureSums(NodeArray::Position first, NodeArray::Position end) {
    Node* const* nodes = nodes_.data();
    for (NodeArray::Position i = first; i < end; ++i) {
        Node* node = nodes[i];
        // Nodes with a removed core keep their old samples; the gather and the diffusion skip
        // every spring that touches one, so these are not read.
        if (node != nullptr && !coreRemoved(*node)) node->clearPressureSamples();
    }
}

void Lattice::gatherNodePressures(SpringList::Position first, SpringList::Position end,
                                  const MatrixPressureSettings& settings) {
    Node* const* nodes = nodes_.data();
    const double head = settings.gravity * settings.density;  // Pa per metre of elevation
    for (SpringList::Position i = first; i < end; ++i) {
        const SpringML& spring = *springs_[i];
        Node* ends[2] = {nodes[spring.end1()], nodes[spring.end2()]};
        if (coreRemoved(*ends[0]) || coreRemoved(*ends[1])) continue;
        for (Node* node : ends) {
            // Springs of different chunks can share an end node, so the sum is taken under the
            // node's lock. Only one lock is held at a time, so two springs with the same ends
            // cannot block each other.
            const SpinLockGuard lock(node->lockWord());
            node->addPressureSample(node->position().z() * head + spring.porePressure());
        }
    }
}

double Lattice::matrixConductance(const Node& n1, const Node& n2, const MatrixPressureSettings& settings) const {
    using P = LatticeMaterialParameters;
    const kavoro::DVect between = n1.position() - n2.position();
    const double h = between.mag();
    if (h == 0.0) return 0.0;  // coincident nodes carry no flow
    const kavoro::DVect u = between / h;
    const P::Row& a = materialParameters_.row(n1.materialIndex());
    const P::Row& b = materialParameters_.row(n2.materialIndex());
    const double rf = n1.resolutionFactor();
    const double kn = settings.stiffnessConstant / 2.0 * (a[P::NormalStiffness] + b[P::NormalStiffness]) * rf;
    const double area = settings.resolution * settings.resolution * rf * rf;
    const double k = rf * rf * permeabilityAlong(a, b, u);
    // At a given h the resolution factor enters kn once, k twice and the squared area four times,
    // so the conductance goes as 1 / rf: a factor of 0.5 doubles it.
    return kn * k * 24.0 * settings.flowCoefficient / (h * area * area);
}

// Reads the node means and writes only to the spring or its joint, so no node lock is needed and
// no spring sees a neighbour's new pressure within the pass.
void Lattice::diffuseMatrixPressure(SpringList::Position first, SpringList::Position end,
                                    const MatrixPressureSettings& settings) {
    Node* const* nodes = nodes_.data();
    const double head = settings.gravity * settings.density;
    for (SpringList::Position i = first; i < end; ++i) {
        SpringML& spring = *springs_[i];
        const Node& n1 = *nodes[spring.end1()];
        const Node& n2 = *nodes[spring.end2()];
        if (coreRemoved(n1) || coreRemoved(n2)) continue;
        const double p = spring.porePressure();
        // The pressure difference beyond the hydrostatic one between the nodes and the spring.
        const double drive =
            n1.meanPressure() + n2.meanPressure() - head * (n1.position().z() + n2.position().z()) - 2.0 * p;
        if (FJoint* joint = spring.fjoint()) {
            // A crack hands the matrix flow it draws to the fluid network instead.
            const double h = (n1.position() - n2.position()).mag();
            if (joint->aperture > 0.0 && h > 0.0) {
                const double rf = n1.resolutionFactor();
                const double k = rf * rf *
                                 permeabilityAlong(materialParameters_.row(n1.materialIndex()),
                                                   materialParameters_.row(n2.materialIndex()),
                                                   (n1.position() - n2.position()) / h);
                joint->matrixFlowRate = k * 24.0 * settings.flowCoefficient * drive / h;
            }
            // A spring with a fluid joint keeps its pore pressure here, open or not, and the next
            // gather still samples that value.
            continue;
        }
        // An explicit step: with p = 100, drive = 50 and increment times conductance 0.1 the
        // pressure becomes 105. A product of 0.5 lands on the mean of the two node terms, and a
        // larger one overshoots it.
        const double updated = p + settings.timeIncrement * matrixConductance(n1, n2, settings) * drive;
        // The test is written so that a NaN, like a negative pressure, ends as zero.
        spring.setPorePressure(updated > 0.0 ? updated : 0.0);
    }
}

// The load comes from the total displacement and is added to the force already there, so a second
// call over the same springs adds it again.
void Lattice::loadVoronoiSprings(SpringList::Position first, SpringList::Position end, const Global& global) {
    using P = LatticeMaterialParameters;
    Node* const* nodes = nodes_.data();
    const double* constants = global.getLatticeConstants();
    const std::vector<MaterialRecord>& materials = global.materials();
    for (SpringList::Position i = first; i < end; ++i) {
        SpringML& spring = *springs_[i];
        const double face = spring.faceArea();
        if (face == 0.0) continue;
        const Node& n1 = *nodes[spring.end1()];
        const Node& n2 = *nodes[spring.end2()];
        const kavoro::DVect between = n1.position() - n2.position();
        const double h = between.mag();
        // For coincident nodes u stays the zero vector; the joint branch replaces it and the other
        // branch leaves the loop.
        kavoro::DVect u = h != 0.0 ? between / h : between;
        double k = 0.0;
        if (const JointProp* joint = spring.joint()) {
            // The 0.25 averages both the stiffnesses and the resolution factors, which matches the
            // non-facet stiffness in computeCriticalTimestep.
            k = constants[kStiffnessConstant] * 0.25 *
                (materialParameters_.row(n1.materialIndex())[P::NormalStiffness] +
                 materialParameters_.row(n2.materialIndex())[P::NormalStiffness]) *
                (n1.resolutionFactor() + n2.resolutionFactor());
            // Turned to point from end2 to end1 like u, so a positive dn means separation. The
            // normal enters the force twice and has to be of unit length.
            u = joint->normal.dot(u) < 0.0 ? -joint->normal : joint->normal;
        } else {
            if (h == 0.0) continue;  // no length to spread the stiffness over
            const double e1 = materials[static_cast<std::size_t>(n1.materialIndex())].youngsModulus;
            const double e2 = materials[static_cast<std::size_t>(n2.materialIndex())].youngsModulus;
            k = constants[kVoronoiStiffnessConstant] * 0.5 * (e1 + e2) * face / h;
        }
        const kavoro::DVect d = n1.totalDisplacement() - n2.totalDisplacement();
        const double dn = u.dot(d);
        // With u = (1, 0, 0), d = (3, 4, 0) and k = 10 the normal part is (30, 0, 0) and the shear
        // (0, 40, 0); a jointed or broken spring gets the normal part alone.
        const kavoro::DVect shear =
            spring.joint() == nullptr && !spring.broken() ? (d - u * dn) * k : kavoro::DVect();
        // An open crack carries no load.
        if (spring.aperture() <= 0.0) spring.force() += u * (k * dn) + shear;
    }
}

} // namespace voduzavavedur
