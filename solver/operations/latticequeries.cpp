// The lattice's answers to the plot items, the exports and the zone statistics: spring
// resolutions, crack volumes, a spring's share of a zone stress, material look-ups and the
// calibration platen's velocity.  All of them run on the thread that drives the model.

#include "driver/global.h"
#include "driver/iglobal.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/nodemotion.h"
#include "lattice/spring.h"

#include <cmath>
#include <numbers>

namespace voduzavavedur {

namespace {

// Quantities of ISpring::getFluidQuantity read here.
constexpr int kCappedAperture = 3;
constexpr int kReferenceValue = 6;
constexpr int kFluidJointMarker = 7;

// An end node with a fixed velocity component or a removed core takes no share of a spring's
// stress: its spring sits on a boundary the zone does not own.
constexpr std::uint64_t kNoStressShare = nodeflags::kFixedVelocityX | nodeflags::kFixedVelocityY |
                                         nodeflags::kFixedVelocityZ | nodeflags::kCoreRemoved;

double fluidQuantity(const ISpring& spring, int quantity) {
    const double noLimit = 0.0;
    return spring.getFluidQuantity(false, &noLimit, quantity);
}

// The platen velocity (m/s) at time t (s): the full velocity without a period, otherwise one
// smooth cosine pulse 0.5 v (1 - cos(2 pi t / T)) over the period and 0 after it.
double platenVelocityAt(double velocity, double period, double t) {
    if (period == 0.0) return velocity;
    if (t > period) return 0.0;
    return 0.5 * velocity * (1.0 - std::cos(2.0 * std::numbers::pi * t / period));
}

} // namespace

double Lattice::getSpringResolution(const ISpring& spring) const {
    const Global* global = Global::instance;
    if (global == nullptr) return 0.0;
    if ((spring.getFlags() & springflags::kSubLattice) != 0) return global->getSubLatticeResolution();
    const Node* a = nodeAt(spring.getNode1Index());
    const Node* b = nodeAt(spring.getNode2Index());
    return 0.5 * (a->resolutionFactor() + b->resolutionFactor()) * global->getResolution();
}

double Lattice::getCrackVolume(const ISpring& spring) const {
    const double aperture = fluidQuantity(spring, kCappedAperture);
    if (aperture == 0.0) return 0.0;
    const double r = getSpringResolution(spring);
    return std::numbers::pi * r * r * aperture;
}

double Lattice::getScaledCrackVolume(const ISpring& spring) const {
    return getCrackVolume(spring) * fluidQuantity(spring, kReferenceValue);
}

double Lattice::getFluidSaturation(const ISpring& spring) const { return fluidQuantity(spring, kFluidJointMarker); }

bool Lattice::inCalibrationMode() const {
    return Global::instance != nullptr && Global::instance->values().calibrationMode;
}

void Lattice::addSpringStressShare(const ISpring& spring, int ends, double* stress, double& weightSum,
                                   bool incremental) const {
    const double r = getSpringResolution(spring);
    const Node& n1 = *nodeAt(spring.getNode1Index());
    const Node& n2 = *nodeAt(spring.getNode2Index());

    kavoro::DVect b = n1.position() - n2.position();
    if (spring.isJoint()) {
        const kavoro::DVect n = spring.getJointNormal();
        b = n * n.dot(b);
    }
    kavoro::DVect f = spring.getForce(false);
    if (incremental) f -= spring.getPreviousForce(false);

    // In the calibration press every end counts: the platen and the rollers hold the specimen's
    // load on their nodes.
    double w1 = 0.5, w2 = 0.5;
    if (!inCalibrationMode()) {
        if (n1.hasFlag(kNoStressShare)) w1 = 0.0;
        if (n2.hasFlag(kNoStressShare)) w2 = 0.0;
    }
    if (ends == 1) w2 = 0.0;
    if (ends == 2) w1 = 0.0;

    const double w = w1 + w2;
    if (stress != nullptr) {
        stress[0] -= w * b.x() * f.x();
        stress[1] -= w * b.y() * f.y();
        stress[2] -= w * b.z() * f.z();
        stress[3] -= 0.5 * w * (b.x() * f.y() + b.y() * f.x());
        stress[4] -= 0.5 * w * (b.x() * f.z() + b.z() * f.x());
        stress[5] -= 0.5 * w * (b.y() * f.z() + b.z() * f.y());
    }
    // Each end's share of the volume is its weight over the number of springs that meet there;
    // a node that counted no springs (the in-situ pass has not run) has no volume to share.
    const int c1 = n1.getIntValue();
    const int c2 = n2.getIntValue();
    double share = 0.0;
    if (c1 > 0) share += w1 / c1;
    if (c2 > 0) share += w2 / c2;
    weightSum += 0.94 * r * r * r * 2.0 * share;
}

void Lattice::resetCalibrationVelocity(IGlobal* global, const kavoro::DVect& velocity) {
    SourcePlane& platen = sourcePlane();
    platen.value1 = velocity.z();
    applyPlatenVelocityAt(platen, global != nullptr ? global->simulationTime() : 0.0);
}

void Lattice::applyPlatenVelocity(const SourcePlane& platen, const IGlobal& global) {
    if (platen.nodeIndices.empty()) return;
    applyPlatenVelocityAt(platen, global.simulationTime());
}

void Lattice::applyPlatenVelocityAt(const SourcePlane& platen, double t) {
    if (platen.axis < 0 || platen.axis > 2) return;
    const double v = platenVelocityAt(platen.value1, platen.value2, t);
    const auto axis = static_cast<std::size_t>(platen.axis);
    const auto count = static_cast<std::int64_t>(nodes_.size());
    Node* const* node = nodes_.constData();
    for (const std::int32_t index : platen.nodeIndices) {
        if (index < 0 || index >= count) continue;
        if (Node* n = node[index]) n->velocity()[axis] = v;
    }
}

const char* Lattice::getNodeMaterialName(int nodeIndex) const {
    const Global* global = Global::instance;
    if (global == nullptr) return nullptr;
    const int m = nodeAt(nodeIndex)->materialIndex();
    if (m < 0 || m >= global->materialCount()) return nullptr;
    return global->getMaterialName(m);
}

const double* Lattice::getNodeMaterialProperties(int nodeIndex) const {
    const int m = nodeAt(nodeIndex)->materialIndex();
    if (m < 0 || m >= materialParameters_.count()) return nullptr;
    return materialParameters_.row(m).data();
}

const std::uint64_t* Lattice::getNodeFlagWord(int index) const { return &nodeAt(index)->getFlags(); }

} // namespace voduzavavedur
